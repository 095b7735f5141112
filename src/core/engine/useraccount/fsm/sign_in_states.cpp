// The states through which the account signs in: credentials check,
// configuration fetch and its retries, registration and its retry, and the
// registered state that starts the account's services.

#include <algorithm>
#include <cwctype>
#include <list>
#include <optional>
#include <string>

#include <boost/make_shared.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/sign_in_failure.h"
#include "engine/http/transfer_result_text.h"
#include "engine/iservice_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/useraccount/fsm/user_account_states.h"

namespace mdl {

namespace {

// Failures that may mend by themselves (a server that is down, busy or
// out of reach) are tried again after 10 s, doubling up to 5 min, for as
// long as the account wants to sign in. Refusals for credentials come back
// the same until someone changes them, and a server that counts failed
// attempts may lock the user out: 10 s, doubling up to 30 min. A
// Retry-After of the server is the least wait in either case, up to
// 10 min: an overloaded registrar or a border controller naming a day
// (86400 s) kept the user signed out for a working day; past the bound the
// steps go on, and the user may try at once (the live aid's "Try now").
const unsigned kFirstRetryMs = 10000;
const unsigned kLongestRetryMs = 300000;
const unsigned kLongestRefusalRetryMs = 1800000;
const std::int32_t kLongestRetryAfterSeconds = 600;
// A registration lost before it lasted this long counts as lost quickly:
// the next sign-in waits (the failures' steps), so that a registrar that
// closes every connection at once is not signed in to twice a second.
const unsigned kQuickLossMs = 60000;

// The wait before the next try after `failures` failed ones in a row.
unsigned RetryDelay(int failures, unsigned longestMs) {
  unsigned delay = kFirstRetryMs;
  for (int i = 1; i < failures && delay < longestMs; ++i) delay *= 2;
  return delay < longestMs ? delay : longestMs;
}

unsigned AtLeastRetryAfter(unsigned delayMs, std::int32_t retryAfterSeconds) {
  const unsigned floorMs =
      static_cast<unsigned>(std::clamp<std::int32_t>(retryAfterSeconds, 0, kLongestRetryAfterSeconds)) * 1000u;
  return std::max(delayMs, floorMs);
}

std::int32_t Seconds(unsigned delayMs) { return static_cast<std::int32_t>((delayMs + 999) / 1000); }

// The seconds of a "Retry-After:" line among the answer's headers; 0 when
// there is none (or only a date, which is not read).
std::int32_t RetryAfterOf(const std::list<std::wstring>& headers) {
  static const std::wstring kName = L"retry-after:";
  for (const std::wstring& line : headers) {
    if (line.size() <= kName.size()) continue;
    bool named = true;
    for (std::size_t i = 0; i < kName.size() && named; ++i) named = static_cast<wchar_t>(std::towlower(line[i])) == kName[i];
    if (!named) continue;
    std::size_t at = kName.size();
    while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
    std::int64_t seconds = 0;
    std::size_t digits = 0;
    for (; at < line.size() && std::iswdigit(line[at]) && digits < 9; ++at, ++digits) {
      seconds = seconds * 10 + (line[at] - L'0');
    }
    return digits > 0 ? static_cast<std::int32_t>(seconds) : 0;
  }
  return 0;
}

bool IsCredentialStatus(long status) { return status == 401 || status == 403; }

// The configuration failure categories of account event 6.
enum ConfigurationFailure {
  FailureUnknown = 0,
  FailureUserDisabled = 1,
  FailurePasswordExpired = 2,
  FailureAuthentication = 3,
  FailureUnusableAnswer = 4,
};

// The failure of one fetch in the user's terms, for the server of
// `address`: by its category first, by what the transfer ended with
// otherwise.
SignInFailure DescribeFetchFailure(const RemoteSettingsFailure* failure, const std::wstring& address,
                                   const UserAccountEventInfo& info) {
  SignInFailure out;
  if (failure == nullptr) {
    out.problem = SignInProblem::ServerUnreachable;
    out.host = HostOfUrl(address);
    out.detail = L"no answer";
  } else {
    const std::wstring certificate =
        failure->certificateProblem ? CertificateProblemText(*failure->certificateProblem) : std::wstring();
    out = SignInFailureOfTransfer(HostOfUrl(address), failure->curlCode.value_or(0), failure->responseCode.value_or(0),
                                  certificate);
  }
  switch (info.configurationFailure) {
    case FailureUserDisabled:
      out.problem = SignInProblem::UserDisabled;
      break;
    case FailurePasswordExpired:
      out.problem = SignInProblem::PasswordExpired;
      break;
    case FailureAuthentication:
      out.problem = SignInProblem::WrongCredentials;
      break;
    case FailureUnusableAnswer:
      out.problem = SignInProblem::UnusableAnswer;
      out.detail = failure != nullptr && failure->activation ? L"the device activation's answer is no activation record"
                                                             : L"the answer is no configuration document";
      break;
    default:
      break;
  }
  if (!info.warningText.empty()) out.detail += L" (" + info.warningText + L")";
  return out;
}

// One category for one failed fetch. Only a refusal for credentials can mean
// a disabled user or an expired password: a server error or a time-out with
// an expired password date in the cached document is still retried.
void ClassifyFailure(const RemoteSettingsFailure& failure, const IRemoteSettings& current, UserAccountEventInfo& info) {
  if (failure.responseCode) info.statusCode = static_cast<std::int32_t>(*failure.responseCode);
  if (failure.responseCode && IsCredentialStatus(*failure.responseCode)) {
    info.configurationFailure = FailureAuthentication;
    for (const std::wstring& line : failure.headers) {
      std::wstring code, agent, text;
      if (!brisol::ParseWarningHeader(line, code, agent, text)) continue;
      if (code != L"701" && code != L"702") continue;
      info.configurationFailure = code == L"701" ? FailureUserDisabled : FailurePasswordExpired;
      info.warningCode = code;
      info.warningHost = agent;
      info.warningText = text;
      break;
    }
    if (info.configurationFailure == FailureAuthentication && current.IsPasswordDateExpired()) {
      info.configurationFailure = FailurePasswordExpired;
    }
  }
  if (failure.parseError && *failure.parseError) info.configurationFailure = FailureUnusableAnswer;
  info.retryAfterSeconds = RetryAfterOf(failure.headers);
}

// The record the notices read: what the transfer, the server or the
// answer did wrong.
ConfigurationFetchError FetchErrorOf(const RemoteSettingsFailure& failure) {
  ConfigurationFetchError error;
  if (failure.curlCode) {
    error.transportFailed = true;
    error.transportErrorCode = static_cast<std::int32_t>(*failure.curlCode);
    error.transportErrorText = TransferResultText(*failure.curlCode);
    if (failure.certificateProblem) error.certificateProblem = static_cast<std::int32_t>(*failure.certificateProblem);
  } else if (failure.parseError && *failure.parseError) {
    (failure.activation ? error.invalidConfiguration : error.invalidFile) = true;
  } else if (failure.responseCode) {
    error.httpFailed = true;
    error.httpStatus = static_cast<std::int32_t>(*failure.responseCode);
  }
  return error;
}

}  // namespace

void RecordSignOut(UserAccountMachine& machine, const EvSignOut& event) {
  machine.lastSignOut->reason = event.reason;
  machine.lastSignOut->warningCode = event.warningCode;
  machine.lastSignOut->warningAgent = event.warningAgent;
  machine.lastSignOut->warningText = event.warningText;
}

// ---- NotSignedIn ----

NotSignedIn::NotSignedIn(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::UserSignedOut::OnEntry";
  UserAccountMachine& machine = outermost_context();
  machine.pendingSignOut.reset();
  machine.quickLosses = 0;
  machine.signInHoldMs = 0;
  machine.Fire(UserAccountEvent::SignedOut);
  machine.account.LetCallEndsGo();
  machine.account.CloseConnections();
  machine.account.ResetHttpTransport();
  machine.account.RestartNetworkCheck();
}

NotSignedIn::~NotSignedIn() { BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::UserSignedOut::OnExit"; }

// ---- MonitoringNetwork ----

MonitoringNetwork::MonitoringNetwork(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::MonitoringNetwork::OnEntry";
  post_event(EvMonitoringNetworkEntry());
}

MonitoringNetwork::~MonitoringNetwork() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::MonitoringNetwork::OnExit";
  UserAccountMachine& machine = outermost_context();
  if (machine.IsClosing()) return;
  try {
    machine.account.EndCallsKeptThroughNetworkLoss();
  }
  MDL_CATCH_ALL
}

sc::result MonitoringNetwork::react(const EvMonitoringNetworkEntry&) {
  UserAccountMachine& machine = outermost_context();
  // A sign-out that came while the account was suspended or reconfiguring.
  if (machine.pendingSignOut) {
    const boost::shared_ptr<EvSignOut> pending = machine.pendingSignOut;
    machine.pendingSignOut.reset();
    return react(*pending);
  }
  IUserAccountFsmHost& account = machine.account;
  const std::wstring address = account.ReadSetting(L"/server/address");
  if (address.empty()) return transit<NotSignedIn>();
  const std::wstring userName = account.ReadSetting(L"/server/user-name");
  if (!userName.empty() && !account.ReadSetting(L"/server/user-pwd").empty()) return discard_event();
  // An activated device keeps no name and password: its ticket signs it in.
  if (account.HasDeviceActivation()) return discard_event();
  return transit<NotSignedIn>();
}

// ---- NetworkConnected ----

NetworkConnected::NetworkConnected(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::NetworkConnected::OnEntry";
  IUserAccountFsmHost& account = outermost_context().account;
  account.InitDnsResolver();
  signOutConnection = account.GetRemoteSettingsManager().ConnectSignOut(
      [&account](const SignOutReason& reason) { account.SignOut(reason); });
}

NetworkConnected::~NetworkConnected() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::NetworkConnected::OnExit";
}

