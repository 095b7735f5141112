/*
 * Turns the leg's requests and the session's signals into events and runs the recording call from
 * its placing to its finished report. ConnectSession() subscribes once the leg has an invited
 * session, and the signals that can move the state go through Handle(). Each state's constructor
 * posts an entry event; Connected, Disconnecting and Terminated do their work in the reaction to
 * it. The media belongs to the leg and can go at any time, so reactions fetch it anew and skip a
 * null one.
 */
#include "engine/recording/recording_fsm.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/icall_media.h"
#include "engine/recording/recording_channel.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/server_subscription.h"
#include "resip/sip_message.h"
#include "sip_manager/session.h"

namespace mdl::rec {

namespace {

void Trace(const wchar_t* text) { BLOG_TRACE(brisol::log_channel::localcallchannel) << text; }

}  // namespace

RecordingFsm::RecordingFsm(RecordingChannel* channel) : channel_(channel) { initiate(); }

// EndSession() comes first, while the states and connections still exist, and its exception must
// not leave the destructor. terminate() then exits the active state, which in Terminated drops a
// finished report still pending.
RecordingFsm::~RecordingFsm() {
  try {
    channel_->EndSession();
  }
  MDL_CATCH_ALL
  terminate();
  replacedConnection_.disconnect();
  referConnection_.disconnect();
  offerRequiredConnection_.disconnect();
  offerConnection_.disconnect();
  failureConnection_.disconnect();
  terminatedConnection_.disconnect();
  connectedConnection_.disconnect();
  answerConnection_.disconnect();
  provisionalConnection_.disconnect();
}

// process_event() also runs the events that states post, so one call can pass through several
// states: EvHangupCalled in Connected leads to Disconnecting, whose entry event leads on to
// Terminated before Hangup() returns.
template <class Event>
void RecordingFsm::Handle(const Event& event) {
  try {
    process_event(event);
  }
  MDL_CATCH_ALL
}

void RecordingFsm::Start() { Handle(EvInit()); }
void RecordingFsm::Hangup() { Handle(EvHangupCalled()); }

// The slots that capture `this` must not outlive the machine, so their connections are kept in its
// scoped members.
void RecordingFsm::ConnectSession(const boost::shared_ptr<Session>& session) {
  Session& s = *session;
  provisionalConnection_ =
      s.SigProvisional.Connect([this](const resip::SipMessage&) { Handle(EvOnProvisional()); })->release();
  answerConnection_ =
      s.SigAnswer
          .Connect([this](resip::InviteSessionHandle h, const resip::SipMessage&, const resip::SdpContents& sdp) {
            // A handle that is no longer valid becomes a null session, which PlayAnswer() skips.
            Handle(EvOnRemoteAnswer(sdp, h.isValid() ? h.get() : nullptr));
          })
          ->release();
  connectedConnection_ =
      s.SigOutgoingConnected.Connect([this](const resip::SipMessage&) { Handle(EvOnConnectedUac()); })->release();
  terminatedConnection_ =
      s.SigTerminated
          .Connect([this](Session::TerminatedReason, const resip::SipMessage*) {
            // The dialog has already ended, so the media is released without End(), whatever the
            // state. Only Connected reacts to the event that follows; other states discard it.
            channel_->DropSdpChannel();
            Handle(EvOnTerminated());
          })
          ->release();
  failureConnection_ =
      s.SigFailure.Connect([this](const resip::SipMessage&) { Handle(EvOnFinalFailure()); })->release();
  offerConnection_ =
      s.SigOffer
          .Connect([this](const resip::SipMessage&, const resip::SdpContents& sdp) { Handle(EvOnRemoteOffer(sdp)); })
          ->release();
  offerRequiredConnection_ = s.SigOfferRequired
                                 .Connect([this](const resip::SipMessage&) {
                                   // This slot bypasses Handle(), so it needs its own catch. It
                                   // serves any state in which the leg has media.
                                   try {
                                     if (ICallMedia* media = channel_->GetSdpChannel()) media->ProvideLocalOffer();
                                   }
                                   MDL_CATCH_ALL
                                 })
                                 ->release();
  // The server records one call: it has nothing to transfer and no dialog
  // of ours to take over.
  replacedConnection_ =
      s.SigReplaced
          .Connect([](boost::shared_ptr<Session> replacing, const resip::SipMessage&, bool) {
            if (replacing) replacing->Reject(603);
          })
          ->release();
  referConnection_ = s.SigRefer
                         .Connect([](resip::ServerSubscriptionHandle sub, const resip::SipMessage&) {
                           if (sub.isValid()) sub->send(sub->reject(486));
                         })
                         ->release();
}

Initial::Initial(my_context ctx) : my_base(ctx) {
  Trace(L"RecordingFsm::Initial::OnEntry");
  post_event(EvInitialEntry());
}
Initial::~Initial() { Trace(L"RecordingFsm::Initial::OnExit"); }

sc::result Initial::react(const EvInit&) {
  // A leg that cannot place its call has ended: it reports so, as any leg
  // does, instead of calling for ever.
  try {
    outermost_context().Channel().CreateSession();
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::localcallchannel)
        << L"RecordingFsm::Initial: the recording call could not be placed: " << brisol::Widen(e.what());
    return transit<Terminated>();
  }
  // CreateSession() can also fail without throwing, when Invite() returns false or leaves no
  // session; the null media shows it.
  if (!outermost_context().Channel().GetSdpChannel()) return transit<Terminated>();
  return transit<Calling>();
}

