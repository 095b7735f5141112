#include "engine/call/music_on_hold_fsm.h"

#include <functional>
#include <vector>

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "resip/dum/server_subscription.h"
#include "resip/name_addr.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "sip_manager/session.h"
#include "sip_manager/session_factory.h"

namespace mdl::moh {

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

struct EvOnProvisional : sc::event<EvOnProvisional> {};
struct EvOnConnectedUac : sc::event<EvOnConnectedUac> {};
struct EvOnFinalFailure : sc::event<EvOnFinalFailure> {};
struct EvOnTerminated : sc::event<EvOnTerminated> {};
// The server did not answer the INVITE in time.
struct EvOnAnswerTimeout : sc::event<EvOnAnswerTimeout> {};
struct EvOnRemoteOffer : sc::event<EvOnRemoteOffer> {
  EvOnRemoteOffer(const resip::SipMessage& m, const resip::SdpContents& s) : message(m), sdp(s) {}
  resip::SipMessage message;
  resip::SdpContents sdp;
};
struct EvOnRemoteAnswer : sc::event<EvOnRemoteAnswer> {
  EvOnRemoteAnswer(const resip::SipMessage& m, const resip::SdpContents& s) : message(m), sdp(s) {}
  resip::SipMessage message;
  resip::SdpContents sdp;
};
struct EvOnOfferRequired : sc::event<EvOnOfferRequired> {
  explicit EvOnOfferRequired(const resip::SipMessage& m) : message(m) {}
  resip::SipMessage message;
};
struct EvOnOfferRejected : sc::event<EvOnOfferRejected> {
  explicit EvOnOfferRejected(const resip::SipMessage* m) : message(m) {}
  const resip::SipMessage* message;
};

struct Calling;
struct Proceeding;
struct Connected;
struct Terminated;

class MusicOnHoldFsm::Machine : public sc::state_machine<Machine, Calling> {
 public:
  explicit Machine(ITimerSource& timers) : timers_(timers) {}

  // Handles one event. What a reaction has to tell the call is told once the
  // machine is idle again, so the call may act on the leg from its slot.
  template <class Event>
  void Process(const Event& event) {
    process_event(event);
    for (auto emit = std::exchange(toEmit_, {}); auto& e : emit) e();
  }
  void Emit(std::function<void()> emission) { toEmit_.push_back(std::move(emission)); }

  void ScheduleTerminatedReport() {
    terminatedReport_ = timers_.StartOneShot(0, [this] {
      terminatedReport_.reset();
      onTerminated();
    });
  }
  void CancelTerminatedReport() { terminatedReport_.reset(); }

  // Runs from the INVITE until the server's answer or the leg's end.
  void StartAnswerGuard() {
    answerGuard_ = timers_.StartOneShot(kAnswerGuardMs, [this] {
      answerGuard_.reset();
      OnAnswerTimeout();
    });
  }
  void CancelAnswerGuard() { answerGuard_.reset(); }

  boost::shared_ptr<Session> session;
  // A session that reported its end stays alive with the leg: it may still
  // be emitting the report that ended it.
  boost::shared_ptr<Session> endedSession;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections;
  SdpSignal onRemoteOffer;
  SdpSignal onRemoteAnswer;
  MessageSignal onOfferRequired;
  TerminatedSignal onTerminated;
  RejectedSignal onOfferRejected;

 private:
  void OnAnswerTimeout() {
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"MusicOnHoldFsm: the music-on-hold server did not answer in " << kAnswerGuardMs
        << L" ms; cancelling its INVITE";
    // The leg is over from here on: the dialog's own end, whenever the
    // CANCEL brings it, finds the leg ended already.
    if (const boost::shared_ptr<Session> unanswered = session) {
      endedSession = std::move(session);
      try {
        unanswered->End();
      }
      MDL_CATCH_ALL
    }
    Process(EvOnAnswerTimeout());
  }