sc::result NetworkConnected::react(const EvNetworkDisconnected& event) {
  BLOG_WARNING(brisol::log_channel::useraccount)
      << L"UserAccountFSM::NetworkConnected::react, Got EvNetworkDisconnected in base state.";
  outermost_context().FireNetworkLost(event.connectionState);
  return transit<NetworkDisconnected>();
}

sc::result NetworkConnected::react(const EvFlowTerminated&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::NetworkConnected: Got EvFlowTerminated";
  return discard_event();
}

// ---- GettingConfiguration ----

GettingConfiguration::GettingConfiguration(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::GettingConfiguration::GettingConfiguration::OnEntry";
  UserAccountMachine& machine = outermost_context();
  IUserAccountFsmHost& account = machine.account;
  IRemoteSettingsManager& settings = account.GetRemoteSettingsManager();
  settingsChangedConnection = settings.ConnectSettingsChanged(
      [this](const IRemoteSettings&, const IRemoteSettings&, RemoteSettingsAction*) { OnUpdated(); });
  stateChangedConnection = settings.ConnectStateChanged([this] { OnUpdateFailed(); });
  // One forced fetch per refused registration: the next round fetches as usual.
  if (account.IsConfigurationRefreshUsed()) {
    account.SetConfigurationRefreshUsed(false);
    account.SetConfigurationRefreshRequested(false);
  } else if (account.IsConfigurationRefreshRequested()) {
    account.SetConfigurationRefreshUsed(true);
  }
  settings.GetConfig(account.GetConfigurationAddress(), account.GetUserName(), account.GetPassword(),
                     account.IsConfigurationRefreshRequested());
  machine.Fire(UserAccountEvent::GettingConfiguration);
}

