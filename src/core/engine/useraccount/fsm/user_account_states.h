/*
 * Declares a hierarchical state machine in which an event is offered to the innermost active state
 * first and climbs to the enclosing ones only if that state does not take or defer it. A normal
 * sign-in runs from MonitoringNetwork through NetworkDisconnected, GettingConfiguration and
 * InRegister to Registered, and back out through StoppingServices and Unregistering. What sibling
 * states must hand to each other lives in NetworkConnected, which stays alive while they come and
 * go. Deferred events return to the queue when the deferring state is left.
 */
#pragma once
// The states of the account's sign-in machine. A state's constructor is its
// entry action and its destructor its exit action; states whose entry work
// must run after the whole transition post their own entry event instead.
// Only the machine's own sources include this.

#include <cstdint>
#include <memory>
#include <optional>

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/deferral.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/signal.h"
#include "brisolutils/timer_source.h"
#include "engine/account/sign_in_failure.h"
#include "engine/useraccount/fsm/user_account_machine.h"
#include "engine/useraccount/iuser_account_fsm_host.h"

namespace mdl {

namespace sc = boost::statechart;

// Reaction lists and initial inner states name types defined further down, so a new state has to
// be declared here too. An enclosing state must still be defined before the states inside it.
struct MonitoringNetwork;
struct NetworkDisconnected;
struct NetworkConnected;
struct GettingConfiguration;
struct GetConfigurationFailedTimerRunning;
struct Idle;
struct InRegister;
struct RegisterFailedTimerRunning;
struct Registered;
struct RegisteredStable;
struct StoppingServices;
struct Unregistering;
struct Reconfigure;
struct Suspended;
struct Resuming;
struct Stopped;

// The slot is disconnected when the last copy of the pointer goes, so a state that holds the only
// copy stops listening as it is left.
typedef boost::shared_ptr<boost::signals2::scoped_connection> ScopedConnection;

struct NotSignedIn : sc::state<NotSignedIn, UserAccountMachine>, NamedState {
  typedef boost::mpl::list<sc::transition<EvSignIn, MonitoringNetwork>, sc::transition<EvStopAccount, Stopped>>
      reactions;

  explicit NotSignedIn(my_context ctx);
  ~NotSignedIn();
  const char* Name() const override { return "NotSignedIn"; }
};

struct MonitoringNetwork : sc::state<MonitoringNetwork, UserAccountMachine, NetworkDisconnected>, NamedState {
  // These apply to the inner states that have no reaction of their own. EvSuspend during
  // GettingConfiguration goes straight to Suspended from here, while Registered and InRegister
  // answer it themselves first.
  typedef boost::mpl::list<sc::transition<EvSettingsChanged, Reconfigure>, sc::transition<EvStopAccount, Stopped>,
                           sc::transition<EvSuspend, Suspended>, sc::custom_reaction<EvSignOut>,
                           sc::custom_reaction<EvMonitoringNetworkEntry>>
      reactions;

  explicit MonitoringNetwork(my_context ctx);
  ~MonitoringNetwork();
  const char* Name() const override { return "MonitoringNetwork"; }

  sc::result react(const EvSignOut& event);
  // The credentials check.
  sc::result react(const EvMonitoringNetworkEntry&);
};

struct NetworkDisconnected : sc::state<NetworkDisconnected, MonitoringNetwork>, NamedState {
  typedef boost::mpl::list<sc::custom_reaction<EvDisconnectedNetworkEntry>,
                           sc::transition<EvNetworkConnected, NetworkConnected>,
                           sc::custom_reaction<EvNetworkDisconnected>>
      reactions;

  explicit NetworkDisconnected(my_context ctx);
  ~NetworkDisconnected();
  const char* Name() const override { return "NetworkDisconnected"; }

  // A state under construction cannot transit. Work that may lead on to another state at once is
  // therefore done on this event, when both MonitoringNetwork and this state exist.
  sc::result react(const EvDisconnectedNetworkEntry&);
  sc::result react(const EvNetworkDisconnected& event);
};

// A state is destroyed before the next one is constructed, so InRegister could not pass a retry
// wait or a count to its successor directly; these fields carry them. They last through moves
// between inner states and start afresh once this state is left: after three refusals
// registrationRefusals can stand at 3, but a new sign-in from Idle begins at 0.
struct NetworkConnected : sc::state<NetworkConnected, MonitoringNetwork, GettingConfiguration>, NamedState {
  // Both reactions serve Idle, InRegister and the two timer states. GettingConfiguration,
  // Registered and StoppingServices have their own for both events, and Unregistering has its own
  // for the network loss alone.
  typedef boost::mpl::list<sc::custom_reaction<EvNetworkDisconnected>, sc::custom_reaction<EvFlowTerminated>>
      reactions;

