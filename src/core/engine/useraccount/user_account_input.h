#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/account/sign_out_reason.h"
#include "engine/account/user_account_event.h"

namespace mdl {

// One thing that happened to the account which its sign-in state machine
// reacts to: the account's handlers turn the user's requests, the monitors'
// signals, the registration's outcome and the server's sign-out notices
// into these, and the account hands each to the machine.
struct UserAccountInput {
  enum Kind {
    SignIn,
    // reason and, when a server warning caused it, the warning's parts
    SignOut,
    StopAccount,
    SettingsChanged,
    ProxySettingsChanged,
    ServiceNodeRestart,
    NetworkConnected,
    // networkState: the monitor's state
    NetworkDisconnected,
    Suspend,
    Resume,
    RegistrationOk,
    // info: the failed answer
    RegistrationFailed,
    Unregistered,
    FlowTerminated,
  };

  explicit UserAccountInput(Kind k) : kind(k) {}

  Kind kind;
  SignOutReason reason = SignOutNoReason;
  std::wstring warningCode;
  std::wstring warningHost;
  std::wstring warningText;
  std::int32_t networkState = 0;
  boost::shared_ptr<UserAccountEventInfo> info;
};

}  // namespace mdl