GettingConfiguration::~GettingConfiguration() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::GettingConfiguration::GettingConfiguration::OnExit";
}

void GettingConfiguration::OnUpdated() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::GettingConfiguration::GettingConfiguration::OnUpdated";
  outermost_context().Submit(EvConfigurationGetOk());
}

void GettingConfiguration::OnUpdateFailed() {
  BLOG_TRACE(brisol::log_channel::useraccount)
      << L"UserAccountFSM::GettingConfiguration::GettingConfiguration::OnUpdateFailed";
  outermost_context().Submit(EvConfigurationGetFailed());
}

sc::result GettingConfiguration::react(const EvConfigurationGetOk&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::GettingConfiguration::react. Got EvConfigurationGetOk.";
  UserAccountMachine& machine = outermost_context();
  machine.account.Configure();
  machine.Fire(UserAccountEvent::ConfigurationReceived);
  context<NetworkConnected>().configurationFailures = 0;
  return transit<InRegister>();
}

sc::result GettingConfiguration::react(const EvNetworkDisconnected&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::GettingConfiguration::react. Got EvNetworkDisconnected.";
  outermost_context().account.GetRemoteSettingsManager().ForceStop();
  return forward_event();
}

sc::result GettingConfiguration::react(const EvFlowTerminated&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::GettingConfiguration::react. Got EvFlowTerminated.";
  return discard_event();
}