  explicit NetworkConnected(my_context ctx);
  ~NetworkConnected();
  const char* Name() const override { return "NetworkConnected"; }

  sc::result react(const EvNetworkDisconnected& event);
  sc::result react(const EvFlowTerminated&);

  // Why Registered is being left; set by the reactions that leave it.
  std::optional<StopReason> stopReason;
  ScopedConnection signOutConnection;
  // Consecutive failed configuration fetches.
  int configurationFailures = 0;
  // Consecutive registrations refused for credentials; they back off.
  int registrationRefusals = 0;
  // Consecutive registrations that failed otherwise (no answer, a server
  // error); they back off too, on a shorter scale.
  int registrationFailures = 0;
  // Why Registered is being left when the registration was lost (its
  // connection ended, a refresh was refused): told with account event 3.
  std::optional<SignInFailure> lostRegistration;
  // The wait of the next RegisterFailedTimerRunning.
  unsigned registrationRetryMs = 0;
};

// Each retry builds this state anew, with new connections, so nothing that must outlast one fetch
// can be kept here.
struct GettingConfiguration : sc::state<GettingConfiguration, NetworkConnected>, NamedState {
  typedef boost::mpl::list<sc::custom_reaction<EvConfigurationGetOk>,
                           sc::transition<EvConfigurationGetFailed, GetConfigurationFailedTimerRunning>,
                           sc::custom_reaction<EvNetworkDisconnected>, sc::custom_reaction<EvFlowTerminated>>
      reactions;

  explicit GettingConfiguration(my_context ctx);
  ~GettingConfiguration();
  const char* Name() const override { return "GettingConfiguration"; }

  sc::result react(const EvConfigurationGetOk&);
  sc::result react(const EvNetworkDisconnected&);
  sc::result react(const EvFlowTerminated&);
  // Neither handler returns an sc::result, so a change of state has to come from an event, such as
  // EvConfigurationGetOk or EvConfigurationGetFailed.
  void OnUpdated();
  void OnUpdateFailed();

  ScopedConnection settingsChangedConnection;
  ScopedConnection stateChangedConnection;
};

// Signing in cuts the wait short and fetches again at once. A loss of the network is left to
// NetworkConnected.
struct GetConfigurationFailedTimerRunning : sc::state<GetConfigurationFailedTimerRunning, NetworkConnected>,
                                            NamedState {
  typedef boost::mpl::list<sc::transition<EvConfigurationTimerElapsed, GettingConfiguration>,
                           sc::transition<EvSignIn, GettingConfiguration>>
      reactions;

  explicit GetConfigurationFailedTimerRunning(my_context ctx);
  ~GetConfigurationFailedTimerRunning();
  const char* Name() const override { return "GetConfigurationFailedTimerRunning"; }

  void OnElapsed();

  std::unique_ptr<IOneShotTimer> retryTimer;
};

struct Idle : sc::state<Idle, NetworkConnected>, NamedState {
  // The target encloses this state, so MonitoringNetwork and NetworkConnected are both left and
  // entered again. The sign-in starts over from NetworkDisconnected with all counters at zero.
  typedef sc::transition<EvSignIn, MonitoringNetwork> reactions;

  explicit Idle(my_context ctx);
  ~Idle();
  const char* Name() const override { return "Idle"; }
};

// The deferrals keep a registration under way from being cut off. Without them EvStopAccount would
// climb to MonitoringNetwork and go to Stopped with the answer still open; now it waits, and if
// EvRegistrationOk leads to Registered, it is handled there.
struct InRegister : sc::state<InRegister, NetworkConnected>, NamedState {
  typedef boost::mpl::list<sc::custom_reaction<EvRegistrationFailed>, sc::custom_reaction<EvRegistrationOk>,
                           sc::custom_reaction<EvSuspend>, sc::deferral<EvSignOut>, sc::deferral<EvSignIn>,
                           sc::deferral<EvStopAccount>>
      reactions;

