/*
 * Keeps settings as text in one map and change signals in another, all in memory. SetString stores
 * the value first and then fires the signals that ConnectOnChanged created for the key and its
 * parents. The typed getters parse the stored text on each read, and the remaining overrides give
 * fixed answers or do nothing.
 */
#pragma once
// Local settings held in memory, with change signals, for the media
// components' tests.

#include <map>
#include <memory>
#include <string>

#include "brisolutils/text_conversions.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/setting_not_found.h"

namespace mediatest {

class MemorySettings : public mdl::ISettingsManager {
 public:
  std::wstring GetString(const std::wstring& key) const override {
    const auto found = values_.find(key);
    // Without a default a missing key is an error; the overloads with one return it instead.
    if (found == values_.end()) throw mdl::SettingNotFound(brisol::WideToUtf8(key));
    return found->second;
  }
  std::wstring GetString(const std::wstring& key, const std::wstring& defaultValue) const override {
    const auto found = values_.find(key);
    return found == values_.end() ? defaultValue : found->second;
  }
  int GetInt(const std::wstring& key, int defaultValue) const override {
    const auto found = values_.find(key);
    // The default covers a missing key only: stored text that does not start with a number makes
    // std::stoi throw.
    return found == values_.end() ? defaultValue : std::stoi(found->second);
  }
  bool GetBool(const std::wstring& key, bool defaultValue) const override {
    const auto found = values_.find(key);
    // Any other stored text reads as false, even when the default is true. SetInt(key, 1) stores
    // "1" and so reads as true.
    return found == values_.end() ? defaultValue : found->second == L"1" || found->second == L"true";
  }
  void SetString(const std::wstring& key, const std::wstring& value, bool = true) override {
    values_[key] = value;
    // A change of a key is one of every key above it too ("/Audio/Speaker" for
    // "/Audio/Speaker/InputDevice").
    for (std::wstring at = key; !at.empty(); at = at.substr(0, at.rfind(L'/'))) {
      auto signal = signals_.find(at);
      // Found with find, since operator[] would add a null signal for a key nobody listens to.
      if (signal != signals_.end()) (*signal->second)();
    }
  }
  void SetInt(const std::wstring& key, int value) { SetString(key, std::to_wstring(value)); }
  void Commit(mdl::SettingsBatch&) override {}
  ChangeSignal::Connection ConnectOnChanged(const std::wstring& key, const ChangeSignal::Slot& slot) override {
    auto& signal = signals_[key];
    if (!signal) signal = std::make_unique<ChangeSignal>();
    return signal->Connect(slot);
  }
  bool HasActivationTicket() const override { return false; }
  std::wstring GetActivationInfo() const override { return std::wstring(); }
  void DeleteLegacyProtectedValues() override {}
  std::string GetClientVersion() const override { return "1.0.0.0"; }
  std::wstring GetDataDirectory(bool) const override { return std::wstring(); }
  std::string GetConfigCacheKey() const override { return std::string(); }

 private:
  std::map<std::wstring, std::wstring> values_;
  std::map<std::wstring, std::unique_ptr<ChangeSignal>> signals_;
};

}  // namespace mediatest