// ---- GetConfigurationFailedTimerRunning ----

GetConfigurationFailedTimerRunning::GetConfigurationFailedTimerRunning(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount)
      << L"UserAccountFSM::GetConfigurationFailedTimerRunning::GetConfigurationFailedTimerRunning::OnEntry";
  UserAccountMachine& machine = outermost_context();
  IRemoteSettingsManager& settings = machine.account.GetRemoteSettingsManager();
  const auto info = boost::make_shared<UserAccountEventInfo>();
  const RemoteSettingsFailure* failure = settings.HasFailure() ? settings.GetFailure() : nullptr;
  if (failure != nullptr) {
    ClassifyFailure(*failure, *settings.GetRemoteSettings(), *info);
    info->fetchError = FetchErrorOf(*failure);
  }

  info->failure = DescribeFetchFailure(failure, machine.account.GetConfigurationAddress(), *info);

  // A disabled user or an expired password will not mend itself: reported,
  // not retried; also when the answer that said so could not be read. An
  // answer that cannot be read otherwise is a server in trouble (a proxy's
  // error page, a half-written document) and is retried like a 5xx.
  const bool verdict = info->warningCode == L"701" || info->warningCode == L"702";
  if (info->configurationFailure == FailureUserDisabled || info->configurationFailure == FailurePasswordExpired ||
      (info->configurationFailure == FailureUnusableAnswer && verdict)) {
    machine.Fire(UserAccountEvent::ConfigurationFailed, info);
    return;
  }

  NetworkConnected& connected = context<NetworkConnected>();
  const int failures = ++connected.configurationFailures;
  const unsigned longest =
      info->configurationFailure == FailureAuthentication ? kLongestRefusalRetryMs : kLongestRetryMs;
  const unsigned delay = AtLeastRetryAfter(RetryDelay(failures, longest), info->retryAfterSeconds);
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::GetConfigurationFailedTimerRunning failure count: "
                                               << failures << L", next fetch in " << delay << L" ms";
  retryTimer = machine.account.GetTimerSource().StartOneShot(delay, [this] { OnElapsed(); });
  info->failure.retryInSeconds = Seconds(delay);
  machine.Fire(UserAccountEvent::ConfigurationFailed, info);
}

GetConfigurationFailedTimerRunning::~GetConfigurationFailedTimerRunning() {
  BLOG_TRACE(brisol::log_channel::useraccount)
      << L"UserAccountFSM::GetConfigurationFailedTimerRunning::~GetConfigurationFailedTimerRunning::OnExit";
}

void GetConfigurationFailedTimerRunning::OnElapsed() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::GetConfigurationFailedTimerRunning::OnElapsed";
  outermost_context().Submit(EvConfigurationTimerElapsed());
}

// ---- Idle ----

Idle::Idle(my_context ctx) : my_base(ctx) {
  UserAccountMachine& machine = outermost_context();
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Idle::OnEntry : signout reason: "
                                               << static_cast<int>(machine.lastSignOut->reason);
  machine.pendingSignOut.reset();
  machine.account.EndCallsKeptThroughNetworkLoss();
  machine.account.LetCallEndsGo();
  machine.account.ResetHttpTransport();
  const auto info = boost::make_shared<UserAccountEventInfo>();
  info->signOutReason = machine.lastSignOut->reason;
  machine.Fire(UserAccountEvent::SignedOut, info);
}

