/*
 * Compares one text setting of two documents by running the same member getter on both.
 */
#include "engine/remote_settings/remote_setting_changed.h"

#include "engine/remote_settings/iremote_settings.h"

namespace mdl {

bool IsRemoteSettingChanged(std::wstring (IRemoteSettings::*getter)() const, const IRemoteSettings& first,
                            const IRemoteSettings& second) {
  const std::wstring a = (first.*getter)();
  const std::wstring b = (second.*getter)();
  return a != b;
}

// Both documents get the same default, so one that lacks the value equals one that spells the
// default out. A null default counts as empty text.
bool IsRemoteSettingChanged(std::wstring (IRemoteSettings::*getter)(const std::wstring&) const,
                            const IRemoteSettings& first, const IRemoteSettings& second, const wchar_t* defaultText) {
  const std::wstring a = (first.*getter)(std::wstring(defaultText ? defaultText : L""));
  const std::wstring b = (second.*getter)(std::wstring(defaultText ? defaultText : L""));
  return a != b;
}

}  // namespace mdl
