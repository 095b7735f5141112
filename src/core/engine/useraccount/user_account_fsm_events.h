#pragma once

#include <string>
#include <utility>

#include <boost/shared_ptr.hpp>
#include <boost/statechart/event.hpp>

#include "engine/account/sign_out_reason.h"
#include "engine/account/user_account_event.h"
#include "platform/inetwork_monitor.h"

// The events of the account's sign-in machine (UserAccountFsm). The account
// hands the first group to UserAccountFsm::ProcessEvent; the second group is
// the machine's own (its entry actions, timers and signal slots).
namespace mdl {

// Why the account is leaving Registered; chooses how StoppingServices stops
// the services and where Unregistering goes next.
enum StopReason {
  ReasonStopAccount = 1,
  ReasonSuspend = 2,
  ReasonSettingsChanged = 3,
  // Refused while registered, any status but 430.
  ReasonRegistrationFailed = 4,
  ReasonNetworkDisconnected = 5,
  ReasonConfigurationFailed = 6,
  ReasonSignOut = 7,
  ReasonServiceNodeRestart = 8,
  // The registrar's flow ended, or a refresh was answered 430.
  ReasonFlowFailed = 9,
  ReasonProxySettingsChanged = 10,
};

// ---- Submitted by the account ----

// After the account has loaded the configuration address and credentials.
struct EvSignIn : boost::statechart::event<EvSignIn> {};

// From UserAccount::SignOut (texts empty) and from the server's sign-out
// conditions (the Warning that carried them).
struct EvSignOut : boost::statechart::event<EvSignOut> {
  EvSignOut() = default;
  explicit EvSignOut(SignOutReason reason, std::wstring warningCode = std::wstring(),
                     std::wstring warningAgent = std::wstring(), std::wstring warningText = std::wstring())
      : reason(reason),
        warningCode(std::move(warningCode)),
        warningAgent(std::move(warningAgent)),
        warningText(std::move(warningText)) {}

  SignOutReason reason = SignOutNoReason;
  std::wstring warningCode;
  std::wstring warningAgent;
  std::wstring warningText;
};

struct EvStopAccount : boost::statechart::event<EvStopAccount> {};
// The power monitor's suspend and resume.
struct EvSuspend : boost::statechart::event<EvSuspend> {};
struct EvResume : boost::statechart::event<EvResume> {};

// The network monitor reports network::Connected.
struct EvNetworkConnected : boost::statechart::event<EvNetworkConnected> {};
// The network monitor reports anything but network::Connected.
struct EvNetworkDisconnected : boost::statechart::event<EvNetworkDisconnected> {
  EvNetworkDisconnected() = default;
  explicit EvNetworkDisconnected(network::ConnectionState state) : connectionState(state) {}
  network::ConnectionState connectionState = network::NotConnected;
};

// After the account has reloaded address and credentials on a change of the
// "/server" settings.
struct EvSettingsChanged : boost::statechart::event<EvSettingsChanged> {};
struct EvProxySettingsChanged : boost::statechart::event<EvProxySettingsChanged> {};
struct EvServiceNodeRestart : boost::statechart::event<EvServiceNodeRestart> {};
// The connection whose flow key is UserAccountFsm::GetFlowKey ended (the
// account has already terminated that flow and cleared the profile's tuple).
struct EvFlowTerminated : boost::statechart::event<EvFlowTerminated> {};

struct EvRegistrationOk : boost::statechart::event<EvRegistrationOk> {};
// The failed answer: statusCode (SIP status; 0 when none came), reasonPhrase
// and the first Warning's code, agent and text. Never null when submitted by
// the account; the machine treats a null one as status 0.
struct EvRegistrationFailed : boost::statechart::event<EvRegistrationFailed> {
  EvRegistrationFailed() = default;
  explicit EvRegistrationFailed(boost::shared_ptr<UserAccountEventInfo> info) : info(std::move(info)) {}
  boost::shared_ptr<UserAccountEventInfo> info;
};
// The registration has been removed at the registrar.
struct EvUnregistered : boost::statechart::event<EvUnregistered> {};

// ---- The machine's own ----

struct EvMonitoringNetworkEntry : boost::statechart::event<EvMonitoringNetworkEntry> {};
struct EvDisconnectedNetworkEntry : boost::statechart::event<EvDisconnectedNetworkEntry> {};
struct EvConfigurationGetOk : boost::statechart::event<EvConfigurationGetOk> {};
// Also submitted while registered, when a refresh of the document fails.
struct EvConfigurationGetFailed : boost::statechart::event<EvConfigurationGetFailed> {};
struct EvConfigurationTimerElapsed : boost::statechart::event<EvConfigurationTimerElapsed> {};
struct EvRegistrationTimerElapsed : boost::statechart::event<EvRegistrationTimerElapsed> {};
struct EvResumeTimerElapsed : boost::statechart::event<EvResumeTimerElapsed> {};
struct EvServicesStopped : boost::statechart::event<EvServicesStopped> {};

}  // namespace mdl
