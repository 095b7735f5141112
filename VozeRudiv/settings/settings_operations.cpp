#include "settings/settings_operations.h"

#include <utility>

#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "platform/user_folders.h"
#include "settings/iapp_settings.h"

namespace gui::settings {

std::wstring GetEffectiveString(const mdl::ISettingsManager& store, const std::wstring& key) {
  return store.GetString(key);
}

bool IsLogApi2Enabled(const mdl::ISettingsManager& store, bool defaultValue) {
  return store.GetBool(L"/configuration/logapi2", defaultValue);
}

bool IsCallControlEnabled(const mdl::ISettingsManager& store) {
  return store.GetInt(L"/general/enable-call-control", 0) == 1;
}

void ApplyChoicesForThisStart(mdl::ISettingsManager& store) {
  static const std::pair<const wchar_t*, const wchar_t*> kPending[] = {
      {L"/general/enable-call-control_upon_restart", L"/general/enable-call-control"},
      {L"/general/enable-pa-preview-mode-upon-restart", L"/general/enable-pa-preview-mode"},
  };
  for (const auto& [pending, setting] : kPending) {
    const std::wstring value = store.GetString(pending, L"");
    if (value != L"0" && value != L"1") continue;
    store.SetString(setting, value);
    store.SetString(pending, L"");
  }
}

bool IsPreviewModeEnabled(const mdl::ISettingsManager& store, int kind) {
  return kind == 1 && store.GetInt(L"/general/enable-pa-preview-mode", 0) == 1;
}

bool GetAnswerWithEnter(const mdl::ISettingsManager& store, const mdl::IAppSettings& branding) {
  // Neither default can tell "not set" from a stored value: ask twice.
  const bool ifTrue = store.GetBool(L"/general/answer-with-enter", true);
  const bool ifFalse = store.GetBool(L"/general/answer-with-enter", false);
  if (ifTrue == ifFalse) {
    return ifTrue;
  }
  return branding.GetString(L"defaults/answer-with-enter", std::wstring()) == L"true";
}

bool IsServedAnswerPlace(const std::wstring& type) { return type == L"soft" || type == L"VOZERUDIV"; }

bool IsServedDevice(const std::wstring& chosenId, const std::wstring& thisDeviceId) {
  return chosenId.empty() || chosenId == thisDeviceId;
}

std::wstring GetAnswerPlaceType(const mdl::ISettingsManager& store) {
  // Another place is the user's choice to call from there (the server
  // places those calls); only "none chosen" reads as this device.
  const std::wstring stored = store.GetString(L"/advanced-call-options/answer-place-type", L"soft");
  return stored.empty() ? L"soft" : stored;
}

void SetAnswerPlaceType(mdl::ISettingsManager& store, const std::wstring& type) {
  mdl::SettingsBatch batch(store, true);
  batch.SetString(L"/advanced-call-options/answer-place-type", type);
}

std::wstring GetDeviceInfoDeviceId(const mdl::ISettingsManager& store) {
  return store.GetString(L"/advanced-call-options/device-info-device-id", std::wstring());
}

void SetDeviceInfoDeviceId(mdl::ISettingsManager& store, const std::wstring& id) {
  store.SetString(L"/advanced-call-options/device-info-device-id", id);
}

bool HasDeviceActivation(const mdl::ISettingsManager& store) { return store.HasActivationTicket(); }

std::wstring GetConfigFolder(bool) { return platform::ConfigFolder().wstring(); }

}  // namespace gui::settings
