/*
 * Runs the account's sign-in statechart behind a small handle that forwards calls to it. Start and
 * Submit both go through Dispatch, which marks the machine busy, so an event submitted from inside
 * a reaction is queued instead of re-entering the statechart. When a reaction throws, Dispatch
 * logs it, strips the old registration from the host and starts the statechart afresh. The
 * remaining methods are actions on the host: closing connections, clearing the flow and firing
 * account events.
 */
#include "engine/useraccount/fsm/user_account_fsm.h"

#include <boost/make_shared.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "engine/iservice_manager.h"
#include "engine/useraccount/fsm/user_account_states.h"
#include "engine/useraccount/iuser_account_fsm_host.h"

namespace mdl {

UserAccountFsm::UserAccountFsm(IUserAccountFsmHost& host) : machine_(std::make_unique<UserAccountMachine>(host)) {}

// Defined here because unique_ptr needs the complete UserAccountMachine to delete it, and the
// header only declares that type.
UserAccountFsm::~UserAccountFsm() = default;

void UserAccountFsm::Initiate() { machine_->Start(); }

void UserAccountFsm::ProcessEvent(const boost::statechart::event_base& event) {
  // Signing in again supersedes a sign-out still waiting to be honoured.
  if (dynamic_cast<const EvSignIn*>(&event) != nullptr) machine_->pendingSignOut.reset();
  machine_->Submit(event);
}

std::int32_t UserAccountFsm::GetFlowKey() const { return machine_->flowKey; }

bool UserAccountFsm::IsRegistered() const {
  // state_cast also matches outer states of the active one, so being in a substate of Registered
  // counts.
  return !machine_->terminated() && machine_->state_cast<const Registered*>() != nullptr;
}

std::string UserAccountFsm::GetStateName() const { return machine_->LeafName(); }

// lastSignOut is never null from the start: before any sign-out it holds an event with
// SignOutNoReason.
UserAccountMachine::UserAccountMachine(IUserAccountFsmHost& host)
    : account(host), lastSignOut(boost::make_shared<EvSignOut>(SignOutNoReason)) {}

UserAccountMachine::~UserAccountMachine() {
  // Set before terminate(), because the exit actions run inside that call and consult IsClosing().
  closing_ = true;
  try {
    terminate();
  }
  MDL_CATCH_ALL
}

void UserAccountMachine::Start() {
  Dispatch([this] { initiate(); });
}

void UserAccountMachine::Submit(const boost::statechart::event_base& event) {
  if (dispatching_) {
    // The queue holds its own reference or copy, so the caller's event may go out of scope before
    // it is handled.
    post_event(event);
    return;
  }
  Dispatch([this, &event] { process_event(event); });
}

void UserAccountMachine::Dispatch(const std::function<void()>& work) {
  dispatching_ = true;
  try {
    work();
  } catch (...) {
    // The statechart has terminated itself on the way out; an account without
    // a state would ignore the user from now on.
    BLOG_ERROR(brisol::log_channel::useraccount)
        << L"UserAccountFSM: a reaction failed; the account starts again signed out.";
    LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION);
    // A sign-out left over from the failed run must not act on the fresh start. lastSignOut,
    // quickLosses and signInHoldMs keep their values.
    pendingSignOut.reset();
    AbandonRegistration();
    try {
      terminate();
      // dispatching_ is still true, so events submitted while NotSignedIn is entered are queued,
      // and initiate() works them off before it returns.
      initiate();
    } catch (...) {
      BLOG_ERROR(brisol::log_channel::useraccount) << L"UserAccountFSM: entering NotSignedIn failed too.";
      LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION);
      try {
        terminate();
      }
      MDL_CATCH_ALL
    }
  }
  // Needed after a failure too: left true, it would make Submit queue later events with nothing to
  // process them.
  dispatching_ = false;
}

void UserAccountMachine::AbandonRegistration() {
  // Each step on its own: the host that threw once may throw again, and a
  // step left out would leave services running for an account that is
  // signed out, or a registration nobody refreshes or removes.
  const auto step = [](const wchar_t* what, const std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      BLOG_ERROR(brisol::log_channel::useraccount) << L"UserAccountFSM: abandoning the registration: " << what
                                                   << L" failed.";
      LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION);
    }
  };
  step(L"ending the app-config-data subscription", [this] { account.EndApplicationConfiguration(); });
  step(L"stopping the account's services", [this] { account.GetChildServiceManager().ForceStop(); });
  step(L"stopping the main services", [this] { account.GetMainServiceManager().ForceStop(); });
  step(L"removing the registration", [this] { account.RemoveRegistration(); });
  step(L"clearing the flow", [this] { account.TerminateAndClearFlow(); });
  // Outside the steps, so the key returns to -1 even if each host call above threw.
  flowKey = -1;
}

void UserAccountMachine::DoCleanupOnDisconnected() {
  BLOG_TRACE(brisol::log_channel::useraccount) << L"UserAccountFSM::DoCleanupOnDisconnected: Cleaning up.";
  account.RemoveRegistration();
  account.CloseConnections();
  account.ResetHttpTransport();
  account.RestartNetworkCheck();
  account.TerminateAndClearFlow();
}

// Lighter than DoCleanupOnDisconnected: the registration, the HTTP transport and the network check
// are left alone.
void UserAccountMachine::CloseSipFlow() {
  account.CloseConnections();
  account.TerminateAndClearFlow();
}

void UserAccountMachine::FireNetworkLost(network::ConnectionState state) {
  switch (state) {
    case network::NameNotResolved:
      Fire(UserAccountEvent::NetworkDisconnected);
      break;
    case network::NoRoute:
      Fire(UserAccountEvent::NetworkConnectionFailed);
      break;
    default:
      Fire(UserAccountEvent::NetworkStateUnknown);
      break;
  }
}

void UserAccountMachine::Fire(std::int32_t kind, const boost::shared_ptr<UserAccountEventInfo>& info) {
  // What the user is told, in the log too, whatever its level.
  if (info && info->failure.problem != SignInProblem::None) {
    BLOG_INFO(brisol::log_channel::useraccount)
        << L"UserAccountFSM: account event " << kind << L": " << DescribeSignInFailure(info->failure);
  }
  // A listener may submit an event from within this call; it is handled only after the current
  // reaction ends. info may be null.
  account.FireEvent(boost::make_shared<UserAccountEvent>(kind, info));
}

const char* UserAccountMachine::LeafName() const {
  if (terminated()) return "";
  for (auto it = state_begin(); it != state_end(); ++it) {
    if (const auto* named = dynamic_cast<const NamedState*>(&*it)) return named->Name();
  }
  return "";
}

}  // namespace mdl
