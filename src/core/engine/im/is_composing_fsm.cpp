/*
 * Runs two small Boost.Statechart machines for typing: one tracks whether the peer types, the
 * other decides when to tell the peer that the local user does. The public methods turn calls into
 * events, and the states act through the host reference in their machine. Each state posts itself
 * an entry event, so the work of entering runs as a normal reaction before the triggering call
 * returns. Timers belong to states and end with them.
 */
#include "engine/im/is_composing_fsm.h"

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"

namespace mdl {

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

struct EvComposing : sc::event<EvComposing> {};
struct EvComposingStopped : sc::event<EvComposingStopped> {};
struct EvMessageCompleted : sc::event<EvMessageCompleted> {};
struct EvIncomingIdleEntry : sc::event<EvIncomingIdleEntry> {};
struct EvIncomingActiveEntry : sc::event<EvIncomingActiveEntry> {};
struct EvOutgoingIdleEntry : sc::event<EvOutgoingIdleEntry> {};
struct EvOutgoingActiveEntry : sc::event<EvOutgoingActiveEntry> {};

struct IncomingIdle;
struct IncomingActive;
struct OutgoingIdle;
struct OutgoingActive;

// The host is held by reference and must outlive the machine.
struct IsComposingIncomingFsm::Machine : sc::state_machine<IsComposingIncomingFsm::Machine, IncomingIdle> {
  explicit Machine(IIsComposingHost& h) : host(h) {}
  IIsComposingHost& host;
};

struct IsComposingOutgoingFsm::Machine : sc::state_machine<IsComposingOutgoingFsm::Machine, OutgoingIdle> {
  explicit Machine(IIsComposingHost& h) : host(h) {}
  IIsComposingHost& host;
};

using IncomingMachine = IsComposingIncomingFsm::Machine;
using OutgoingMachine = IsComposingOutgoingFsm::Machine;

// A timer of a state that, once due, gives its machine an event; it goes
// with the state, so it never fires after the state has been left.
template <class Machine, class Event>
std::unique_ptr<IOneShotTimer> StartTimer(Machine& machine, unsigned ms) {
  // The event can leave the state and destroy this very timer, so nothing captured may be used
  // after process_event.
  return machine.host.ComposingTimers().StartOneShot(ms, [&machine] {
    try {
      machine.process_event(Event());
    }
    MDL_CATCH_ALL
  });
}

// Entry reports that typing has stopped, also right after Initiate. A finished message has no
// reaction here and is ignored by the machine.
struct IncomingIdle : sc::state<IncomingIdle, IncomingMachine> {
  using reactions = mpl::list<sc::custom_reaction<EvIncomingIdleEntry>, sc::transition<EvComposing, IncomingActive>,
                              sc::custom_reaction<EvComposingStopped>>;
  explicit IncomingIdle(my_context ctx) : my_base(ctx) {
    BLOG_TRACE(brisol::log_channel::sipmanager) << L"IncomingIdle: entered";
    post_event(EvIncomingIdleEntry());
  }
  ~IncomingIdle() { BLOG_TRACE(brisol::log_channel::sipmanager) << L"IncomingIdle: left"; }
  sc::result react(const EvIncomingIdleEntry&) {
    outermost_context().host.OnPeerComposingStopped();
    return discard_event();
  }
  sc::result react(const EvComposingStopped&) { return discard_event(); }
};

// Further typing events only restart the timer and do not notify the host again. With R for the
// refresh interval, notices at 0 and 0.6 R and then silence give one OnPeerComposing at 0 and one
// OnPeerComposingStopped at 1.6 R.
struct IncomingActive : sc::state<IncomingActive, IncomingMachine> {
  using reactions =
      mpl::list<sc::custom_reaction<EvIncomingActiveEntry>, sc::custom_reaction<EvComposing>,
                sc::transition<EvComposingStopped, IncomingIdle>, sc::transition<EvMessageCompleted, IncomingIdle>>;
  explicit IncomingActive(my_context ctx) : my_base(ctx) {
    BLOG_TRACE(brisol::log_channel::sipmanager) << L"IncomingActive: entered";
    post_event(EvIncomingActiveEntry());
  }
  ~IncomingActive() { BLOG_TRACE(brisol::log_channel::sipmanager) << L"IncomingActive: left"; }
  sc::result react(const EvIncomingActiveEntry&) {
    outermost_context().host.OnPeerComposing();
    Restart();
    return discard_event();
  }
  sc::result react(const EvComposing&) {
    Restart();
    return discard_event();
  }
  void Restart() {
    // Assigning the new timer destroys the old one, so one deadline counts at a time.
    refreshTimer = StartTimer<IncomingMachine, EvComposingStopped>(outermost_context(), kComposingRefreshMs);
  }
  std::unique_ptr<IOneShotTimer> refreshTimer;
};

// Entry sends nothing: the idle notice comes from OutgoingActive, so starting the machine or
// finishing a text causes no extra MESSAGE.
struct OutgoingIdle : sc::state<OutgoingIdle, OutgoingMachine> {
  using reactions = mpl::list<sc::custom_reaction<EvOutgoingIdleEntry>, sc::transition<EvComposing, OutgoingActive>,
                              sc::custom_reaction<EvComposingStopped>>;
  explicit OutgoingIdle(my_context ctx) : my_base(ctx) {
    BLOG_TRACE(brisol::log_channel::sipmanager) << L"OutgoingIdle: entered";
    post_event(EvOutgoingIdleEntry());
  }
  ~OutgoingIdle() { BLOG_TRACE(brisol::log_channel::sipmanager) << L"OutgoingIdle: left"; }
  sc::result react(const EvOutgoingIdleEntry&) { return discard_event(); }
  sc::result react(const EvComposingStopped&) { return discard_event(); }
};

// Two timers run side by side: refreshTimer repeats the active notice at a fixed interval, and
// idleTimer ends the state when no typing event comes for kComposingIdleMs. EvMessageCompleted
// leaves without a notice, as the text itself ends typing at the peer.
struct OutgoingActive : sc::state<OutgoingActive, OutgoingMachine> {
  using reactions = mpl::list<sc::custom_reaction<EvOutgoingActiveEntry>, sc::custom_reaction<EvComposing>,
                              sc::custom_reaction<EvComposingStopped>, sc::transition<EvMessageCompleted, OutgoingIdle>>;
  explicit OutgoingActive(my_context ctx) : my_base(ctx) {
    BLOG_TRACE(brisol::log_channel::sipmanager) << L"OutgoingActive: entered";
    post_event(EvOutgoingActiveEntry());
  }
  ~OutgoingActive() { BLOG_TRACE(brisol::log_channel::sipmanager) << L"OutgoingActive: left"; }
  sc::result react(const EvOutgoingActiveEntry&) {
    Refresh();
    idleTimer = StartTimer<OutgoingMachine, EvComposingStopped>(outermost_context(), kComposingIdleMs);
    return discard_event();
  }
  sc::result react(const EvComposing&) {
    // Only the idle deadline moves; keystrokes send nothing themselves.
    idleTimer = StartTimer<OutgoingMachine, EvComposingStopped>(outermost_context(), kComposingIdleMs);
    return discard_event();
  }
  sc::result react(const EvComposingStopped&) {
    outermost_context().host.SendComposingIdle();
    // transit destroys this state object, so the notice goes first and no member may be touched
    // afterwards.
    return transit<OutgoingIdle>();
  }
  // Sends "active" now and again every refresh interval while the state lasts.
  void Refresh() {
    OutgoingMachine& machine = outermost_context();
    machine.host.SendComposingActive();
    // The handler may use `this` because the timer is a member and ends with the state.
    refreshTimer = machine.host.ComposingTimers().StartOneShot(kComposingRefreshMs, [this] {
      try {
        Refresh();
      }
      MDL_CATCH_ALL
    });
  }
  std::unique_ptr<IOneShotTimer> refreshTimer;
  std::unique_ptr<IOneShotTimer> idleTimer;
};

IsComposingIncomingFsm::IsComposingIncomingFsm(IIsComposingHost& host) : machine_(std::make_unique<Machine>(host)) {}
// Defined here because unique_ptr needs the complete Machine type to delete it; destroying the
// machine sends no notice.
IsComposingIncomingFsm::~IsComposingIncomingFsm() = default;
// The first state is entered here, so this must precede any event.
void IsComposingIncomingFsm::Initiate() { machine_->initiate(); }
void IsComposingIncomingFsm::Composing() { machine_->process_event(EvComposing()); }
void IsComposingIncomingFsm::ComposingStopped() { machine_->process_event(EvComposingStopped()); }
void IsComposingIncomingFsm::MessageCompleted() { machine_->process_event(EvMessageCompleted()); }

IsComposingOutgoingFsm::IsComposingOutgoingFsm(IIsComposingHost& host) : machine_(std::make_unique<Machine>(host)) {}
IsComposingOutgoingFsm::~IsComposingOutgoingFsm() = default;
void IsComposingOutgoingFsm::Initiate() { machine_->initiate(); }
void IsComposingOutgoingFsm::Composing() { machine_->process_event(EvComposing()); }
void IsComposingOutgoingFsm::ComposingStopped() { machine_->process_event(EvComposingStopped()); }
void IsComposingOutgoingFsm::MessageCompleted() { machine_->process_event(EvMessageCompleted()); }

}  // namespace mdl