Idle::~Idle() { BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Idle::~Idle"; }

// ---- InRegister ----

InRegister::InRegister(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount)
      << L"UserAccountFSM::InRegister::OnEntry: Cleaninig up connections and starting registration manager";
  UserAccountMachine& machine = outermost_context();
  machine.CloseSipFlow();
  machine.Fire(UserAccountEvent::SigningIn);
  machine.account.StartRegistration();
}

InRegister::~InRegister() { BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::InRegister::InRegister::OnExit"; }

sc::result InRegister::react(const EvRegistrationFailed& event) {
  BLOG_TRACE(brisol::log_channel::useraccount)
      << L"UserAccountFSM::InRegister::react. Got EvRegistrationFailed. GetWantsToSignIn()==true.";
  UserAccountMachine& machine = outermost_context();
  IUserAccountFsmHost& account = machine.account;
  // The listeners get a record of their own, the category filled in.
  const auto info = event.info ? boost::make_shared<UserAccountEventInfo>(*event.info)
                               : boost::make_shared<UserAccountEventInfo>();
  const long status = info->statusCode;

  if ((status == 407 || (status == 403 && info->warningCode == L"702")) && !account.IsConfigurationRefreshUsed()) {
    account.SetConfigurationRefreshRequested(true);
    return transit<GettingConfiguration>();
  }

  // The account names the registrar and tells a server's answer from the
  // stack's own; an answer that came without that is taken as the server's.
  if (info->failure.problem == SignInProblem::None) {
    info->failure = SignInFailureOfRegistration(std::wstring(), status, info->reasonPhrase, true, info->warningCode);
  }

  NetworkConnected& connected = context<NetworkConnected>();
  if (IsCredentialStatus(status) && info->warningCode == L"701") {
    // A disabled user stays disabled: retrying would only knock at the
    // registrar every few seconds for ever.
    info->registrationFailure = FailureUserDisabled;
    info->failure.retryInSeconds = -1;
    machine.Fire(UserAccountEvent::SignInFailed, info);
    post_event(EvSignOut(SignOutUserDisabled, info->warningCode, info->warningHost, info->warningText));
    connected.registrationRetryMs = kFirstRetryMs;
    return transit<RegisterFailedTimerRunning>();
  }
  if (IsCredentialStatus(status) && info->warningCode == L"702") info->registrationFailure = FailurePasswordExpired;

  unsigned delay = 0;
  if (IsCredentialStatus(status) || status == 407) {
    delay = RetryDelay(++connected.registrationRefusals, kLongestRefusalRetryMs);
  } else {
    delay = RetryDelay(++connected.registrationFailures, kLongestRetryMs);
  }
  connected.registrationRetryMs = AtLeastRetryAfter(delay, info->retryAfterSeconds);
  info->failure.retryInSeconds = Seconds(connected.registrationRetryMs);
  machine.Fire(UserAccountEvent::SignInFailed, info);
  return transit<RegisterFailedTimerRunning>();
}

sc::result InRegister::react(const EvRegistrationOk&) {
  BLOG_TRACE(brisol::log_channel::useraccount)
      << L"UserAccountFSM::InRegister::react. Got EvRegistrationOk. GetWantsToSignIn()==true.";
  return transit<Registered>();
}

sc::result InRegister::react(const EvSuspend&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::InRegister::react. Got EvSuspend";
  outermost_context().lastSignOut->reason = SignOutStateMachine;
  return transit<Suspended>();
}

// ---- RegisterFailedTimerRunning ----

RegisterFailedTimerRunning::RegisterFailedTimerRunning(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount)
      << L"UserAccountFSM::RegisterFailedTimerRunning::RegisterFailedTimerRunning::OnEntry";
  UserAccountMachine& machine = outermost_context();
  unsigned delay = context<NetworkConnected>().registrationRetryMs;
  if (delay == 0) delay = kFirstRetryMs;
  retryTimer = machine.account.GetTimerSource().StartOneShot(
      delay, [&machine] { machine.Submit(EvRegistrationTimerElapsed()); });
}

RegisterFailedTimerRunning::~RegisterFailedTimerRunning() {
  BLOG_TRACE(brisol::log_channel::useraccount)
      << L"UserAccountFSM::RegisterFailedTimerRunning::RegisterFailedTimerRunning::OnExit";
}