Calling::Calling(my_context ctx) : my_base(ctx) {
  Trace(L"RecordingFsm::Calling::OnEntry");
  post_event(EvCallingEntry());
}
Calling::~Calling() { Trace(L"RecordingFsm::Calling::OnExit"); }

namespace {

// An answer starts the media; the state moves only with the connected report.
void PlayAnswer(RecordingFsm& fsm, const EvOnRemoteAnswer& e) {
  if (ICallMedia* media = fsm.Channel().GetSdpChannel(); media && e.session) media->ExecuteInviteSessionSdps(*e.session);
}

}  // namespace

sc::result Calling::react(const EvOnRemoteAnswer& e) {
  PlayAnswer(outermost_context(), e);
  return discard_event();
}

Proceeding::Proceeding(my_context ctx) : my_base(ctx) {
  Trace(L"RecordingFsm::Proceeding::OnEntry");
  post_event(EvProceedingEntry());
}
Proceeding::~Proceeding() { Trace(L"RecordingFsm::Proceeding::OnExit"); }

sc::result Proceeding::react(const EvOnRemoteAnswer& e) {
  PlayAnswer(outermost_context(), e);
  return discard_event();
}

Connected::Connected(my_context ctx) : my_base(ctx) {
  Trace(L"RecordingFsm::Connected::Active::OnEntry");
  post_event(EvConnectedEntry());
}
Connected::~Connected() { Trace(L"RecordingFsm::Connected::Active::OnExit"); }

sc::result Connected::react(const EvOnRemoteOffer& e) {
  if (ICallMedia* media = outermost_context().Channel().GetSdpChannel()) media->OnRemoteOffer(e.sdp);
  return discard_event();
}

// Reported from the posted event and not from the constructor, so listeners run once the state is
// fully entered.
sc::result Connected::react(const EvConnectedEntry&) {
  outermost_context().Channel().EmitConnected();
  return discard_event();
}

Disconnecting::Disconnecting(my_context ctx) : my_base(ctx) {
  Trace(L"RecordingFsm::DisconnectingOutgoing::OnEntry");
  post_event(EvDisconnectingEntry());
}
Disconnecting::~Disconnecting() { Trace(L"RecordingFsm::DisconnectingOutgoing::OnExit"); }

// The terminated slot is cut before EndSession(), or a report raised by End() itself would reach
// the machine in the middle of this reaction. The catch lets a failing End() still lead to
// Terminated, and so to the finished report.
sc::result Disconnecting::react(const EvDisconnectingEntry&) {
  RecordingFsm& fsm = outermost_context();
  // Our own end of the dialog: its later report no longer concerns us.
  fsm.DisconnectTerminated();
  try {
    fsm.Channel().EndSession();
  }
  MDL_CATCH_ALL
  return transit<Terminated>();
}

Terminated::Terminated(my_context ctx) : my_base(ctx) {
  Trace(L"RecordingFsm::Terminated::OnEntry");
  post_event(EvTerminatedEntry());
}
// No transition leaves Terminated, so this runs when the machine itself ends. Dropping the timer
// keeps its callback from reaching a deleted leg.
Terminated::~Terminated() {
  notifier_.reset();
  Trace(L"RecordingFsm::Terminated::OnExit");
}

// The state holds the timer, and the leg owns the machine that holds the state, so the callback
// can use a plain reference to the leg.
sc::result Terminated::react(const EvTerminatedEntry&) {
  RecordingChannel& channel = outermost_context().Channel();
  // On a later tick: a listener may delete the leg from its slot.
  notifier_ = channel.Timers().StartOneShot(0, [&channel] { channel.EmitFinished(); });
  return discard_event();
}

}  // namespace mdl::rec
