#pragma once

#include <string>

namespace mdl {
class IRemoteSettings;
class ISettingsManager;
class IUserAccount;
}  // namespace mdl

namespace exchange {

// Where and as whom Exchange calendars may be read.
struct ExchangeSettings {
  std::wstring serverUrl;
  // Empty with the desktop login ("/server/exchange/windows-login", on by
  // default).
  std::wstring userName;
  std::wstring password;
};

// Whether Exchange may be queried: not while the server's configuration
// keeps calendars itself (feature "calendarIntegration"), and only with the
// configuration's Exchange address, "/server/exchange/enabled" on and either
// the desktop login or a stored user name and password. `out` gets what was
// found either way. Without a configuration nothing may be queried.
bool GetExchangeSettings(const mdl::IRemoteSettings* remote, const mdl::ISettingsManager& settings,
                         ExchangeSettings& out);
// The same for the account's configuration and settings, into the three texts.
bool GetExchangeSettings(mdl::IUserAccount& account, std::wstring& serverUrl, std::wstring& userName,
                         std::wstring& password);

}  // namespace exchange
