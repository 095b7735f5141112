/*
 * Maps the configuration's SRTP text to a mode, asking the stored function for the settings on
 * each call and caching nothing.
 */
#include "engine/account/security_manager.h"

#include <string>
#include <utility>

#include "brisolutils/engine_assert.h"
#include "engine/account/iuser_account.h"
#include "engine/remote_settings/iremote_settings.h"

namespace mdl {

SecurityManager::SecurityManager(IUserAccount* account, SrtpMode defaultMode)
    : SecurityManager([account] { return account->GetRemoteSettings(); }, defaultMode) {
  // Runs after the delegated constructor, which only stores the function; the account is first
  // used in GetSrtpMode.
  EngineAssert(account != nullptr);
}

SecurityManager::SecurityManager(CurrentSettings currentSettings, SrtpMode defaultMode)
    : currentSettings_(std::move(currentSettings)), defaultMode_(defaultMode) {}

ISecurityManager::SrtpMode SecurityManager::GetSrtpMode() const {
  const boost::shared_ptr<IRemoteSettings> settings = currentSettings_();
  // Without settings the text is empty, matches no name below and so ends at the default. The
  // comparison is case-sensitive: "Off" gives the default too.
  const std::wstring support = settings ? settings->GetSrtpSupport() : std::wstring();
  if (support == L"off") {
    return SrtpOff;
  }
  if (support == L"prefer") {
    return SrtpPrefer;
  }
  if (support == L"mandatory") {
    return SrtpMandatory;
  }
  return defaultMode_;
}

}  // namespace mdl
