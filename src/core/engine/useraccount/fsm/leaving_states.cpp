// The states that leave a registration and choose where to go next, and
// those of network loss, suspend, resume, reconfiguration and stop.

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "engine/iservice_manager.h"
#include "engine/useraccount/fsm/user_account_states.h"

namespace mdl {

namespace {

const unsigned kResumeDelayMs = 10000;

// When the network is lost while leaving a registration for one of these
// reasons, the account still ends where the user or the server wanted it:
// stopped, signed out, suspended. Nothing else is waited for.
bool EndsWithoutNetwork(StopReason reason) {
  return reason == ReasonStopAccount || reason == ReasonSignOut || reason == ReasonSuspend;
}

template <class State>
sc::result GoByReasonWithoutNetwork(State& state, StopReason reason) {
  switch (reason) {
    case ReasonStopAccount:
      return state.template transit<Stopped>();
    case ReasonSuspend:
      return state.template transit<Suspended>();
    default:
      return GoSignedOut(state);
  }
}

void KeepPendingSignOut(UserAccountMachine& machine, const EvSignOut& event, const wchar_t* where) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::" << where
                                               << L": Got EvSignOut, kept until it can be honoured. reason: "
                                               << static_cast<int>(event.reason);
  machine.pendingSignOut = boost::make_shared<EvSignOut>(event);
}

}  // namespace

// ---- MonitoringNetwork's sign-out ----

sc::result MonitoringNetwork::react(const EvSignOut& event) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::MonitoringNetwork::react: Got EvSignOut. reason: "
                                               << static_cast<int>(event.reason);
  RecordSignOut(outermost_context(), event);
  return GoSignedOut(*this);
}

// ---- NetworkDisconnected ----

NetworkDisconnected::NetworkDisconnected(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::NetworkDisconnected::NetworkDisconnected::OnEntry";
  post_event(EvDisconnectedNetworkEntry());
}

NetworkDisconnected::~NetworkDisconnected() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::NetworkDisconnected::NetworkDisconnected::OnExit";
}

sc::result NetworkDisconnected::react(const EvDisconnectedNetworkEntry&) {
  UserAccountMachine& machine = outermost_context();
  IUserAccountFsmHost& account = machine.account;
  account.SetNetworkCheckAddress(account.ReadSetting(L"/server/address") + L"/vozerudiv/userinfo.xml");
  if (account.GetNetworkState() == network::Connected) {
    post_event(EvNetworkConnected());
  } else {
    // A call outlives a short loss; the registration and the connections
    // are made anew once the network is back.
    account.KeepCallsThroughNetworkLoss();
    account.TerminateCtiCalls();
    machine.DoCleanupOnDisconnected();
  }
  return discard_event();
}

sc::result NetworkDisconnected::react(const EvNetworkDisconnected& event) {
  outermost_context().FireNetworkLost(event.connectionState);
  return discard_event();
}

// ---- StoppingServices ----

StoppingServices::StoppingServices(my_context ctx) : my_base(ctx) {
  const std::optional<StopReason> reason = context<NetworkConnected>().stopReason;
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::StoppingServices::StoppingServices::OnEntry: reason: "
                                               << (reason ? static_cast<int>(*reason) : 0);
  if (!reason) return;
  IUserAccountFsmHost& account = outermost_context().account;
  // The server's calls are followed no longer: their channels go now.
  account.TerminateCtiCalls();
  switch (*reason) {
    case ReasonServiceNodeRestart:
    case ReasonFlowFailed:
      BLOG_TRACE(brisol::log_channel::useraccount)
          << L"UserAccountFSM::StoppingServices::StoppingServices, FlowFailed|ServiceNodeRestart. Doing ForceStop.";
      account.GetChildServiceManager().ForceStop();
      post_event(EvServicesStopped());
      break;
    case ReasonRegistrationFailed:
    case ReasonProxySettingsChanged:
      StopAndAwait(account.GetChildServiceManager());
      break;
    case ReasonNetworkDisconnected:
      post_event(EvNetworkDisconnected(account.GetNetworkState()));
      break;
    case ReasonStopAccount:
    case ReasonSuspend:
    case ReasonSettingsChanged:
    case ReasonConfigurationFailed:
    case ReasonSignOut:
      BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::StoppingServices::StoppingServices: reason: "
                                                   << static_cast<int>(*reason);
      StopAndAwait(account.GetMainServiceManager());
      break;
  }
}