  explicit InRegister(my_context ctx);
  ~InRegister();
  const char* Name() const override { return "InRegister"; }

  sc::result react(const EvRegistrationFailed& event);
  sc::result react(const EvRegistrationOk&);
  sc::result react(const EvSuspend&);
};

// Both ways on lead to InRegister, not to a new configuration fetch; signing in merely skips the
// rest of the wait.
struct RegisterFailedTimerRunning : sc::state<RegisterFailedTimerRunning, NetworkConnected>, NamedState {
  typedef boost::mpl::list<sc::transition<EvRegistrationTimerElapsed, InRegister>,
                           sc::transition<EvSignIn, InRegister>>
      reactions;

  explicit RegisterFailedTimerRunning(my_context ctx);
  ~RegisterFailedTimerRunning();
  const char* Name() const override { return "RegisterFailedTimerRunning"; }

  std::unique_ptr<IOneShotTimer> retryTimer;
};

struct Registered : sc::state<Registered, NetworkConnected, RegisteredStable>, NamedState {
  // Covers every event on which the enclosing states would otherwise leave, so that none of them
  // bypasses the stopping of the services. A leaving reaction added to MonitoringNetwork or
  // NetworkConnected needs a counterpart here.
  typedef boost::mpl::list<
      sc::custom_reaction<EvStopAccount>, sc::custom_reaction<EvSuspend>, sc::custom_reaction<EvResume>,
      sc::custom_reaction<EvSettingsChanged>, sc::custom_reaction<EvProxySettingsChanged>,
      sc::custom_reaction<EvRegistrationFailed>, sc::custom_reaction<EvNetworkDisconnected>,
      sc::custom_reaction<EvConfigurationGetFailed>, sc::custom_reaction<EvServiceNodeRestart>,
      sc::custom_reaction<EvFlowTerminated>, sc::custom_reaction<EvSignOut>>
      reactions;

  explicit Registered(my_context ctx);
  ~Registered();
  const char* Name() const override { return "Registered"; }

  sc::result react(const EvStopAccount&);
  sc::result react(const EvSuspend&);
  sc::result react(const EvResume&);
  sc::result react(const EvSettingsChanged&);
  sc::result react(const EvProxySettingsChanged&);
  sc::result react(const EvRegistrationFailed& event);
  sc::result react(const EvNetworkDisconnected& event);
  sc::result react(const EvConfigurationGetFailed&);
  sc::result react(const EvServiceNodeRestart&);
  sc::result react(const EvFlowTerminated&);
  sc::result react(const EvSignOut& event);

  ScopedConnection stateChangedConnection;
  // Runs out once the registration has lasted long enough that its loss is
  // no longer counted as quick.
  std::unique_ptr<IOneShotTimer> stableTimer;
};

// Entered together with Registered, not when stableTimer runs out. It has no reactions, so every
// event passes to Registered.
struct RegisteredStable : sc::state<RegisteredStable, Registered>, NamedState {
  explicit RegisteredStable(my_context ctx);
  ~RegisteredStable();
  const char* Name() const override { return "RegisteredStable"; }
};

struct StoppingServices : sc::state<StoppingServices, NetworkConnected>, NamedState {
  // EvRegistrationFailed is kept for the next state; in Unregistering it counts as an answer to
  // the removal of the bindings.
  typedef boost::mpl::list<sc::custom_reaction<EvServicesStopped>, sc::custom_reaction<EvStopAccount>,
                           sc::deferral<EvSignOut>, sc::custom_reaction<EvFlowTerminated>,
                           sc::custom_reaction<EvNetworkDisconnected>, sc::deferral<EvResume>,
                           sc::deferral<EvRegistrationFailed>>
      reactions;

  explicit StoppingServices(my_context ctx);
  ~StoppingServices();
  const char* Name() const override { return "StoppingServices"; }

  sc::result react(const EvServicesStopped&);
  sc::result react(const EvStopAccount&);
  sc::result react(const EvFlowTerminated&);
  sc::result react(const EvNetworkDisconnected&);
  void OnServicesStopped();
  // Stops the manager and waits for its report; one that does not run has
  // nothing to report, so the machine goes on at once.
  void StopAndAwait(Network::IServiceManager& manager);