  ITimerSource& timers_;
  std::unique_ptr<IOneShotTimer> answerGuard_;
  std::unique_ptr<IOneShotTimer> terminatedReport_;
  std::vector<std::function<void()>> toEmit_;
};

using Machine = MusicOnHoldFsm::Machine;

namespace {

void EmitOffer(Machine& m, const EvOnRemoteOffer& e) {
  m.Emit([&m, message = e.message, sdp = e.sdp] { m.onRemoteOffer(message, sdp); });
}

}  // namespace

// Before the server has answered, its dialog may end without a failure (the
// stack's own CANCEL of an INVITE left ringing reports only the end), or
// not end at all in time: either way the leg is over.
struct Calling : sc::simple_state<Calling, Machine> {
  using reactions = mpl::list<sc::transition<EvOnConnectedUac, Connected>, sc::transition<EvOnFinalFailure, Terminated>,
                              sc::transition<EvOnTerminated, Terminated>, sc::transition<EvOnAnswerTimeout, Terminated>,
                              sc::transition<EvOnProvisional, Proceeding>, sc::custom_reaction<EvOnRemoteOffer>>;
  sc::result react(const EvOnRemoteOffer& e) {
    EmitOffer(outermost_context(), e);
    return discard_event();
  }
};

struct Proceeding : sc::simple_state<Proceeding, Machine> {
  using reactions = mpl::list<sc::transition<EvOnFinalFailure, Terminated>, sc::transition<EvOnConnectedUac, Connected>,
                              sc::transition<EvOnTerminated, Terminated>, sc::transition<EvOnAnswerTimeout, Terminated>,
                              sc::custom_reaction<EvOnRemoteOffer>>;
  sc::result react(const EvOnRemoteOffer& e) {
    EmitOffer(outermost_context(), e);
    return discard_event();
  }
};

struct Connected : sc::state<Connected, Machine> {
  explicit Connected(my_context ctx) : my_base(ctx) { outermost_context().CancelAnswerGuard(); }
  using reactions =
      mpl::list<sc::transition<EvOnTerminated, Terminated>, sc::custom_reaction<EvOnRemoteOffer>,
                sc::custom_reaction<EvOnRemoteAnswer>, sc::custom_reaction<EvOnOfferRequired>,
                sc::custom_reaction<EvOnOfferRejected>>;
  Machine& M() { return outermost_context(); }
  sc::result react(const EvOnRemoteOffer& e) {
    EmitOffer(M(), e);
    return discard_event();
  }
  sc::result react(const EvOnRemoteAnswer& e) {
    M().Emit([&m = M(), message = e.message, sdp = e.sdp] { m.onRemoteAnswer(message, sdp); });
    return discard_event();
  }
  sc::result react(const EvOnOfferRequired& e) {
    M().Emit([&m = M(), message = e.message] { m.onOfferRequired(message); });
    return discard_event();
  }
  sc::result react(const EvOnOfferRejected& e) {
    // The message lives while the session's callback runs, which is when the
    // emission happens.
    M().Emit([&m = M(), message = e.message] { m.onOfferRejected(message); });
    return discard_event();
  }
};

// The leg's end is reported on a later tick, never from inside the report
// that ended it, so a listener may delete the leg. Left only when the leg is
// deleted, which drops a report not yet made.
struct Terminated : sc::state<Terminated, Machine> {
  explicit Terminated(my_context ctx) : my_base(ctx) {
    outermost_context().CancelAnswerGuard();
    outermost_context().ScheduleTerminatedReport();
  }
  ~Terminated() { outermost_context().CancelTerminatedReport(); }
};

MusicOnHoldFsm::MusicOnHoldFsm(const std::shared_ptr<resip::UserProfile>& profile, ISessionFactory& factory,
                               const resip::NameAddr& target, ITimerSource& timers)
    : machine_(std::make_unique<Machine>(timers)) {
  Machine& m = *machine_;
  m.session = factory.CreateOutgoingSession(profile, target);
  if (!m.session) throw std::runtime_error("MusicOnHoldFsm: no session to the music-on-hold server");
  Session& s = *m.session;
  auto handle = [this](auto event) { machine_->Process(event); };
  m.connections.push_back(s.SigProvisional.Connect([handle](const resip::SipMessage&) { handle(EvOnProvisional()); }));
  m.connections.push_back(
      s.SigOutgoingConnected.Connect([handle](const resip::SipMessage&) { handle(EvOnConnectedUac()); }));
  m.connections.push_back(s.SigFailure.Connect([handle](const resip::SipMessage&) { handle(EvOnFinalFailure()); }));
  m.connections.push_back(
      s.SigTerminated.Connect([this, handle](resip::InviteSessionHandler::TerminatedReason, const resip::SipMessage*) {
        // A leg that gave its server up holds the session there already.
        if (machine_->session) machine_->endedSession = std::move(machine_->session);
        handle(EvOnTerminated());
      }));
  m.connections.push_back(s.SigOffer.Connect([handle](const resip::SipMessage& msg, const resip::SdpContents& sdp) {
    handle(EvOnRemoteOffer(msg, sdp));
  }));
  m.connections.push_back(s.SigAnswer.Connect(
      [handle](resip::InviteSessionHandle, const resip::SipMessage& msg, const resip::SdpContents& sdp) {
        handle(EvOnRemoteAnswer(msg, sdp));
      }));
  m.connections.push_back(
      s.SigOfferRequired.Connect([handle](const resip::SipMessage& msg) { handle(EvOnOfferRequired(msg)); }));
  m.connections.push_back(
      s.SigOfferRejected.Connect([handle](const resip::SipMessage* msg) { handle(EvOnOfferRejected(msg)); }));
  // The music server has nothing to transfer and no call to replace.
  m.connections.push_back(s.SigRefer.Connect([](resip::ServerSubscriptionHandle sub, const resip::SipMessage&) {
    if (sub.isValid()) sub->send(sub->reject(486));
  }));
  m.connections.push_back(
      s.SigReplaced.Connect([](boost::shared_ptr<Session> replacing, const resip::SipMessage&, bool) {
        if (replacing) replacing->Reject(481);
      }));
  s.InviteWithoutOffer();
  m.StartAnswerGuard();
  m.initiate();
}

MusicOnHoldFsm::~MusicOnHoldFsm() {
  Machine& m = *machine_;
  if (const boost::shared_ptr<Session> session = m.session) {
    try {
      session->End();
    }
    MDL_CATCH_ALL
  }
  m.terminate();
  m.session.reset();
  m.connections.clear();
}

// The commands act on the dialog straight away, outside the machine: a
// refusal of the dialog (an exchange of its own open) reaches the caller,
// who answers the other side with 491, and leaves the leg as it was.
Session* MusicOnHoldFsm::ConnectedSession() const {
  return machine_->state_downcast<const Connected*>() ? machine_->session.get() : nullptr;
}

void MusicOnHoldFsm::ProvideOffer(const resip::SdpContents& offer) {
  if (Session* s = ConnectedSession()) s->ProvideOffer(offer);
}
void MusicOnHoldFsm::ProvideAnswer(const resip::SdpContents& answer) {
  if (Session* s = ConnectedSession()) s->ProvideAnswer(answer);
}
void MusicOnHoldFsm::RequestOffer() {
  if (Session* s = ConnectedSession()) s->RequestOffer();
}
void MusicOnHoldFsm::RejectOffer(int code) {
  if (Session* s = ConnectedSession()) s->Reject(code);
}

resip::SdpContents MusicOnHoldFsm::GetLocalSdp() const {
  return machine_->session ? machine_->session->GetLocalSdp() : resip::SdpContents();
}

bool MusicOnHoldFsm::HasCallId(const std::wstring& callId) const {
  const Session* s = machine_->session.get();
  if (!s) return false;
  return callId == brisol::Widen(std::string(s->GetDialogSetId().getCallId().view())) ||
         callId == brisol::Widen(s->GetCtiCallId());
}

std::string MusicOnHoldFsm::GetStateName() const {
  const Machine& m = *machine_;
  if (m.state_downcast<const Connected*>()) return "Connected";
  if (m.state_downcast<const Proceeding*>()) return "Proceeding";
  if (m.state_downcast<const Terminated*>()) return "Terminated";
  return "Calling";
}

MusicOnHoldFsm::SdpSignal::Connection MusicOnHoldFsm::ConnectOnRemoteOffer(const SdpSignal::Slot& slot) {
  return machine_->onRemoteOffer.Connect(slot);
}
MusicOnHoldFsm::SdpSignal::Connection MusicOnHoldFsm::ConnectOnRemoteAnswer(const SdpSignal::Slot& slot) {
  return machine_->onRemoteAnswer.Connect(slot);
}
MusicOnHoldFsm::MessageSignal::Connection MusicOnHoldFsm::ConnectOnOfferRequired(const MessageSignal::Slot& slot) {
  return machine_->onOfferRequired.Connect(slot);
}
MusicOnHoldFsm::TerminatedSignal::Connection MusicOnHoldFsm::ConnectOnTerminated(const TerminatedSignal::Slot& slot) {
  return machine_->onTerminated.Connect(slot);
}
MusicOnHoldFsm::RejectedSignal::Connection MusicOnHoldFsm::ConnectOnOfferRejected(const RejectedSignal::Slot& slot) {
  return machine_->onOfferRejected.Connect(slot);
}

}  // namespace mdl::moh