// ---- Registered ----

Registered::Registered(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Registered::Registered::OnEntry";
  UserAccountMachine& machine = outermost_context();
  IUserAccountFsmHost& account = machine.account;
  NetworkConnected& connected = context<NetworkConnected>();
  connected.stopReason.reset();
  connected.lostRegistration.reset();
  machine.signInHoldMs = 0;
  connected.registrationRefusals = 0;
  connected.registrationFailures = 0;
  stateChangedConnection = account.GetRemoteSettingsManager().ConnectStateChanged([&machine] {
    BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Registered::OnUpdateFailed";
    machine.Submit(EvConfigurationGetFailed());
  });
  // The server's notices of configuration changes come to this
  // registration; each one subscribes afresh.
  account.SubscribeApplicationConfiguration();
  // The child container is one of the main one's services: asked before the
  // main container starts, so that the start that container makes of it is
  // not taken for services left running by an earlier registration (a
  // restart right after the start would withdraw every SUBSCRIBE and the
  // PUBLISH and send them again).
  Network::IServiceManager& child = account.GetChildServiceManager();
  const bool childWasRunning = child.IsStarted();
  account.GetMainServiceManager().Start();
  if (childWasRunning) {
    BLOG_TRACE(brisol::log_channel::useraccount) << L"Restart Services for ChildServiceManager";
    child.RestartServices();
  } else if (!child.IsStarted()) {
    // The main container kept running (a proxy change): only the child was stopped.
    BLOG_TRACE(brisol::log_channel::useraccount) << L"Start ChildServiceManager";
    child.Start();
  }
  account.ResumeCallsAfterNetworkLoss();
  stableTimer = account.GetTimerSource().StartOneShot(kQuickLossMs, [this, &machine] {
    const std::unique_ptr<IOneShotTimer> done = std::move(stableTimer);
    machine.quickLosses = 0;
  });
  machine.Fire(UserAccountEvent::SignedIn);
}

Registered::~Registered() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Registered::~Registered::OnExit";
  UserAccountMachine& machine = outermost_context();
  if (machine.IsClosing()) return;
  try {
    // Nothing keeps the subscription once the registration goes: not a
    // sign-out, a suspend, nor a lost network or connection.
    machine.account.EndApplicationConfiguration();
  }
  MDL_CATCH_ALL
  try {
    const auto info = boost::make_shared<UserAccountEventInfo>();
    info->signOutReason = machine.lastSignOut->reason;
    NetworkConnected& connected = context<NetworkConnected>();
    const std::optional<StopReason>& reason = connected.stopReason;
    if (reason && *reason == ReasonSuspend) info->signOutReason = SignOutStateMachine;
    // The registration was lost rather than left: the user hears why; the
    // account signs in again at once, unless it lost the registrations
    // before this one as quickly too.
    if (connected.lostRegistration) {
      info->failure = *connected.lostRegistration;
      // The calls go on; the way to their far ends comes with the next
      // registration.
      machine.account.HoldCallEndsUntilRegistered();
      machine.signInHoldMs = 0;
      // The first may be a glitch; from the second in a row on, the steps.
      if (stableTimer && ++machine.quickLosses > 1) {
        machine.signInHoldMs = RetryDelay(machine.quickLosses - 1, kLongestRetryMs);
      }
      info->failure.retryInSeconds = Seconds(machine.signInHoldMs);
    }
    machine.Fire(UserAccountEvent::SigningOut, info);
    machine.account.DisconnectSettingsChanged();
  }
  MDL_CATCH_ALL
}

namespace {
void LogRegisteredGot(const wchar_t* eventName) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Registered::react. Got " << eventName << L".";
}
}  // namespace

sc::result Registered::react(const EvStopAccount&) {
  LogRegisteredGot(L"EvStopAccount");
  context<NetworkConnected>().stopReason = ReasonStopAccount;
  outermost_context().account.HangUpAllCalls();
  return transit<StoppingServices>();
}

sc::result Registered::react(const EvSuspend&) {
  LogRegisteredGot(L"EvSuspend");
  outermost_context().account.HangUpAllCalls();
  context<NetworkConnected>().stopReason = ReasonSuspend;
  return transit<StoppingServices>();
}