  // Has to be made before the manager is told to stop: a report given from inside that call would
  // otherwise be missed.
  ScopedConnection stoppedConnection;
};

struct Unregistering : sc::state<Unregistering, NetworkConnected>, NamedState {
  // Either EvUnregistered or EvRegistrationFailed can answer the removal. EvResume is deferred
  // here as in StoppingServices, because no enclosing state reacts to it: a resume that comes
  // early in a suspend is put off twice, then reaches Suspended and leads to Resuming.
  typedef boost::mpl::list<sc::custom_reaction<EvUnregistered>, sc::custom_reaction<EvRegistrationFailed>,
                           sc::custom_reaction<EvSignOut>, sc::custom_reaction<EvNetworkDisconnected>,
                           sc::deferral<EvResume>>
      reactions;

  explicit Unregistering(my_context ctx);
  ~Unregistering();
  const char* Name() const override { return "Unregistering"; }

  sc::result react(const EvUnregistered&);
  sc::result react(const EvRegistrationFailed&);
  sc::result react(const EvSignOut& event);
  sc::result react(const EvNetworkDisconnected& event);
  // Where the stop reason leads once the registration is gone.
  sc::result Next();
};

// Settings changes alternate: from Idle the first leads here and the next one on to
// MonitoringNetwork.
struct Reconfigure : sc::state<Reconfigure, UserAccountMachine>, NamedState {
  typedef boost::mpl::list<sc::transition<EvSettingsChanged, MonitoringNetwork>, sc::custom_reaction<EvSignOut>,
                           sc::transition<EvSignIn, MonitoringNetwork>>
      reactions;

  explicit Reconfigure(my_context ctx);
  ~Reconfigure();
  const char* Name() const override { return "Reconfigure"; }

  sc::result react(const EvSignOut& event);

  // The wait after registrations lost quickly in a row (signing in ends it).
  std::unique_ptr<IOneShotTimer> holdTimer;
};

// EvResume leads to the wait in Resuming first, whereas signing in goes to MonitoringNetwork
// directly.
struct Suspended : sc::state<Suspended, UserAccountMachine>, NamedState {
  typedef boost::mpl::list<sc::transition<EvResume, Resuming>, sc::transition<EvStopAccount, Stopped>,
                           sc::transition<EvSignIn, MonitoringNetwork>, sc::custom_reaction<EvSignOut>>
      reactions;

  explicit Suspended(my_context ctx);
  ~Suspended();
  const char* Name() const override { return "Suspended"; }

  sc::result react(const EvSignOut& event);
};

struct Resuming : sc::state<Resuming, UserAccountMachine>, NamedState {
  // A sign-out during the wait is put off; once the timer has run out, MonitoringNetwork handles
  // it.
  typedef boost::mpl::list<sc::transition<EvResumeTimerElapsed, MonitoringNetwork>,
                           sc::transition<EvStopAccount, Stopped>, sc::transition<EvSignIn, MonitoringNetwork>,
                           sc::deferral<EvSignOut>>
      reactions;

  explicit Resuming(my_context ctx);
  ~Resuming();
  const char* Name() const override { return "Resuming"; }

  void OnElapsed();

  std::unique_ptr<IOneShotTimer> resumeTimer;
};

// A further EvStopAccount has no reaction here, so the entry action does not run a second time.
struct Stopped : sc::state<Stopped, UserAccountMachine>, NamedState {
  typedef boost::mpl::list<sc::transition<EvSettingsChanged, Reconfigure>, sc::transition<EvSignIn, MonitoringNetwork>>
      reactions;

  explicit Stopped(my_context ctx);
  ~Stopped();
  const char* Name() const override { return "Stopped"; }
};

}  // namespace mdl

namespace mdl {

// Where a sign-out ends once nothing else is under way: signed out for good
// when the user asked, the soft sign-out of Idle for the server's reasons.
template <class State>
sc::result GoSignedOut(State& state) {
  // lastSignOut is dereferenced unchecked, so the sign-out must have been recorded before this is
  // called.
  if (state.outermost_context().lastSignOut->reason == SignOutUserLogout) {
    // transit destroys the state, so the caller must return the result at once and not touch its
    // members again.
    return state.template transit<NotSignedIn>();
  }
  // From a state outside MonitoringNetwork this also enters MonitoringNetwork and
  // NetworkConnected, but not their initial inner states, so no configuration fetch starts.
  return state.template transit<Idle>();
}

// Makes `event` the last sign-out.
void RecordSignOut(UserAccountMachine& machine, const EvSignOut& event);

}  // namespace mdl
