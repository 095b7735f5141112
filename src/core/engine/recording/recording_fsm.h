/*
 * Declares the events and states that take one recording call from Initial through Calling,
 * possibly Proceeding, and Connected to Terminated. A hangup goes by way of Disconnecting; a
 * failed placing, a refusal or the end of a connected dialog goes straight to Terminated. An event
 * that the active state does not list is discarded, which makes repeated or late requests and
 * reports harmless to the state. States reach the leg through outermost_context().Channel().
 */
#pragma once
// The recording leg's machine; private to the component (statechart headers
// stay out of the leg's header).

#include <memory>

#include <boost/mpl/list.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/timer_source.h"
#include "resip/sdp_contents.h"

namespace resip {
class InviteSession;
}

namespace mdl {

class RecordingChannel;
class Session;

namespace rec {

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

struct EvInit : sc::event<EvInit> {};
struct EvHangupCalled : sc::event<EvHangupCalled> {};
struct EvOnProvisional : sc::event<EvOnProvisional> {};
// Holds its own copy of the SDP but only a raw session pointer, null when the handle was invalid.
// The pointer is meant for use while the signal is still being handled.
struct EvOnRemoteAnswer : sc::event<EvOnRemoteAnswer> {
  EvOnRemoteAnswer(const resip::SdpContents& s, resip::InviteSession* on) : sdp(s), session(on) {}
  resip::SdpContents sdp;
  resip::InviteSession* session;
};
struct EvOnConnectedUac : sc::event<EvOnConnectedUac> {};
struct EvOnFinalFailure : sc::event<EvOnFinalFailure> {};
struct EvOnTerminated : sc::event<EvOnTerminated> {};
struct EvOnRemoteOffer : sc::event<EvOnRemoteOffer> {
  explicit EvOnRemoteOffer(const resip::SdpContents& s) : sdp(s) {}
  resip::SdpContents sdp;
};
// Entry events let a state act right after it is entered: a constructor cannot transit, but the
// reaction to an event it posts can.
struct EvInitialEntry : sc::event<EvInitialEntry> {};
struct EvCallingEntry : sc::event<EvCallingEntry> {};
struct EvProceedingEntry : sc::event<EvProceedingEntry> {};
struct EvConnectedEntry : sc::event<EvConnectedEntry> {};
struct EvDisconnectingEntry : sc::event<EvDisconnectingEntry> {};
struct EvTerminatedEntry : sc::event<EvTerminatedEntry> {};

struct Initial;

class RecordingFsm : public sc::state_machine<RecordingFsm, Initial> {
 public:
  explicit RecordingFsm(RecordingChannel* channel);
  ~RecordingFsm();

  void Start();
  void Hangup();
  void ConnectSession(const boost::shared_ptr<Session>& session);

  RecordingChannel& Channel() const { return *channel_; }
  void DisconnectTerminated() { terminatedConnection_.disconnect(); }

 private:
  // Exceptions out of a reaction are the leg's own faults: logged, and the
  // event is dropped rather than thrown into the session's report.
  template <class Event>
  void Handle(const Event& event);

  // Empty until ConnectSession() fills them; disconnecting an empty connection does nothing, so a
  // leg that never got a session can be destroyed the same way.
  boost::signals2::scoped_connection provisionalConnection_, answerConnection_, connectedConnection_,
      terminatedConnection_, failureConnection_, offerConnection_, offerRequiredConnection_, referConnection_,
      replacedConnection_;
  // Not owned: the leg owns the machine and destroys it first in its own destructor.
  RecordingChannel* channel_;
};

struct Calling;
struct Proceeding;
struct Connected;
struct Disconnecting;
struct Terminated;

// EvHangupCalled is not listed, so a hangup before Start() is dropped. Later states do not list
// EvInit, so a second Start() does nothing.
struct Initial : sc::state<Initial, RecordingFsm> {
  using reactions = mpl::list<sc::custom_reaction<EvInit>, sc::custom_reaction<EvInitialEntry>>;
  explicit Initial(my_context ctx);
  ~Initial();
  sc::result react(const EvInit&);
  sc::result react(const EvInitialEntry&) { return discard_event(); }
};

// Connected can follow directly when the server accepts without a provisional report.
struct Calling : sc::state<Calling, RecordingFsm> {
  using reactions =
      mpl::list<sc::transition<EvOnConnectedUac, Connected>, sc::transition<EvOnFinalFailure, Terminated>,
                sc::transition<EvOnProvisional, Proceeding>, sc::transition<EvHangupCalled, Disconnecting>,
                sc::custom_reaction<EvOnRemoteAnswer>, sc::custom_reaction<EvCallingEntry>>;
  explicit Calling(my_context ctx);
  ~Calling();
  sc::result react(const EvOnRemoteAnswer& e);
  sc::result react(const EvCallingEntry&) { return discard_event(); }
};

// EvOnProvisional is not listed, so a second provisional report changes nothing.
struct Proceeding : sc::state<Proceeding, RecordingFsm> {
  using reactions =
      mpl::list<sc::transition<EvOnFinalFailure, Terminated>, sc::transition<EvOnConnectedUac, Connected>,
                sc::transition<EvHangupCalled, Disconnecting>, sc::custom_reaction<EvOnRemoteAnswer>,
                sc::custom_reaction<EvProceedingEntry>>;
  explicit Proceeding(my_context ctx);
  ~Proceeding();
  sc::result react(const EvOnRemoteAnswer& e);
  sc::result react(const EvProceedingEntry&) { return discard_event(); }
};

// Answers are not handled here: an answer reaches the media only when it is reported before the
// connected signal. Remote offers are handled in this state alone.
struct Connected : sc::state<Connected, RecordingFsm> {
  using reactions = mpl::list<sc::transition<EvHangupCalled, Disconnecting>, sc::transition<EvOnTerminated, Terminated>,
                              sc::custom_reaction<EvOnRemoteOffer>, sc::custom_reaction<EvConnectedEntry>>;
  explicit Connected(my_context ctx);
  ~Connected();
  sc::result react(const EvOnRemoteOffer& e);
  sc::result react(const EvConnectedEntry&);
};

// Left through its own entry event, so it waits for no report from the session.
struct Disconnecting : sc::state<Disconnecting, RecordingFsm> {
  using reactions = mpl::list<sc::custom_reaction<EvDisconnectingEntry>>;
  explicit Disconnecting(my_context ctx);
  ~Disconnecting();
  sc::result react(const EvDisconnectingEntry&);
};

// The final state: a finished leg cannot be started again.
struct Terminated : sc::state<Terminated, RecordingFsm> {
  using reactions = mpl::list<sc::custom_reaction<EvTerminatedEntry>>;
  explicit Terminated(my_context ctx);
  ~Terminated();
  sc::result react(const EvTerminatedEntry&);
  std::unique_ptr<IOneShotTimer> notifier_;
};

}  // namespace rec
}  // namespace mdl
