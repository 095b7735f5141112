// Reactions of the states of a connected call: hold and resume, the music-on-
// hold leg, and the relay of offers and answers between the far end and that
// leg while the call stays held.
#include "engine/call/fsm_states.h"

#include "brisolutils/exceptions.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/call/imusic_on_hold_leg.h"
#include "resip/base_exception.h"
#include "resip/dum/dialog_usage.h"
#include "resip/dum/invite_session.h"

namespace mdl {

// --- Connected ---

Connected::~Connected() { Channel().ClearLevels(); }

void Connected::SetHeldByRemoteStatus() {
  Channel().SetStatus(Channel().Media().IsOnHold() ? ILocalCallChannel::StateRemoteHold
                                                   : ILocalCallChannel::StateConnected);
}

sc::result Connected::react(const EvOnRemoteOffer& e) {
  Channel().Media().OnRemoteOffer(e.sdp);
  SetHeldByRemoteStatus();
  return discard_event();
}

sc::result Connected::react(const EvOnRemoteAnswer&) {
  Channel().Media().ExecuteCurrentSdps();
  SetHeldByRemoteStatus();
  return discard_event();
}

sc::result Connected::react(const EvOnRemoteSdpChanged&) {
  Channel().Media().ExecuteCurrentSdps();
  Channel().EmitStateChanged();
  return discard_event();
}

sc::result Connected::react(const EvOnOfferRequired&) {
  Channel().Media().ProvideLocalOffer();
  return discard_event();
}

sc::result Connected::react(const EvConnectedEntry&) {
  // The user's mute, and an intercom call's until the user unmutes, stay.
  Channel().SetStateMute(false);
  // A second entry (after a replacement) keeps the running timer.
  Channel().StartDurationTimer();
  return discard_event();
}

sc::result Active::react(const EvOnRefer&) { return TakeRefer(*this); }
sc::result LocalHold::react(const EvOnRefer&) { return TakeRefer(*this); }

sc::result Active::react(const EvActiveEntry&) {
  Channel().SetStatus(RemoteHold() ? ILocalCallChannel::StateRemoteHold : ILocalCallChannel::StateConnected);
  return discard_event();
}

// --- Holding ---

sc::result Holding::react(const EvHoldingEntry&) {
  LocalCallChannel& channel = Channel();
  channel.SetStatus(ILocalCallChannel::StateHolding);
  const int recording = channel.GetRecordingSupport();
  const bool conference = channel.IsConferencePeer();
  BLOG_DEBUG_UC(brisol::log_channel::localcallchannel, channel.GetCallIdText())
      << channel.LogPrefix() << L"LocalCallChannelFsm::Connected::Holding:: EvHoldingEntry: rec availability is:"
      << recording << L", conference=" << conference;
  // Still held with music (a transfer that failed): nothing to send.
  if (channel.HasMusicServer() && channel.MohSession()) return transit<LocalHold>();
  // A recorded call or a conference keeps its own media: the music would be
  // recorded, or played to everyone.
  const bool plain = recording == 1 || conference;
  // With music the re-INVITE waits for the server's offer (EvOnMohOffer).
  if (!plain && channel.HasMusicServer() && channel.StartMusicOnHold()) return discard_event();
  DoSafeHold();
  return discard_event();
}

std::unique_ptr<SafeSessionModification> StartSafeHold(LocalCallChannel& channel,
                                                       const resip::SdpContents* musicSdp) {
  ICallMedia& media = channel.Media();
  auto givenUp = [&channel] { channel.OnHoldRequestGivenUp(); };
  if (!musicSdp) return std::make_unique<SafeSessionModification>([&media] { media.DoHold(); }, givenUp, channel.Timers());
  return std::make_unique<SafeSessionModification>([&media, sdp = *musicSdp] { media.DoMohHold(sdp); }, givenUp,
                                                   channel.Timers());
}

void ApplyHoldAnswer(LocalCallChannel& channel, const EvOnRemoteAnswer& answer) {
  if (moh::IMusicOnHoldLeg* leg = channel.MohSession()) leg->ProvideAnswer(answer.sdp);
  if (answer.session) {
    channel.Media().ExecuteInviteSessionSdps(*answer.session);
  } else {
    channel.Media().ExecuteCurrentSdps();
  }
  channel.Media().StopSend();
}

void RestoreRefusedHold(LocalCallChannel& channel) {
  channel.Media().StartPlayout();
  channel.Media().StartSend();
  channel.EndMusicOnHold();
  channel.DropSavedLocalSdp();
}

void Holding::DoSafeHold() {
  LocalCallChannel& channel = Channel();
  BLOG_DEBUG_UC(brisol::log_channel::localcallchannel, channel.GetCallIdText())
      << channel.LogPrefix() << L"LocalCallChannelFsm::Connected::Holding:: Doing safe local safe hold - no sdp";
  pending.reset();
  pending = StartSafeHold(channel);
}

void Holding::DoSafeHold(const resip::SdpContents& musicSdp) {
  LocalCallChannel& channel = Channel();
  BLOG_DEBUG_UC(brisol::log_channel::localcallchannel, channel.GetCallIdText())
      << channel.LogPrefix() << L"LocalCallChannelFsm::Connected::Holding:: Doing safe local safe hold - with sdp, moh";
  pending.reset();
  pending = StartSafeHold(channel, &musicSdp);
}

sc::result Holding::react(const EvOnMohOffer& e) {
  DoSafeHold(e.sdp);
  return discard_event();
}

sc::result Holding::react(const EvOnMohTerminated&) {
  // The server refused or hung up before it offered: hold with our own media.
  DoSafeHold();
  Channel().EndMusicOnHold();
  return discard_event();
}

sc::result Holding::react(const EvOnRemoteAnswer& e) {
  ApplyHoldAnswer(Channel(), e);
  Channel().EmitHoldSucceeded();
  return transit<LocalHold>();
}

sc::result Holding::react(const EvOnRemoteOfferRejected&) {
  Channel().EmitHoldFailed();
  RestoreRefusedHold(Channel());
  return transit<Active>();
}

// --- LocalHold ---

sc::result LocalHold::react(const EvLocalHoldEntry&) {
  LocalCallChannel& channel = Channel();
  channel.SetStatus(ILocalCallChannel::StateOnHold);
  channel.ClearLevels();
  channel.SetStateMute(true);
  reminder = channel.Timers().StartOneShot(30000, [&channel, this] {
    reminder.reset();
    channel.OnHoldReminderTimer();
  });
  return discard_event();
}

LocalHold::~LocalHold() {
  LocalCallChannel& channel = Channel();
  reminder.reset();
  try {
    channel.SetStateMute(false);
  }
  MDL_CATCH_ALL
  // A transfer started from hold keeps the music while it is prepared.
  if (!channel.IsTransferInProgress()) channel.EndMusicOnHold();
}

sc::result LocalHold::react(const EvOnRemoteOffer& e) {
  LocalCallChannel& channel = Channel();
  BLOG_DEBUG_UC(brisol::log_channel::localcallchannel, channel.GetCallIdText())
      << channel.LogPrefix() << L"LocalCallChannelFsm::Connected::EvOnRemoteOffer";
  channel.Media().OnRemoteOffer(e.sdp);
  return discard_event();
}

sc::result LocalHold::react(const EvHoldCalled&) { return discard_event(); }

sc::result LocalHold::Resume() {
  // A call on local hold does not count itself.
  if (Channel().Manager().GetNonHoldedCallsCount() > 0) return transit<UnholdingHoldingOthers>();
  return transit<Unholding>();
}

sc::result LocalHold::react(const EvOnMohTerminated&) {
  // The server hung up while the call stays held: nothing is relayed any
  // more, the far end's offers are answered here.
  Channel().EndMusicOnHold();
  return discard_event();
}

// --- the relay between the far end and the music leg ---

sc::result B2BUATxIdle::react(const EvOnRemoteOffer& e) {
  moh::IMusicOnHoldLeg* leg = Channel().MohSession();
  if (!leg) return forward_event();
  try {
    leg->ProvideOffer(e.sdp);
  } catch (const resip::DialogUsage::Exception&) {
    Channel().Media().Reject(491);
    return discard_event();
  }
  return transit<B2BUATxWaitMohAnswer>();
}

sc::result B2BUATxIdle::react(const EvOnOfferRequired&) {
  moh::IMusicOnHoldLeg* leg = Channel().MohSession();
  if (!leg) return forward_event();
  try {
    leg->RequestOffer();
  } catch (const resip::DialogUsage::Exception&) {
    Channel().Media().Reject(491);
  }
  return discard_event();
}

sc::result B2BUATxIdle::react(const EvOnMohOffer& e) {
  moh::IMusicOnHoldLeg* leg = Channel().MohSession();
  try {
    Channel().Media().DoMohHold(e.sdp);
  } catch (const resip::DialogUsage::Exception&) {
    if (leg) leg->RejectOffer(491);
    return discard_event();
  }
  return transit<B2BUATxWaitRemoteAnswer>();
}

sc::result B2BUATxIdle::react(const EvOnMohOfferRequired&) {
  try {
    Channel().Media().RequestOffer();
  } catch (const resip::DialogUsage::Exception&) {
    if (moh::IMusicOnHoldLeg* leg = Channel().MohSession()) leg->RejectOffer(491);
  }
  return discard_event();
}

B2BUATxWaitMohAnswer::B2BUATxWaitMohAnswer(my_context ctx)
    : CallState(ctx), answer(std::make_unique<resip::SdpContents>(Channel().Media().GetLocalSdp())) {}

B2BUATxWaitMohAnswer::~B2BUATxWaitMohAnswer() {
  if (!answer) return;
  try {
    Channel().Media().ProvideAnswer(*answer);
  } catch (const resip::BaseException& e) {
    BLOG_ERROR_UC(brisol::log_channel::localcallchannel, Channel().GetCallIdText())
        << L"LocalCallChannelFsm::Connected::LocalHold::~B2BUATxWaitMohAnswer, Caught unexpected exception: "
        << e.what();
  }
}

sc::result B2BUATxWaitMohAnswer::react(const EvOnMohAnswer& e) {
  *answer = e.sdp;
  return transit<B2BUATxIdle>();
}

sc::result B2BUATxWaitMohAnswer::react(const EvOnMohOfferRejected& e) {
  answer.reset();
  Channel().Media().Reject(e.code);
  return transit<B2BUATxIdle>();
}

sc::result B2BUATxWaitMohAnswer::react(const EvOnTerminated&) {
  answer.reset();
  return forward_event();
}

sc::result B2BUATxWaitMohAnswer::react(const EvOnMohTerminated&) {
  // No answer will come: the far end gets the SDP in force, and LocalHold
  // then lets the leg go.
  post_event(EvOnMohTerminated());
  return transit<B2BUATxIdle>();
}

B2BUATxWaitRemoteAnswer::B2BUATxWaitRemoteAnswer(my_context ctx) : CallState(ctx) {
  if (moh::IMusicOnHoldLeg* leg = Channel().MohSession()) answer = std::make_unique<resip::SdpContents>(leg->GetLocalSdp());
}

B2BUATxWaitRemoteAnswer::~B2BUATxWaitRemoteAnswer() {
  moh::IMusicOnHoldLeg* leg = Channel().MohSession();
  if (!answer || !leg) return;
  try {
    leg->ProvideAnswer(*answer);
  } catch (const resip::BaseException& e) {
    BLOG_ERROR_UC(brisol::log_channel::localcallchannel, Channel().GetCallIdText())
        << L"LocalCallChannelFsm::Connected::LocalHold::~B2BUATxWaitRemoteAnswer unexpected exception: " << e.what();
  }
}

sc::result B2BUATxWaitRemoteAnswer::react(const EvOnRemoteAnswer& e) {
  answer = std::make_unique<resip::SdpContents>(e.sdp);
  return transit<B2BUATxIdle>();
}

sc::result B2BUATxWaitRemoteAnswer::react(const EvOnRemoteOfferRejected& e) {
  answer.reset();
  if (moh::IMusicOnHoldLeg* leg = Channel().MohSession()) leg->RejectOffer(e.code);
  return transit<B2BUATxIdle>();
}

sc::result B2BUATxWaitRemoteAnswer::react(const EvOnMohTerminated&) {
  answer.reset();
  return forward_event();
}

// --- Unholding ---

sc::result Unholding::react(const EvUnholdingEntry&) {
  LocalCallChannel& channel = Channel();
  channel.SetStatus(ILocalCallChannel::StateResuming);
  ICallMedia& media = channel.Media();
  pending.reset();
  auto givenUp = [&channel] { channel.OnHoldRequestGivenUp(); };
  // After a hold with music our own SDP is the one saved before it; it stays
  // saved until the resume is answered, so a refused resume can be retried.
  if (const resip::SdpContents* saved = channel.SavedLocalSdp()) {
    pending = std::make_unique<SafeSessionModification>([&media, sdp = *saved] { media.DoUnholdWithSdp(sdp); },
                                                        givenUp, channel.Timers());
  } else {
    pending = std::make_unique<SafeSessionModification>([&media] { media.DoUnhold(); }, givenUp, channel.Timers());
  }
  return discard_event();
}

sc::result Unholding::react(const EvOnRemoteAnswer& e) {
  LocalCallChannel& channel = Channel();
  channel.EmitUnholdSucceeded();
  channel.DropSavedLocalSdp();
  if (e.session) {
    channel.Media().ExecuteInviteSessionSdps(*e.session);
  } else {
    channel.Media().ExecuteCurrentSdps();
  }
  return transit<Active>();
}

sc::result Unholding::react(const EvOnRemoteOfferRejected&) {
  Channel().EmitUnholdFailed();
  return transit<LocalHold>();
}

Unholding::~Unholding() {
  pending.reset();
  Channel().EndMusicOnHold();
}

sc::result UnholdingHoldingOthers::react(const EvUnholdingHoldingOthersEntry&) {
  Channel().SetStatus(ILocalCallChannel::StateResuming);
  Channel().HoldOtherCalls();
  return discard_event();
}

}  // namespace mdl
