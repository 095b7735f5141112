// Reactions of the transfer states: the hold before a transfer, the wait for
// a target, the blind REFER, the hold of the partner call and the REFER with
// Replaces, and the reading of each NOTIFY's sipfrag. Also the reactions of
// the talking and held states that start a transfer.
#include "engine/call/fsm_states.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_manager.h"
#include "resip/dum/invite_session.h"

namespace mdl {

namespace {

void LogTrace(LocalCallChannel& channel, const wchar_t* text) {
  BLOG_DEBUG_UC(brisol::log_channel::localcallchannel, channel.GetCallIdText()) << channel.LogPrefix() << text;
}

void WarnUnreadable(const wchar_t* state) {
  BLOG_WARNING(brisol::log_channel::localcallchannel)
      << L"LocalCallChannelFsm::Connected::" << state << L"::EvOnReferNotifyActive. Can't get notify response code.";
}

// What a NOTIFY of our REFER does to the transfer.
enum class NotifyStep { Wait, Succeeded, HangUp, HoldAgain };

// A NOTIFY without a readable sipfrag says nothing of the transfer: while the
// subscription lasts the call waits for the next one, and a subscription that
// ends without one leaves the far end on hold with the user, as a failure.
NotifyStep ActiveNotifyStep(int code, bool blind, bool waitForFinal) {
  if (code <= 0) return NotifyStep::Wait;
  if (code >= 400) return NotifyStep::HoldAgain;
  if (code >= 300) return NotifyStep::Wait;
  if (code >= 200) return NotifyStep::Succeeded;
  // A provisional past 100 (the target rings) is enough for a blind transfer
  // that does not wait for the final answer.
  if (blind && !waitForFinal && code > 100) return NotifyStep::Succeeded;
  return NotifyStep::Wait;
}

NotifyStep TerminatedNotifyStep(int code) {
  if (code <= 0 || code >= 400) return NotifyStep::HoldAgain;
  if (code >= 200 && code < 300) return NotifyStep::Succeeded;
  // The subscription is over: the transfer is followed no further.
  return NotifyStep::HangUp;
}

template <class State>
sc::result TakeNotifyStep(State& state, NotifyStep step) {
  switch (step) {
    case NotifyStep::Wait:
      return state.discard_event();
    case NotifyStep::Succeeded:
      state.template context<Transferring>().succeeded = true;
      return state.template transit<DisconnectingOutgoing>();
    case NotifyStep::HangUp:
      return state.template transit<DisconnectingOutgoing>();
    case NotifyStep::HoldAgain:
      break;
  }
  return state.template transit<Holding>();
}

}  // namespace

// --- starting a transfer from a talking or held call ---

template <class State>
sc::result StartTransfer(State& state, const EvTransferToNameAddr& e) {
  state.Channel().StoreTransferTarget(e.target, e.options);
  return state.template transit<Transferring>();
}

template <class State>
sc::result StartTransfer(State& state, const EvTransferToChannel& e) {
  state.Channel().StoreTransferChannel(e.other);
  return state.template transit<Transferring>();
}

sc::result Active::react(const EvTransferToNameAddr& e) { return StartTransfer(*this, e); }
sc::result Active::react(const EvTransferToChannel& e) { return StartTransfer(*this, e); }
sc::result LocalHold::react(const EvTransferToNameAddr& e) { return StartTransfer(*this, e); }
sc::result LocalHold::react(const EvTransferToChannel& e) { return StartTransfer(*this, e); }

sc::result LocalHold::react(const EvTransferClicked&) {
  Channel().StartUserTransfer();
  return transit<Transferring>();
}

// --- UserInitiatedTransfer, Transferring ---

sc::result UserInitiatedTransfer::react(const EvUserInitiatedTransferEntry&) {
  Channel().DoUserInitiatedTransferEntry();
  return transit<Transferring>();
}

sc::result Transferring::react(const EvTransferringEntry&) {
  Channel().DoTransferringEntry();
  return discard_event();
}

Transferring::~Transferring() {
  LocalCallChannel& channel = Channel();
  try {
    channel.DoTransferringExit();
    channel.ReportTransferOutcome(succeeded);
  }
  MDL_CATCH_ALL
}

// --- PrepareTransferHolding ---

sc::result PrepareTransferHolding::react(const EvPrepareTransferHoldingEntry&) {
  LocalCallChannel& channel = Channel();
  const bool toAddress = channel.HasTransferTarget();
  const TransferOptions& options = channel.GetTransferOptions();
  if (toAddress && !options.holdBeforeTransfer) return transit<BlindTransferring>();
  // Held with music already (the transfer began on hold): the music plays on.
  if (channel.SavedLocalSdp()) return transit<PrepareTransferLocalHold>();
  // Unlike a plain hold, a recorded call is held with music here.
  const bool plain = (toAddress && options.holdWithoutMusic) || channel.IsConferencePeer();
  if (!plain && channel.HasMusicServer() && channel.StartMusicOnHold()) return discard_event();
  channel.Media().StopPlayout();
  channel.Media().StopSend();
  DoSafeHold();
  return discard_event();
}

void PrepareTransferHolding::DoSafeHold() {
  pending.reset();
  pending = StartSafeHold(Channel());
}

void PrepareTransferHolding::DoSafeHold(const resip::SdpContents& musicSdp) {
  LogTrace(Channel(), L"LocalCallChannelFsm::Connected::PrepareTransferHolding:: Doing safe local safe hold - with sdp, moh");
  pending.reset();
  pending = StartSafeHold(Channel(), &musicSdp);
}

sc::result PrepareTransferHolding::react(const EvOnMohOffer& e) {
  DoSafeHold(e.sdp);
  return discard_event();
}

sc::result PrepareTransferHolding::react(const EvOnMohTerminated&) {
  // The server went before it offered: a plain hold, as Holding does; the
  // SDP saved for a resume from music goes with the leg.
  LocalCallChannel& channel = Channel();
  channel.EndMusicOnHold();
  channel.DropSavedLocalSdp();
  DoSafeHold();
  return discard_event();
}

sc::result PrepareTransferHolding::react(const EvOnRemoteAnswer& e) {
  LocalCallChannel& channel = Channel();
  LogTrace(channel, L"LocalCallChannelFsm::Connected::PrepareTransferHolding: Handling EvOnRemoteAnswer");
  pending.reset();
  // No hold signal: nobody asked this call to hold.
  ApplyHoldAnswer(channel, e);
  return transit<PrepareTransferLocalHold>();
}

sc::result PrepareTransferHolding::react(const EvOnRemoteOfferRejected&) {
  LocalCallChannel& channel = Channel();
  LogTrace(channel, L"LocalCallChannelFsm::Connected::PrepareTransferHolding: Handling EvOnRemoteOfferRejected");
  pending.reset();
  RestoreRefusedHold(channel);
  return transit<Active>();
}

// --- PrepareTransferLocalHold ---

sc::result PrepareTransferLocalHold::react(const EvPrepareTransferLocalHoldEntry&) {
  LocalCallChannel& channel = Channel();
  try {
    channel.SetStateMute(true);
  } catch (const std::exception& e) {
    BLOG_ERROR_UC(brisol::log_channel::localcallchannel, channel.GetCallIdText())
        << channel.LogPrefix() << L"PrepareTransferLocalHold::EvPrepareTransferLocalHoldEntry, Unable to mute mic: "
        << brisol::Utf8ToWide(e.what());
  }
  if (channel.TransferChannel()) return transit<AttendedTransferring>();
  if (channel.HasTransferTarget()) return transit<BlindTransferring>();
  // A transfer the user did not start has nobody to pick a new target (its
  // partner call ended while this one was being held): it fails here.
  if (!channel.IsUserTransfer()) return transit<LocalHold>();
  channel.AwaitTransferTarget();
  return discard_event();
}

PrepareTransferLocalHold::~PrepareTransferLocalHold() {
  try {
    Channel().SetStateMute(false);
  } catch (...) {
  }
}

sc::result PrepareTransferLocalHold::react(const EvTransferToChannel& e) {
  Channel().StoreTransferChannel(e.other);
  return transit<AttendedTransferring>();
}

sc::result PrepareTransferLocalHold::react(const EvTransferToNameAddr& e) {
  Channel().StoreTransferTarget(e.target, e.options);
  return transit<BlindTransferring>();
}

sc::result PrepareTransferLocalHold::react(const EvHoldClicked&) {
  LocalCallChannel& channel = Channel();
  channel.StopTransferring();
  // As from LocalHold: this call does not count itself, so one other call
  // not on hold is held before this one is resumed.
  if (channel.Manager().GetNonHoldedCallsCount() > 0) return transit<UnholdingHoldingOthers>();
  return transit<Unholding>();
}

// --- BlindTransferring ---

sc::result BlindTransferring::react(const EvBlindTransferringEntry&) {
  // Without a target no REFER can go: the transfer fails at once rather
  // than leaving the call here until it is hung up.
  if (!Channel().DoBlindTransferringEntry()) return FallBack(*this);
  return discard_event();
}

sc::result BlindTransferring::react(const EvReferFailed&) {
  LocalCallChannel& channel = Channel();
  if (channel.IsUserTransfer()) channel.SetStatus(ILocalCallChannel::StateBlindTransferring);
  return transit<LocalHold>();
}

// --- BlindTransferringNotifyWaiting ---

sc::result BlindTransferringNotifyWaiting::react(const EvBlindTransferringNotifyWaitingEntry&) {
  Channel().SetStatus(ILocalCallChannel::StateBlindTransferring);
  return discard_event();
}

sc::result BlindTransferringNotifyWaiting::react(const EvOnReferNotifyActive& e) {
  LocalCallChannel& channel = Channel();
  channel.SetStatus(ILocalCallChannel::StateBlindTransferring);
  if (e.code == 0) WarnUnreadable(L"BlindTransferringNotifyWaiting");
  return TakeNotifyStep(*this, ActiveNotifyStep(e.code, true, channel.GetTransferOptions().waitForFinalNotify));
}

sc::result BlindTransferringNotifyWaiting::react(const EvOnReferNotifyTerminated& e) {
  Channel().SetStatus(ILocalCallChannel::StateBlindTransferring);
  BLOG_WARNING(brisol::log_channel::localcallchannel)
      << L"LocalCallChannelFsm::Connected::BlindTransferringNotifyWaiting:  response code : " << e.code;
  if (e.code == 0) WarnUnreadable(L"BlindTransferringNotifyWaiting");
  return TakeNotifyStep(*this, TerminatedNotifyStep(e.code));
}

// --- AttendedTransferring ---

sc::result AttendedTransferring::react(const EvOtherTerminated&) { return FallBack(*this); }

sc::result HoldingOther::react(const EvHoldingOtherEntry&) {
  LocalCallChannel& channel = Channel();
  ICallControl* other = channel.TransferChannel();
  if (other && other->IsHeld()) return transit<AttendedTransferringReplaces>();
  try {
    const ICallControl::OperationResult answer = channel.DoHoldingOtherEntry();
    // Only a hold under way reports its outcome; a partner that refuses,
    // or has nothing to hold, never will.
    if (answer != ICallControl::OperationPending) {
      if (channel.TransferChannel() && channel.TransferChannel()->IsHeld()) {
        return transit<AttendedTransferringReplaces>();
      }
      BLOG_INFO_UC(brisol::log_channel::localcallchannel, channel.GetCallIdText())
          << channel.LogPrefix() << L"LocalCallChannelFsm::Connected::HoldingOther: the other call cannot be held";
      return FallBack(*this);
    }
  } catch (const std::runtime_error& e) {
    BLOG_INFO_UC(brisol::log_channel::localcallchannel, channel.GetCallIdText())
        << channel.LogPrefix() << L"LocalCallChannelFsm::Connected::HoldingOther: " << brisol::Utf8ToWide(e.what());
    return FallBack(*this);
  }
  return discard_event();
}

sc::result HoldingOther::react(const EvHoldOtherFailed&) { return FallBack(*this); }

sc::result AttendedTransferringReplaces::react(const EvAttendedTransferringReplacesEntry&) {
  LocalCallChannel& channel = Channel();
  try {
    channel.DoAttendedTransferringReplacesEntry();
  } catch (const std::runtime_error& e) {
    BLOG_INFO_UC(brisol::log_channel::localcallchannel, channel.GetCallIdText())
        << channel.LogPrefix() << L"LocalCallChannelFsm::Connected::AttendedTransferringReplaces: "
        << brisol::Utf8ToWide(e.what());
    return FallBack(*this);
  }
  return discard_event();
}

sc::result AttendedTransferringReplaces::react(const EvReferFailed&) {
  LocalCallChannel& channel = Channel();
  if (const int code = channel.GetReferFailureCode(); code >= 400) channel.ReportAttendedTransferFailure(code);
  return FallBack(*this);
}

// A refusal the sipfrag names is told before the call is held again; a
// NOTIFY that names none leaves nothing to tell.
template <class State>
sc::result TakeAttendedNotifyStep(State& state, int code, NotifyStep step) {
  if (step == NotifyStep::HoldAgain && code >= 400) state.Channel().ReportAttendedTransferFailure(code);
  return TakeNotifyStep(state, step);
}

sc::result AttendedTransferringNotifyWaiting::react(const EvOnReferNotifyActive& e) {
  if (e.code == 0) WarnUnreadable(L"AttendedTransferringNotifyWaiting");
  return TakeAttendedNotifyStep(*this, e.code, ActiveNotifyStep(e.code, false, true));
}

sc::result AttendedTransferringNotifyWaiting::react(const EvOnReferNotifyTerminated& e) {
  if (e.code == 0) WarnUnreadable(L"AttendedTransferringNotifyWaiting");
  return TakeAttendedNotifyStep(*this, e.code, TerminatedNotifyStep(e.code));
}

}  // namespace mdl
