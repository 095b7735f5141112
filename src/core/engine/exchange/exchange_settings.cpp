#include "engine/exchange/exchange_settings.h"

#include "engine/account/iuser_account.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"

namespace exchange {

bool GetExchangeSettings(const mdl::IRemoteSettings* remote, const mdl::ISettingsManager& settings,
                         ExchangeSettings& out) {
  if (!remote || remote->IsFeatureEnabled(mdl::feature::kCalendarIntegration)) return false;
  const bool hasUrl = remote->GetExchangeUrl(out.serverUrl) && !out.serverUrl.empty();
  const bool enabled = settings.GetBool(L"/server/exchange/enabled", true);
  const bool desktopLogin = settings.GetBool(L"/server/exchange/windows-login", true);
  if (!desktopLogin) {
    out.userName = settings.GetString(L"/server/exchange/user-name", L"");
    out.password = settings.GetString(L"/server/exchange/user-pwd", L"");
  }
  return hasUrl && enabled && (desktopLogin || (!out.userName.empty() && !out.password.empty()));
}

bool GetExchangeSettings(mdl::IUserAccount& account, std::wstring& serverUrl, std::wstring& userName,
                         std::wstring& password) {
  const mdl::ISettingsManager* settings = account.GetSettingsManager();
  if (!settings) return false;
  ExchangeSettings found{serverUrl, userName, password};
  const bool allowed = GetExchangeSettings(account.GetRemoteSettings().get(), *settings, found);
  serverUrl = found.serverUrl;
  userName = found.userName;
  password = found.password;
  return allowed;
}

}  // namespace exchange
