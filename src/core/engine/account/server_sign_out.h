#pragma once

#include <map>
#include <optional>
#include <string>

#include <boost/any.hpp>

#include "engine/account/sign_out_reason.h"

namespace mdl {

// A sign-out the telephony server asks for in an HTTP answer: the warning
// that caused it (empty when the password's date alone did).
struct ServerSignOut {
  SignOutReason reason;
  std::wstring warningCode;
  std::wstring warningHost;
  std::wstring warningText;
};

// What a finished HTTP request (the payload of its completion notice) says
// about the account's user. Only a 403 from the account's own server counts:
// its host must be that of `serverAddress` ("/server/address"; taken as
// https:// without a scheme), so the answers of other services (mail,
// collaboration, widgets) never sign the user out. Its first Warning 701
// (disabled) or 702 (password expired) decides; without one, a password past
// its date signs out as expired. Only the Warning lines of the answer are
// logged: the others may carry cookies and tokens.
std::optional<ServerSignOut> ServerSignOutOf(const std::map<std::wstring, boost::any>& completion,
                                             const std::wstring& serverAddress, bool passwordDateExpired);

}  // namespace mdl