sc::result Registered::react(const EvResume&) {
  LogRegisteredGot(L"EvResume");
  return discard_event();
}

sc::result Registered::react(const EvSettingsChanged&) {
  LogRegisteredGot(L"EvSettingsChanged");
  context<NetworkConnected>().stopReason = ReasonSettingsChanged;
  return transit<StoppingServices>();
}

sc::result Registered::react(const EvProxySettingsChanged&) {
  LogRegisteredGot(L"EvProxySettingsChanged");
  context<NetworkConnected>().stopReason = ReasonProxySettingsChanged;
  return transit<StoppingServices>();
}

sc::result Registered::react(const EvRegistrationFailed& event) {
  LogRegisteredGot(L"EvRegistrationFailed");
  StopReason reason = ReasonRegistrationFailed;
  if (event.info && event.info->statusCode == 430) {
    BLOG_WARNING(brisol::log_channel::useraccount)
        << L"UserAccountFSM::Registered::react. Got EvRegistrationFailed with a 430 reponse. Treating as EvFlowTerminated event";
    reason = ReasonFlowFailed;
  }
  NetworkConnected& connected = context<NetworkConnected>();
  connected.stopReason = reason;
  SignInFailure lost;
  if (event.info) {
    lost = event.info->failure;
    if (lost.problem == SignInProblem::None) {
      lost = SignInFailureOfRegistration(std::wstring(), event.info->statusCode, event.info->reasonPhrase, true,
                                         event.info->warningCode);
    }
  } else {
    lost.problem = SignInProblem::ServerError;
    lost.detail = L"the registration was refused";
  }
  connected.lostRegistration = lost;
  return transit<StoppingServices>();
}

sc::result Registered::react(const EvNetworkDisconnected& event) {
  LogRegisteredGot(L"EvNetworkDisconnected");
  context<NetworkConnected>().stopReason = ReasonNetworkDisconnected;
  UserAccountMachine& machine = outermost_context();
  // The monitor still sees the server: only the connection is being renewed.
  if (machine.account.GetNetworkState() == network::Connected) {
    machine.lastSignOut->reason = SignOutConnectionRefresh;
  } else {
    machine.FireNetworkLost(event.connectionState);
  }
  return transit<StoppingServices>();
}

sc::result Registered::react(const EvConfigurationGetFailed&) {
  LogRegisteredGot(L"EvConfigurationGetFailed");
  context<NetworkConnected>().stopReason = ReasonConfigurationFailed;
  return transit<StoppingServices>();
}

sc::result Registered::react(const EvServiceNodeRestart&) {
  LogRegisteredGot(L"EvServiceNodeRestart");
  context<NetworkConnected>().stopReason = ReasonServiceNodeRestart;
  outermost_context().lastSignOut->reason = SignOutConnectionRefresh;
  return transit<StoppingServices>();
}

sc::result Registered::react(const EvFlowTerminated&) {
  LogRegisteredGot(L"EvFlowTerminated");
  NetworkConnected& connected = context<NetworkConnected>();
  connected.stopReason = ReasonFlowFailed;
  SignInFailure lost;
  lost.problem = SignInProblem::ConnectionLost;
  lost.detail = L"the connection to the registrar ended";
  connected.lostRegistration = lost;
  return transit<StoppingServices>();
}

sc::result Registered::react(const EvSignOut& event) {
  LogRegisteredGot(L"EvSignOut");
  context<NetworkConnected>().stopReason = ReasonSignOut;
  UserAccountMachine& machine = outermost_context();
  RecordSignOut(machine, event);
  machine.account.HangUpAllCalls();
  return transit<StoppingServices>();
}

// ---- RegisteredStable ----

RegisteredStable::RegisteredStable(my_context ctx) : my_base(ctx) {
  UserAccountMachine& machine = outermost_context();
  const std::int32_t key = machine.account.GetFlowKey();
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::RegisteredStable::RegisteredStable::OnEntry: flowKey is: "
                                               << key;
  machine.flowKey = key;
}

RegisteredStable::~RegisteredStable() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::RegisteredStable::RegisteredStable::OnExit";
}

}  // namespace mdl