StoppingServices::~StoppingServices() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::StoppingServices::StoppingServices::OnExit";
}

void StoppingServices::StopAndAwait(Network::IServiceManager& manager) {
  if (!manager.IsRunning()) {
    post_event(EvServicesStopped());
    return;
  }
  stoppedConnection = manager.ConnectOnStopped([this](IStoppable&) { OnServicesStopped(); });
  manager.Stop();
}

void StoppingServices::OnServicesStopped() {
  BLOG_TRACE(brisol::log_channel::useraccount)
      << L"UserAccountFSM::StoppingServices::StoppingServices::OnChildServicesStopped";
  outermost_context().Submit(EvServicesStopped());
}

sc::result StoppingServices::react(const EvServicesStopped&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::StoppingServices::StoppingServices::EvServicesStopped";
  UserAccountMachine& machine = outermost_context();
  IUserAccountFsmHost& account = machine.account;
  const std::optional<StopReason> reason = context<NetworkConnected>().stopReason;
  switch (reason ? *reason : ReasonSettingsChanged) {
    case ReasonSuspend:
      return transit<Suspended>();
    case ReasonRegistrationFailed:
      return transit<Reconfigure>();
    case ReasonServiceNodeRestart:
      return transit<Registered>();
    case ReasonFlowFailed:
      account.RemoveRegistration();
      account.TerminateAndClearFlow();
      return transit<Reconfigure>();
    case ReasonProxySettingsChanged:
      return transit<Unregistering>();
    default:
      account.GetMainServiceManager().Stop();
      return transit<Unregistering>();
  }
}

sc::result StoppingServices::react(const EvStopAccount&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::StoppingServices::react. Got EvStopAccount.";
  context<NetworkConnected>().stopReason = ReasonStopAccount;
  outermost_context().account.HangUpAllCalls();
  return discard_event();
}

sc::result StoppingServices::react(const EvFlowTerminated&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::StoppingServices: Got EvFlowTerminated";
  return discard_event();
}

sc::result StoppingServices::react(const EvNetworkDisconnected&) {
  BLOG_WARNING(brisol::log_channel::useraccount)
      << L"UserAccountFSM::StoppingServices::react, Got EvNetworkDisconnected while stopping.";
  UserAccountMachine& machine = outermost_context();
  machine.account.GetChildServiceManager().ForceStop();
  machine.DoCleanupOnDisconnected();
  const std::optional<StopReason> reason = context<NetworkConnected>().stopReason;
  if (reason && EndsWithoutNetwork(*reason)) return GoByReasonWithoutNetwork(*this, *reason);
  return transit<NetworkDisconnected>();
}

// ---- Unregistering ----

Unregistering::Unregistering(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Unregistering::Unregistering::OnEntry";
  outermost_context().account.StopRegistration();
}

Unregistering::~Unregistering() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Unregistering::Unregistering::OnExit";
}

sc::result Unregistering::react(const EvUnregistered&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Unregistering::Unregistering::EvUnregistered";
  return Next();
}

sc::result Unregistering::react(const EvRegistrationFailed&) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Unregistering::Unregistering::EvRegistrationFailed";
  return Next();
}

sc::result Unregistering::react(const EvSignOut& event) {
  // The unregistration goes on; the sign-out then decides where it ends.
  KeepPendingSignOut(outermost_context(), event, L"Unregistering");
  return discard_event();
}

