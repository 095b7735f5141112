#include "engine/account/sip_identity.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/uuid.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "resip/dum/user_profile.h"
#include "resip/parse_exception.h"

namespace mdl {

namespace {

resip::Data Utf8(const std::wstring& text) { return resip::Data(brisol::WideToUtf8(text)); }

}  // namespace

std::wstring SipInstanceId(ISettingsManager& settings) {
  const std::wstring stored = settings.GetString(L"/server/instance", L"");
  if (!stored.empty()) return stored;
  BLOG_INFO(brisol::log_channel::useraccount) << L"Generated new Instance Id";
  const std::wstring id = L"<urn:uuid:" + GenerateUuid() + L">";
  SettingsBatch batch(settings, true);
  batch.SetString(L"/server/instance", id);
  return id;
}

resip::NameAddr ConfigureSipIdentity(resip::UserProfile& profile, const IRemoteSettings& remote,
                                     const ISettingsManager& local, const std::wstring& instanceId) {
  BLOG_INFO(brisol::log_channel::useraccount) << L"NetworkManager::Configure.";
  const std::wstring user = remote.GetUserId(L"");
  std::wstring password = remote.GetUserPassword();
  const bool isA1Hash = !password.empty();
  if (!isA1Hash) password = local.GetString(L"/server/user-pwd", L"");
  std::wstring proxy = remote.GetProxy();
  const std::wstring testProxy = local.GetString(L"general/test-mode-proxy", L"");
  if (!testProxy.empty()) proxy = testProxy;

  resip::NameAddr aor;
  aor.uri().scheme() = "sip";
  aor.uri().user() = Utf8(user);
  aor.uri().host() = Utf8(remote.GetDomain(L""));
  const std::wstring displayName = remote.GetDisplayName();
  if (!displayName.empty()) aor.displayName() = Utf8(displayName);
  profile.setDefaultFrom(aor);

  profile.clearDigestCredentials();
  if (!user.empty() && !password.empty()) {
    profile.setDigestCredential(Utf8(remote.GetRealm()), Utf8(user), Utf8(password), isA1Hash);
  }
  profile.setInstanceId(resip::Data(brisol::WideToUtf8(instanceId)));

  profile.unsetOutboundProxy();
  if (!proxy.empty()) {
    try {
      profile.setOutboundProxy(resip::Uri(Utf8(proxy)));
    } catch (const std::exception& e) {
      BLOG_WARNING(brisol::log_channel::useraccount)
          << L"NetworkManager::Configure, Can't set outbound proxy " << brisol::Utf8ToWide(e.what());
    }
  }

  profile.setDefaultSubscriptionTime(static_cast<std::uint32_t>(remote.GetSubscriptionExpires(3600)));
  profile.setDefaultRegistrationTime(static_cast<std::uint32_t>(remote.GetRegistrationExpires(3600)));
  profile.setDefaultSessionTime(static_cast<std::uint32_t>(remote.GetSessionExpires(1800)));
  profile.gruuEnabled() = true;
  profile.clientOutboundEnabled() = true;
  profile.setRegId(1);
  profile.setRinstanceEnabled(true);
  return aor;
}

}  // namespace mdl
