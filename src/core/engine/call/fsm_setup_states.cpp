// Reactions of the states of a call being set up or torn down.
#include "engine/call/fsm_states.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/ialert_handler.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "resip/base_exception.h"
#include "resip/dum/invite_session.h"

namespace mdl {

#define MDL_CALL_LOG(level) level(brisol::log_channel::localcallchannel, Channel().GetCallIdText()) << Channel().LogPrefix()

namespace {

constexpr unsigned kLocalAlertDelayMs = 1000;

// The text of a call the far end ended: its request's first Q.850 Reason
// with a cause decides; other protocols and values without a cause are
// skipped. The peer's cause is shown by its digits only.
std::wstring DisconnectedText(const resip::SipMessage* request) {
  const std::wstring plain = L"Disconnected";
  if (!request) return plain;
  try {
    if (!request->exists(resip::h_Reasons)) return plain;
    for (const resip::Token& reason : request->header(resip::h_Reasons)) {
      if (!reason.value().isEqualNoCase(resip::Data("Q.850"))) continue;
      static const resip::ExtensionParameter cause("cause");
      if (!reason.exists(cause)) continue;
      std::wstring digits;
      for (const char c : reason.param(cause).view()) {
        if (c >= '0' && c <= '9') digits.push_back(static_cast<wchar_t>(c));
      }
      if (digits.empty()) continue;
      if (digits == L"16") return plain;
      if (digits == L"17") return L"Busy";
      if (digits == L"21") return L"Declined";
      if (digits == L"18") return L"User unavailable";
      return L"Q.850 Cause=" + digits;
    }
  } catch (const resip::BaseException&) {
    // An unreadable Reason says nothing more than that the call ended.
  }
  return plain;
}

}  // namespace

sc::result Initial::react(const EvHangupCalled&) {
  Channel().StartAsyncDelayedRemovalTimer(1);
  return discard_event();
}

sc::result Initial::react(const EvInitOutgoing&) {
  Channel().DoInitOutgoing();
  return transit<Calling>();
}

sc::result Initial::react(const EvAnswerClicked&) {
  // Answering places an outgoing call; an incoming one is answered from
  // Ringing only, never by calling the caller back.
  if (Channel().IsIncoming()) return discard_event();
  Channel().DoInitOutgoing();
  return transit<Calling>();
}

// The offer of an incoming call (or of the call that replaces ours): rung
// when it can be served, else refused with 488 and ended as ours.
template <class State>
sc::result CheckRemoteOffer(State& state, const EvOnRemoteOffer& e) {
  ICallMedia& media = state.Channel().Media();
  media.SetRemoteOffer(e.sdp);
  if (media.IsMediaPossible()) return state.template transit<Ringing>();
  media.Reject(488);
  return state.template transit<DisconnectingOutgoing>();
}

sc::result Initial::react(const EvOnRemoteOffer& e) { return CheckRemoteOffer(*this, e); }

sc::result Initial::react(const EvInitialEntry&) {
  Channel().DoInitialEntry();
  return discard_event();
}

sc::result ReplacedInitial::react(const EvReplacedInitialEntry&) {
  Channel().SwapToReplacingSession();
  return discard_event();
}

sc::result ReplacedInitial::react(const EvOnRemoteOffer& e) { return CheckRemoteOffer(*this, e); }

sc::result ReplacedInitial::react(const EvHangupCalled&) {
  Channel().StartAsyncDelayedRemovalTimer(1);
  return discard_event();
}

sc::result ReplacedInitial::react(const EvHeadsetTerminateCall&) {
  Channel().StartAsyncDelayedRemovalTimer(1);
  return discard_event();
}

InCall::~InCall() { Channel().StopDurationTimer(); }

sc::result InCall::react(const EvOnReplaced&) {
  Channel().RefuseReplacement();
  return discard_event();
}

// A call placed for a REFER that fails goes back to the referring call.
template <class State>
sc::result OnCallFailed(State& state) {
  LocalCallChannel& channel = state.Channel();
  if (!channel.HasReferredSession()) return state.template transit<Failed>();
  channel.RestoreReferredSession();
  return state.template transit<Connected>();
}

sc::result Calling::react(const EvOnFinalFailure&) { return OnCallFailed(*this); }
sc::result Proceeding::react(const EvOnFinalFailure&) { return OnCallFailed(*this); }
sc::result WaitForSdpAnswer::react(const EvOnRefer&) { return TakeRefer(*this); }

sc::result Calling::react(const EvOnRemoteAnswer& e) {
  // The referred party answered: the referring call is not gone back to.
  Channel().DropReferredSession();
  if (e.session && Channel().Media().ExecuteInviteSessionSdps(*e.session)) return discard_event();
  Channel().EmitIncompatibleMedia(L"Call failed because of incompatible media");
  return transit<DisconnectingOutgoing>();
}

sc::result Calling::react(const EvCallingEntry&) {
  Channel().DoCallingEntry();
  return discard_event();
}

// --- Proceeding ---

Proceeding::Proceeding(my_context ctx) : CallState(ctx), text_(L"Calling") {}

Proceeding::~Proceeding() {
  alertDelay_.reset();
  try {
    if (localAlertPlaying_) Channel().Media().StopPlayingFile();
  }
  MDL_CATCH_ALL
  rtpPacket_.reset();
  text_.clear();
}

sc::result Proceeding::react(const EvProceedingEntry&) { return discard_event(); }

sc::result Proceeding::react(const EvOnAlerting&) {
  // A second 180 starts the wait again.
  if (!mediaSeen_) {
    alertDelay_ = Channel().Timers().StartOneShot(kLocalAlertDelayMs, [this] { OnLocalAlertDelayElapsed(); });
  }
  text_ = L"Calling";
  Channel().SetStatus(mediaSeen_ ? ILocalCallChannel::StateEarlyMedia : ILocalCallChannel::StateCalling);
  return discard_event();
}

void Proceeding::OnLocalAlertDelayElapsed() {
  if (mediaSeen_) return;
  try {
    IAlertHandler* alert = Channel().AlertHandler();
    const std::wstring path = alert ? alert->GetLocalAlertSoundPath() : std::wstring();
    if (!localAlertPlaying_ && !path.empty()) {
      Channel().Media().PlayFileLocally(path);
      localAlertPlaying_ = true;
    }
  } catch (const RidiZoziveviz& e) {
    MDL_CALL_LOG(BLOG_ERROR_UC) << L"LocalCallChannelFsm::Proceeding::EvOnAlerting, Caught RidiZoziveviz: "
                                << brisol::Utf8ToWide(e.Message()) << L", " << e.Code();
  }
}

void Proceeding::WatchFirstRtpPacket() {
  rtpPacket_ = Channel().Media().ConnectOnRTPPacket([this] { OnRTPPacket(); });
}

void Proceeding::OnRTPPacket() {
  MDL_CALL_LOG(BLOG_TRACE_UC) << L"LocalCallChannelFsm::Proceeding:: OnRTPPacket";
  alertDelay_.reset();
  if (!mediaSeen_) {
    mediaSeen_ = true;
    Channel().SetStatus(ILocalCallChannel::StateEarlyMedia);
  }
  if (localAlertPlaying_) {
    localAlertPlaying_ = false;
    Channel().Media().StopPlayingFile();
  }
  // Only the first packet counts.
  rtpPacket_.reset();
}

sc::result Proceeding::react(const EvOnEarlyMedia& e) {
  MDL_CALL_LOG(BLOG_INFO_UC) << L"LocalCallChannelFsm::Proceeding::EvOnEarlyMedia";
  ICallMedia& media = Channel().Media();
  Channel().SetStateMute(true);
  WatchFirstRtpPacket();
  if (e.handle.isValid()) media.ExecuteEarlyMediaSdps(*e.handle);
  return discard_event();
}

sc::result Proceeding::react(const EvOnEarlyMediaUpdate& e) {
  MDL_CALL_LOG(BLOG_INFO_UC) << L"LocalCallChannelFsm::Proceeding::EvOnEarlyMediaUpdate";
  ICallMedia& media = Channel().Media();
  Channel().SetStateMute(false);
  rtpPacket_.reset();
  if (!e.handle.isValid() || !media.ExecuteEarlyMediaUpdateSdps(*e.handle)) {
    MDL_CALL_LOG(BLOG_TRACE_UC) << L"Early media update is not called.";
  }
  return discard_event();
}

sc::result Proceeding::react(const EvOnRemoteAnswer& e) {
  MDL_CALL_LOG(BLOG_INFO_UC) << L"LocalCallChannelFsm::Proceeding:: EvOnRemoteAnswer";
  ICallMedia& media = Channel().Media();
  // An answer in a provisional response is early media: the microphone
  // stays off until the call is answered.
  if (e.session && e.session->isEarly()) {
    WatchFirstRtpPacket();
    Channel().SetStateMute(true);
  } else {
    Channel().SetStateMute(false);
    rtpPacket_.reset();
  }
  if (e.session && media.ExecuteInviteSessionSdps(*e.session)) return discard_event();
  Channel().EmitIncompatibleMedia(L"Call failed. Reason: Incompatible media or encryption");
  return transit<DisconnectingOutgoing>();
}

// --- Ringing ---

Ringing::~Ringing() {
  try {
    if (IAlertHandler* alert = Channel().AlertHandler()) alert->StopSound();
  }
  MDL_CATCH_ALL
  autoAnswer_.reset();
}

sc::result Ringing::DoAnswerClick() {
  const int others = Channel().Manager().GetNonHoldedCallsCount() - 1;
  MDL_CALL_LOG(BLOG_TRACE_UC) << L"LocalCallChannelFsm::Ringing:DoAnswerClick: Number of active calls: " << others;
  if (others > 0) return transit<IncomingHoldingOthers>();
  // With an offer in the INVITE the call is answered; without one our offer
  // went in the 200 and the ACK brings the answer.
  if (Channel().Media().Answer()) return transit<Connected>();
  return transit<WaitForSdpAnswer>();
}

sc::result Ringing::react(const EvAnswerClicked&) { return DoAnswerClick(); }

sc::result Ringing::react(const EvHeadsetAcceptCall&) { return DoAnswerClick(); }

sc::result Ringing::react(const EvSilenceRingerClicked&) {
  if (IAlertHandler* alert = Channel().AlertHandler()) alert->StopSound();
  return discard_event();
}

sc::result Ringing::react(const EvUnsilenceRingerClicked&) {
  Channel().StartRinging();
  return discard_event();
}

sc::result Ringing::react(const EvRingingEntry&) {
  const int delay = Channel().AutoAnswerDelay();
  MDL_CALL_LOG(BLOG_TRACE_UC) << L"LocalCallChannelFsm::Ringing: autoanswer delay is " << delay;
  if (Channel().TakeReplacement()) {
    // This call goes on a conversation the user already has: answered at
    // once, without ringing.
    autoAnswer_ = Channel().Timers().StartOneShot(0, [this] { OnAutoAnswerTimer(); });
    return discard_event();
  }
  if (delay < 0) {
    Channel().StartRinging();
  } else if (IAlertHandler* alert = Channel().AlertHandler()) {
    // Never answered in silence: the user hears that the microphone opens,
    // whatever the delay.
    alert->PlayAutoAnswerSound();
  }
  Channel().Media().Provisional(180);
  Channel().SetStatus(ILocalCallChannel::StateRinging);
  if (delay < 0) return discard_event();
  autoAnswer_ = Channel().Timers().StartOneShot(static_cast<unsigned>(delay), [this] { OnAutoAnswerTimer(); });
  return discard_event();
}

void Ringing::OnAutoAnswerTimer() {
  LocalCallChannel& channel = Channel();
  if (channel.Manager().GetNonHoldedCallsCount() == 1) {
    // Leaves this state: nothing of it may be touched after.
    channel.AnswerClickWithText(std::wstring());
    return;
  }
  // Another call is up: this one rings, audibly, for the user to decide.
  channel.Media().Provisional(180);
  channel.SetStatus(ILocalCallChannel::StateRinging);
  channel.StartRinging();
}

// --- the other incoming states ---

sc::result IncomingHoldingOthers::react(const EvIncomingHoldingOthersEntry&) {
  Channel().SetStatus(ILocalCallChannel::StateRinging);
  Channel().HoldOtherCalls();
  return discard_event();
}

sc::result IncomingHoldingOthers::react(const EvHoldOtherSuccess&) {
  if (Channel().Media().Answer()) return transit<Connected>();
  return transit<WaitForSdpAnswer>();
}

sc::result WaitForSdpAnswer::react(const EvOnRemoteAnswer& e) {
  MDL_CALL_LOG(BLOG_INFO_UC) << L"LocalCallChannelFsm::WaitForSdpAnswer::EvOnRemoteAnswer";
  ICallMedia& media = Channel().Media();
  if (!media.IsMediaPossible(e.sdp)) return transit<DisconnectingOutgoing>();
  if (e.session) media.ExecuteInviteSessionSdps(*e.session);
  return discard_event();
}

sc::result Rejecting::react(const EvRejectingEntry&) {
  Channel().DoRejectingEntry();
  return discard_event();
}

// --- the ends ---

Failed::~Failed() { Channel().DoFailedExit(); }

sc::result Failed::react(const EvHangupCalled&) {
  Channel().StartAsyncDelayedRemovalTimer(1);
  return discard_event();
}

sc::result Failed::react(const EvHeadsetTerminateCall&) {
  Channel().StartAsyncDelayedRemovalTimer(1);
  return discard_event();
}

sc::result Failed::react(const EvFailedEntry&) {
  Channel().DoFailedEntry();
  return discard_event();
}

DisconnectingIncoming::DisconnectingIncoming(my_context ctx)
    : CallState(ctx), text_(DisconnectedText(Channel().TerminatingRequest())) {}

sc::result DisconnectingIncoming::react(const EvDisconnectingIncomingEntry&) {
  Channel().DoDisconnectingIncomingEntry();
  if (Channel().WasConnected()) {
    if (IAlertHandler* alert = Channel().AlertHandler()) alert->PlayHangupSound();
  }
  Channel().SetStatus(ILocalCallChannel::StateTerminated);
  return discard_event();
}

sc::result DisconnectingOutgoing::react(const EvDisconnectingOutgoingEntry&) {
  Channel().DoDisconnectingOutgoingEntry();
  if (IAlertHandler* alert = Channel().AlertHandler()) alert->PlayHangupSound();
  Channel().SetStatus(ILocalCallChannel::StateTerminated);
  return discard_event();
}

#undef MDL_CALL_LOG

}  // namespace mdl
