#pragma once

#include <string>

#include "engine/media/test/memory_settings.h"
#include "engine/settings/settings_batch.h"

namespace infomessagetest {

// Settings in memory whose batches are written when they end.
struct StoredSettings : mediatest::MemorySettings {
  void Commit(mdl::SettingsBatch& batch) override {
    for (const auto& [key, value] : batch.TakeEntries()) SetString(key, value);
  }
  bool Has(const std::wstring& key) const { return GetString(key, L"-") != L"-"; }
};

}  // namespace infomessagetest