sc::result Unregistering::react(const EvNetworkDisconnected& event) {
  BLOG_WARNING(brisol::log_channel::useraccount)
      << L"UserAccountFSM::Unregistering::react, Got EvNetworkDisconnected while unregistering.";
  UserAccountMachine& machine = outermost_context();
  const std::optional<StopReason> reason = context<NetworkConnected>().stopReason;
  if ((reason && EndsWithoutNetwork(*reason)) || machine.pendingSignOut) {
    // The registrar cannot be told any more; it lets the binding expire.
    machine.DoCleanupOnDisconnected();
    return Next();
  }
  return forward_event();
}

sc::result Unregistering::Next() {
  UserAccountMachine& machine = outermost_context();
  const std::optional<StopReason> reason = context<NetworkConnected>().stopReason;
  const StopReason next = reason ? *reason : ReasonSettingsChanged;
  if (next == ReasonStopAccount) return transit<Stopped>();
  if (next == ReasonSuspend) return transit<Suspended>();  // a kept sign-out waits for the resume
  if (machine.pendingSignOut) {
    RecordSignOut(machine, *machine.pendingSignOut);
    machine.pendingSignOut.reset();
    return GoSignedOut(*this);
  }
  switch (next) {
    case ReasonNetworkDisconnected:
      return transit<NetworkDisconnected>();
    case ReasonConfigurationFailed:
      return transit<GetConfigurationFailedTimerRunning>();
    case ReasonSignOut:
      return GoSignedOut(*this);
    case ReasonProxySettingsChanged:
      machine.account.Configure();
      return transit<InRegister>();
    default:
      return transit<Reconfigure>();
  }
}

// ---- Reconfigure ----

Reconfigure::Reconfigure(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Reconfigure::OnEntry";
  UserAccountMachine& machine = outermost_context();
  machine.account.ResetHttpTransport();
  const unsigned hold = machine.signInHoldMs;
  machine.signInHoldMs = 0;
  if (hold == 0) {
    post_event(EvSettingsChanged());
    return;
  }
  // Registrations lost as soon as they were made: the next sign-in waits,
  // longer at each such loss in a row.
  BLOG_INFO(brisol::log_channel::useraccount) << L"UserAccountFSM::Reconfigure: " << machine.quickLosses
                                              << L" registrations lost quickly in a row; signing in again in "
                                              << (hold + 999) / 1000 << L" s";
  holdTimer = machine.account.GetTimerSource().StartOneShot(hold, [&machine] { machine.Submit(EvSettingsChanged()); });
}

Reconfigure::~Reconfigure() { BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Reconfigure::OnExit"; }

sc::result Reconfigure::react(const EvSignOut& event) {
  KeepPendingSignOut(outermost_context(), event, L"Reconfigure");
  return discard_event();
}

// ---- Suspended ----

Suspended::Suspended(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Suspended::Suspended::OnEntry";
  UserAccountMachine& machine = outermost_context();
  machine.account.RemoveRegistration();
  machine.CloseSipFlow();
}

Suspended::~Suspended() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Suspended::Suspended::OnExit";
}

sc::result Suspended::react(const EvSignOut& event) {
  KeepPendingSignOut(outermost_context(), event, L"Suspended");
  return discard_event();
}

// ---- Resuming ----

Resuming::Resuming(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Resuming::Resuming::OnEntry";
  resumeTimer = outermost_context().account.GetTimerSource().StartOneShot(kResumeDelayMs, [this] { OnElapsed(); });
}

Resuming::~Resuming() { BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Resuming::Resuming::OnExit"; }

void Resuming::OnElapsed() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Resuming::Resuming::OnElapsed";
  outermost_context().Submit(EvResumeTimerElapsed());
}

// ---- Stopped ----

Stopped::Stopped(my_context ctx) : my_base(ctx) {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"Stopped::OnEntry";
  UserAccountMachine& machine = outermost_context();
  machine.pendingSignOut.reset();
  machine.Fire(UserAccountEvent::SignedOut);
  machine.account.ScheduleOnStopped();
}

Stopped::~Stopped() { BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::Stopped::~Stopped"; }

}  // namespace mdl
