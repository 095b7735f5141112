#pragma once

#include <string>

namespace mdl {
class IAppSettings;
class ISettingsManager;
}  // namespace mdl

// What the windows ask of the local settings beyond the store's own
// interface, as functions over it (the store stays free of windows and
// account objects).
namespace gui::settings {

// The store's GetString(key): throws SettingNotFound for a missing key.
std::wstring GetEffectiveString(const mdl::ISettingsManager& store, const std::wstring& key);
bool IsLogApi2Enabled(const mdl::ISettingsManager& store, bool defaultValue);
// "/general/enable-call-control" is 1.
bool IsCallControlEnabled(const mdl::ISettingsManager& store);
// The choices Tools > Options keeps for the next start (call control,
// the preview mode) take effect: each pending "0" or "1" becomes its
// setting, and is pending no more. Once at start, before the first window.
void ApplyChoicesForThisStart(mdl::ISettingsManager& store);
// Kind 1: "/general/enable-pa-preview-mode" is 1; every other kind: false.
bool IsPreviewModeEnabled(const mdl::ISettingsManager& store, int kind);
// "/general/answer-with-enter"; when it is not set, whether the branding's
// "defaults/answer-with-enter" reads "true".
bool GetAnswerWithEnter(const mdl::ISettingsManager& store, const mdl::IAppSettings& branding);
// Whether an answer place of this type is this device (classic "soft" or
// its CTI version 5 wording "VOZERUDIV"): calls with any other place are
// placed by the server from there.
bool IsServedAnswerPlace(const std::wstring& type);
// Whether a CTI version 5 device choice is this device: its own id (the
// configuration's "device-id"), or no choice at all.
bool IsServedDevice(const std::wstring& chosenId, const std::wstring& thisDeviceId);
// "/advanced-call-options/answer-place-type" as stored; "soft" (this
// device) when it is not set or empty.
std::wstring GetAnswerPlaceType(const mdl::ISettingsManager& store);
void SetAnswerPlaceType(mdl::ISettingsManager& store, const std::wstring& type);
// "/advanced-call-options/device-info-device-id", empty when not set.
std::wstring GetDeviceInfoDeviceId(const mdl::ISettingsManager& store);
void SetDeviceInfoDeviceId(mdl::ISettingsManager& store, const std::wstring& id);
bool HasDeviceActivation(const mdl::ISettingsManager& store);
// The folder of config.dat (key bindings and copied ring tones go beside
// it); not created. The roaming choice has no meaning on this platform.
std::wstring GetConfigFolder(bool roaming);

}  // namespace gui::settings
