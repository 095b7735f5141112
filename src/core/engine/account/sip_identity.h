#pragma once

#include <string>

#include "resip/name_addr.h"

namespace resip {
class UserProfile;
}

namespace mdl {

class IRemoteSettings;
class ISettingsManager;

// The SIP instance id of this installation, "<urn:uuid:" + a UUID + ">":
// read from "/server/instance", made and stored there the first time.
std::wstring SipInstanceId(ISettingsManager& settings);

// Sets the account's SIP identity in `profile` from the configuration
// document: address of record (the profile's default From, returned),
// digest credential (the document's password as an A1 hash, else the local
// "/server/user-pwd" in plain text; none without both user and password),
// instance id, outbound proxy ("general/test-mode-proxy" wins over the
// document's), the default subscription, registration and session times, and
// GRUU, client outbound with reg-id 1 and rinstance. What an earlier document
// gave and this one lacks goes: the credential and the outbound proxy are
// cleared first, so a new document never keeps the old server's.
resip::NameAddr ConfigureSipIdentity(resip::UserProfile& profile, const IRemoteSettings& remote,
                                     const ISettingsManager& local, const std::wstring& instanceId);

}  // namespace mdl
