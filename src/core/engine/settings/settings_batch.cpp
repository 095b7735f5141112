#include "engine/settings/settings_batch.h"

#include <stdexcept>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/setting_key.h"

namespace mdl {

SettingsBatch::SettingsBatch(ISettingsManager& settings, bool persist) : settings_(settings), persist_(persist) {}

SettingsBatch::~SettingsBatch() {
  if (entries_.empty()) {
    return;
  }
  try {
    settings_.Commit(*this);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << L"Settings batch not committed: " << brisol::Utf8ToWide(e.what());
  } catch (...) {
    BLOG_ERROR(brisol::log_channel::general) << L"Settings batch not committed";
  }
}

void SettingsBatch::SetString(const std::wstring& key, const std::wstring& value) {
  if (!IsValidSettingKey(key)) {
    throw std::invalid_argument("Invalid settings key: " + brisol::WideToUtf8(key));
  }
  const std::wstring folded = FoldSettingKey(key);
  for (auto& entry : entries_) {
    if (FoldSettingKey(entry.first) == folded) {
      entry.second = value;
      return;
    }
  }
  entries_.emplace_back(key, value);
}

void SettingsBatch::SetString(const std::wstring& key, const wchar_t* value) {
  SetString(key, value ? std::wstring(value) : std::wstring());
}

void SettingsBatch::SetInt(const std::wstring& key, int value) { SetString(key, std::to_wstring(value)); }

void SettingsBatch::SetBool(const std::wstring& key, bool value) { SetString(key, value ? L"1" : L"0"); }

SettingsBatch::Entries SettingsBatch::TakeEntries() {
  Entries taken;
  taken.swap(entries_);
  return taken;
}

}  // namespace mdl
