// Reactions of the states of a call being set up or torn down.
#include "engine/call/fsm_states.h"

#include "engine/call/ialert_handler.h"

namespace mdl {

sc::result Initial::react(const EvHangupCalled&) {
  Channel().StartAsyncDelayedRemovalTimer(1);
  return discard_event();
}

sc::result Initial::react(const EvInitOutgoing&) {
  Channel().DoInitOutgoing();
  return transit<Calling>();
}

sc::result Initial::react(const EvOnRemoteOffer& e) {
  ICallMedia& media = Channel().Media();
  media.SetRemoteOffer(e.sdp);
  if (media.IsMediaPossible()) return transit<Ringing>();
  media.Reject(488);
  return transit<DisconnectingOutgoing>();
}

sc::result Initial::react(const EvInitialEntry&) {
  Channel().DoInitialEntry();
  return discard_event();
}

sc::result ReplacedInitial::react(const EvHangupCalled&) {
  Channel().StartAsyncDelayedRemovalTimer(1);
  return discard_event();
}

sc::result ReplacedInitial::react(const EvHeadsetTerminateCall&) {
  Channel().StartAsyncDelayedRemovalTimer(1);
  return discard_event();
}

sc::result Calling::react(const EvCallingEntry&) {
  Channel().DoCallingEntry();
  return discard_event();
}

sc::result Proceeding::react(const EvProceedingEntry&) { return discard_event(); }

sc::result Ringing::DoAnswerClick() {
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
  Channel().SetStatus(ILocalCallChannel::StateRinging);
  Channel().Media().Provisional(180);
  Channel().StartRinging();
  return discard_event();
}

sc::result Rejecting::react(const EvRejectingEntry&) {
  Channel().DoRejectingEntry();
  return discard_event();
}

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

}  // namespace mdl
