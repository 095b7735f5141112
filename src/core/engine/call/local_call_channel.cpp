/*
 * Turns session notifications, user clicks, headset keys and timers into events for the call's
 * state machine, and carries out on the media leg what the machine decides. Construction counts
 * the channel, makes the leg and starts the machine; an incoming call then binds the session's
 * signals at once, an outgoing one after its INVITE. Events go in through Post, which turns an
 * exception that ended the machine into an orderly end of the call. The machine's entry actions
 * set the status and arrange the removal, which reports terminated and then stopped. Steps that
 * end a leg are put on zero-delay timers, because the leg may still be on the call stack.
 */
#include "engine/call/local_call_channel.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_events.h"
#include "engine/call/default_join_session_handler.h"
#include "engine/call/default_referred_session_handler.h"
#include "engine/call/ialert_handler.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/call/local_call_channel_fsm.h"
#include "engine/call/music_on_hold_fsm.h"
#include "engine/contact/icontact.h"
#include "engine/iengine.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/ad_hoc_conf_subscription.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "sip_manager/session_factory.h"
#include "sip_manager/sip_vocabulary.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "resip/base_exception.h"
#include "resip/dum/invite_session.h"
#include "resip/name_addr.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "resip/warning_category.h"
#include "sip_manager/info_transaction_handle.h"
#include "sip_manager/session.h"

namespace mdl {

namespace {

// Channels in existence; GUI thread only.
int s_liveChannelCount = 0;

std::wstring Wide(const resip::Data& data) { return brisol::Utf8ToWide(std::string(data.data(), data.size())); }

boost::posix_time::ptime Now() { return boost::posix_time::microsec_clock::local_time(); }

}  // namespace

int LocalCallChannel::LiveChannelCount() { return s_liveChannelCount; }

// Both public constructors delegate here. Once this one has finished, the object counts as
// constructed, so an exception in a delegating body still runs the destructor. An exception thrown
// in here does not, and the live count has not been raised by then either.
LocalCallChannel::LocalCallChannel(const std::wstring& id, const CallChannelContext& context, bool incoming)
    : id_(id),
      account_(context.account),
      alertHandler_(context.alertHandler),
      talkTime_(context.timers),
      isIncoming_(incoming),
      manager_(context.manager),
      timerSource_(context.timers),
      makeMohLeg_(context.makeMohLeg),
      subscribeConference_(context.subscribeConference) {}

LocalCallChannel::LocalCallChannel(const std::wstring& id, const CallChannelContext& context,
                                   const resip::NameAddr& remoteParty, const CallMediaMaker& makeMedia,
                                   std::wstring subject, int autoAnswerDelayMs)
    : LocalCallChannel(id, context, true) {
  subject_ = std::move(subject);
  autoAnswerDelayMs_ = autoAnswerDelayMs;
  CreateMedia(makeMedia);
  BLOG_INFO(brisol::log_channel::localcallchannel)
      << L"Created incoming call " << Wide(remoteParty.uri().getAor()) << L" Nb localCallChannel: "
      << s_liveChannelCount;
  // The machine has to exist before the session's signals are bound, because Post drops an event
  // that arrives while fsm_ is null.
  Init();
  AttachSdpChannel();
}

LocalCallChannel::LocalCallChannel(const std::wstring& id, const CallChannelContext& context, const resip::NameAddr&,
                                   const CallMediaMaker& makeMedia, bool outgoingFlag)
    : LocalCallChannel(id, context, false) {
  outgoingFlag_ = outgoingFlag;
  CreateMedia(makeMedia);
  BLOG_INFO(brisol::log_channel::localcallchannel) << L"Created outgoing call " << L" Nb localCallChannel: "
                                                   << s_liveChannelCount;
  // The session's signals are not bound here; DoInitOutgoing does it once the INVITE has been
  // handed to the leg.
  Init();
}

LocalCallChannel::~LocalCallChannel() {
  --s_liveChannelCount;
  BLOG_TRACE_UC(brisol::log_channel::localcallchannel, GetCallIdText())
      << L"LocalCallChannel::~LocalCallChannel" << L" Nb localCallChannel: " << s_liveChannelCount;
  // Exit actions run while every member is still there.
  if (fsm_) {
    // A derived class's part is already destroyed at this point, so exit actions that call a
    // virtual such as SetStatus reach this class's version. Self() gives null here, and nothing
    // may be thrown out of a destructor.
    try {
      fsm_->terminate();
    }
    MDL_CATCH_ALL
  }
}

void LocalCallChannel::CreateMedia(const CallMediaMaker& makeMedia) {
  // Counted before the leg is made: a leg that throws leaves through the
  // destructor, which counts the channel out again.
  ++s_liveChannelCount;
  media_ = makeMedia();
  // A maker that returns null is treated like one that throws, since methods such as
  // AttachSdpChannel and GetSession use media_ without testing it.
  if (!media_) throw std::runtime_error("LocalCallChannel: no media leg");
}

void LocalCallChannel::Init() {
  transferFailed_ = false;
  wasConnected_ = false;
  durationTicks_ = 0;
  userTransfer_ = false;
  if (const auto remote = account_.GetRemoteSettings()) {
    const std::wstring uri = remote->GetMusicOnHoldUri();
    if (!uri.empty()) {
      try {
        musicServer_ = std::make_unique<resip::NameAddr>(resip::Data(brisol::WideToUtf8(uri)));
      } catch (const resip::BaseException&) {
        // The call goes on without a music server: musicServer_ stays null and StartMusicOnHold
        // then answers false.
        musicServer_.reset();
        BLOG_INFO(brisol::log_channel::localcallchannel) << L"LocalCallChannel::Init, Can't parse music server uri: "
                                                         << uri;
      }
    }
  }
  fsm_ = std::make_unique<LocalCallChannelFsm>(*this);
  // This still runs inside the base constructor. Entry actions that call a virtual function get
  // this class's version, not an override such as the intercom call's SetStatus, and Self() is
  // still null.
  fsm_->Start();
}

// Binds the channel to the leg and session that media_ holds now, so it has to be called again
// when either changes: it runs for a new incoming call, after an outgoing Invite and after a swap
// to a replacing session.
void LocalCallChannel::AttachSdpChannel() {
  encryptionConnection_ = media_->ConnectOnEncryptionLevelChanged([this](const RTPEncryptionLevel& level) {
    encryptionChanged_(Self(), level);
  });
  // The former session's bindings go first. Otherwise a replaced session that ends later would
  // still post its end to this call's machine.
  sessionBinding_.clear();
  const boost::shared_ptr<Session> session = media_->GetSession();
  // A leg without a session keeps only the encryption binding made above; the session's signals
  // wait for the next call of this method.
  if (!session) return;
  // Each notification becomes one event, handed at once.
  Session& s = *session;
  auto& b = sessionBinding_;
  b.push_back(s.SigProvisional.Connect([this](const resip::SipMessage& m) { OnProvisional(m); }));
  b.push_back(s.SigEarlyMediaUpdate.Connect([this](resip::ClientInviteSessionHandle h) { OnEarlyMediaUpdate(h); }));
  b.push_back(s.SigEarlyMedia.Connect(
      [this](resip::ClientInviteSessionHandle h, const resip::SipMessage& m, const resip::SdpContents& sdp) {
        OnEarlyMedia(h, m, sdp);
      }));
  b.push_back(s.SigAnswer.Connect(
      [this](resip::InviteSessionHandle h, const resip::SipMessage&, const resip::SdpContents& sdp) {
        // Calling get on a stale resip handle throws, so a dialog that is already gone is passed
        // on as a null session and the machine still hears the answer.
        OnRemoteAnswer(h.isValid() ? h.get() : nullptr, sdp);
      }));
  b.push_back(s.SigRemoteSdpChanged.Connect(
      [this](resip::InviteSessionHandle h, const resip::SipMessage&, const resip::SdpContents& sdp) {
        OnRemoteSdpChanged(h.isValid() ? h.get() : nullptr, sdp);
      }));
  b.push_back(s.SigOfferRejected.Connect([this](const resip::SipMessage* m) { OnOfferRejected(m); }));
  b.push_back(s.SigOutgoingConnected.Connect([this](const resip::SipMessage& m) { OnConnectedUac(m); }));
  b.push_back(s.SigIncomingConnected.Connect([this](const resip::SipMessage&) { OnConnectedUas(); }));
  b.push_back(s.SigTerminated.Connect(
      [this](TerminatedReason r, const resip::SipMessage* m) { OnTerminated(r, m); }));
  b.push_back(s.SigFailure.Connect([this](const resip::SipMessage& m) { OnFinalFailure(m); }));
  b.push_back(s.SigOffer.Connect([this](const resip::SipMessage& m, const resip::SdpContents& sdp) {
    // The leg reads the message before the event is posted, so the machine reacts to the offer
    // with the peer's newest details in place. The handler for a required offer keeps the same
    // order.
    media_->UpdateFromMessage(m);
    OnRemoteOffer(sdp);
  }));
  b.push_back(s.SigOfferRequired.Connect([this](const resip::SipMessage& m) {
    BLOG_INFO_UC(brisol::log_channel::localcallchannel, GetCallIdText()) << L"LocalCallChannel::OnOfferRequired";
    media_->UpdateFromMessage(m);
    OnOfferRequired();
  }));
  b.push_back(s.SigReplaced.Connect([this](boost::shared_ptr<Session> other, const resip::SipMessage& m, bool join) {
    OnReplaced(std::move(other), m, join);
  }));
  b.push_back(s.SigReferAccepted.Connect([this](const resip::SipMessage&) { OnReferAccepted(); }));
  b.push_back(s.SigReferRejected.Connect([this](const resip::SipMessage& m) { OnReferFailed(m); }));
  b.push_back(s.SigReferNotify.Connect(
      [this](resip::ClientSubscriptionHandle, const resip::SipMessage& m, bool) { OnReferNotifyActive(m); }));
  b.push_back(s.SigReferSubscriptionTerminated.Connect(
      [this](resip::ClientSubscriptionHandle, const resip::SipMessage* m) { OnReferNotifyTerminated(m); }));
  // Requests inside the call, and a REFER of the far end.
  b.push_back(s.SigHoldNotify.Connect([this](const resip::SipMessage& m) { OnHoldRequest(m); }));
  b.push_back(s.SigTalkNotify.Connect([this](const resip::SipMessage& m) { OnTalkRequest(m); }));
  b.push_back(s.SigUpdateWithNoContent.Connect([this](const resip::SipMessage& m) { OnUpdateWithNoContent(m); }));
  b.push_back(s.SigRefer.Connect(
      [this](resip::ServerSubscriptionHandle sub, const resip::SipMessage& m) { OnRefer(sub, m); }));
}

// Null while the constructor runs and again once destruction has begun, because no shared pointer
// owns the channel then. Code that may run at those times has to test the result before handing it
// to listeners.
ILocalCallChannel::Ptr LocalCallChannel::Self() { return weak_from_this().lock(); }

std::wstring LocalCallChannel::LogPrefix() const {
  std::wostringstream out;
  out << L"(" << static_cast<const void*>(this) << L"): ";
  return out.str();
}

// Runs a function once, outside the current call stack. The handle is kept in timers_ with the
// channel, because the functions capture this and must not run after it is gone. The caller gets
// no handle back and cannot cancel, so the function must still make sense if the call has moved
// on. Exceptions are logged here and do not reach the timer source.
void LocalCallChannel::StartTimer(unsigned ms, std::function<void()> function) {
  timers_.push_back(timerSource_.StartOneShot(ms, [function = std::move(function)] {
    try {
      function();
    }
    MDL_CATCH_ALL
  }));
}

// An exception out of a reaction has ended the machine. The call must not
// stay half alive: its dialog is ended as the call stood and the channel is
// removed, so its owner hears terminated and stopped as for any other call.
template <class Event>
void LocalCallChannel::Post(const Event& event) {
  // No machine exists before Init has created it, so an early event is dropped.
  if (!fsm_) return;
  // A reaction may lead the owner to drop its reference; this one keeps the channel alive until
  // the method returns.
  const Ptr keep = Self();
  // Asked before the event is handled, because a machine that has failed can no longer tell which
  // state the call was in.
  const bool unanswered = isIncoming_ && (fsm_->AllowsAnswer() || fsm_->IsInitialState());
  try {
    fsm_->Handle(event);
  } catch (...) {
    LogCurrentException(__LINE__, __FILE__, BOOST_CURRENT_FUNCTION);
    // An exception that left the machine running is only logged, and the call continues in its
    // present state.
    if (fsm_->terminated()) {
      BLOG_ERROR_UC(brisol::log_channel::localcallchannel, GetCallIdText())
          << LogPrefix() << L"LocalCallChannel: the call's machine failed; ending the call";
      // An incoming call that fails while still ringing is declined with 603. If the same call
      // fails after StateConnected was set, wasConnected_ is true and the dialog is ended instead.
      // An outgoing call has unanswered false and takes the second way too.
      if (unanswered && !wasConnected_) {
        StartTimer(0, [this] { media_->Reject(603); });
      } else {
        EndDialogAfterFailure();
      }
      // One millisecond puts the removal behind the zero-delay step above, so the dialog is
      // rejected or ended before terminated and stopped are reported.
      StartAsyncDelayedRemovalTimer(1);
    }
  }
}

// The events the channel's other sources hand the machine.
template void LocalCallChannel::Post<EvOnRefer>(const EvOnRefer&);
// The body of Post is in this source file, so an event type posted from another one needs an
// explicit instantiation here, or the program does not link.
template void LocalCallChannel::Post<EvOnFinalFailure>(const EvOnFinalFailure&);

void LocalCallChannel::EndDialogAfterFailure() {
  // A machine that has ended can be handed further events; the flag makes sure the leg is told to
  // end only once on this path.
  if (endingAfterFailure_) return;
  endingAfterFailure_ = true;
  StartTimer(0, [this] { media_->End(); });
}

// --- ICallControl ---

void LocalCallChannel::Intrude(int) {}

void LocalCallChannel::InitOutgoing() { Post(EvInitOutgoing()); }

// Posts the same event as AnswerClickWithText, but does not clear transferFailed_ or tell the
// listeners of answerRequested_.
void LocalCallChannel::AnswerClick() { Post(EvAnswerClicked()); }

ICallControl::OperationResult LocalCallChannel::Hold() {
  // The machine is asked before the event is posted, since the posting changes the state the
  // answer describes. Values other than done and pending become OperationNotPossible and post
  // nothing. After OperationPending the outcome comes through the hold signals. Unhold works the
  // same way.
  const OperationResult answer = fsm_->HoldAnswer();
  if (answer != OperationDone && answer != OperationPending) return OperationNotPossible;
  Post(EvHoldCalled());
  return answer;
}

// Gives the answer Hold would return now, without posting anything. HoldOtherCalls uses it to
// choose the calls it can hold.
ICallControl::OperationResult LocalCallChannel::CanHold() {
  const OperationResult answer = fsm_->HoldAnswer();
  return answer == OperationDone || answer == OperationPending ? answer : OperationNotPossible;
}

ICallControl::OperationResult LocalCallChannel::Unhold() {
  const OperationResult answer = fsm_->UnholdAnswer();
  if (answer != OperationDone && answer != OperationPending) return OperationNotPossible;
  Post(EvUnholdCalled());
  return answer;
}

void LocalCallChannel::Hangup() { Post(EvHangupCalled()); }

bool LocalCallChannel::IsHeld() const { return fsm_->IsHeldState(); }
bool LocalCallChannel::IsAlerting() const { return fsm_->IsIncomingAlertState(); }
// Reads the stored status, not the machine. The removal sets StateTerminated if nothing has
// before, so a call shown as disconnected and waiting for its removal is not yet terminated.
bool LocalCallChannel::IsTerminated() const { return state_ == StateTerminated; }

ICallControl::OutcomeSignal::Connection LocalCallChannel::ConnectOnHoldSucceeded(const OutcomeSignal::Slot& slot) {
  return holdSucceeded_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection LocalCallChannel::ConnectOnHoldFailed(const OutcomeSignal::Slot& slot) {
  return holdFailed_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection LocalCallChannel::ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& slot) {
  return unholdSucceeded_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection LocalCallChannel::ConnectOnUnholdFailed(const OutcomeSignal::Slot& slot) {
  return unholdFailed_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection LocalCallChannel::ConnectOnTransferSucceeded(const OutcomeSignal::Slot& slot) {
  return transferSucceeded_.Connect(slot);
}
ICallControl::OutcomeSignal::Connection LocalCallChannel::ConnectOnTransferUnsuccessful(
    const OutcomeSignal::Slot& slot) {
  return transferUnsuccessful_.Connect(slot);
}
ICallControl::TerminatedSignal::Connection LocalCallChannel::ConnectOnTerminated(const TerminatedSignal::Slot& slot) {
  return terminated_.Connect(slot);
}

// Only requests the end. The stopped signal follows later, from the removal timer.
void LocalCallChannel::Stop() { Hangup(); }

IStoppable::StoppedSignal::Connection LocalCallChannel::ConnectOnStopped(const StoppedSlot& slot) {
  return stopped_.Connect(slot);
}

// --- queries ---

std::wstring LocalCallChannel::GetStateText() const { return fsm_->GetStateText(); }
bool LocalCallChannel::IsInitial() const { return fsm_->IsInitialState(); }
bool LocalCallChannel::CanAnswer() const { return fsm_->AllowsAnswer(); }
bool LocalCallChannel::CanHangup() const { return fsm_->AllowsHangup(); }
bool LocalCallChannel::IsTalking() const { return fsm_->IsTalkingState(); }
bool LocalCallChannel::IsOnLocalHold() const { return fsm_->IsLocalHoldState(); }
bool LocalCallChannel::IsTransferring() const { return fsm_->IsTransferState(); }
bool LocalCallChannel::CanTransfer() const { return fsm_->AllowsTransfer(); }
bool LocalCallChannel::IsPreparingTransferOnHold() const { return fsm_->IsPrepareTransferLocalHoldState(); }
bool LocalCallChannel::IsRinging() const { return fsm_->IsRingingState(); }
bool LocalCallChannel::IsStateActive() const { return fsm_->IsLiveState(); }

// Returns false and leaves info untouched until a failure response has been stored, which also
// covers a call that failed because no INVITE was sent. A 488 with a Warning of code 304 gives
// statusCode 488 and warningCode "304". When there are several warnings, only the first is read.
bool LocalCallChannel::GetFailureInfo(CallFailureInfo& info) const {
  if (!failureResponse_) return false;
  const resip::StatusLine& status = failureResponse_->header(resip::h_StatusLine);
  info.statusCode = status.responseCode();
  info.reasonPhrase = Wide(status.reason());
  try {
    if (failureResponse_->exists(resip::h_Warnings) && !failureResponse_->header(resip::h_Warnings).empty()) {
      const resip::WarningCategory& warning = failureResponse_->header(resip::h_Warnings).front();
      info.warningCode = std::to_wstring(warning.code());
      info.warningHost = Wide(warning.hostname());
      info.warningText = Wide(warning.text());
    }
  } catch (const resip::BaseException&) {
    // An unreadable Warning leaves the warning fields as they were.
  }
  return true;
}

resip::NameAddr LocalCallChannel::GetRemoteNameAddr() const { return media_->GetRemoteNameAddr(); }

boost::shared_ptr<IContact> LocalCallChannel::GetContact() const {
  // The contact is built on the first request and then reused, so a later change of the remote
  // party shows only after contact_ has been cleared.
  if (contact_) return contact_;
  // A peer that sent no usable identity still gets a row: it shows as an
  // anonymous party instead of the row failing to build.
  std::optional<RemoteId> identity;
  try {
    identity.emplace(GetRemoteNameAddr(), false);
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::localcallchannel) << L"No remote identity for call " << id_ << L": " << e.what();
  }
  if (!identity) identity.emplace(L"", L"anonymous@anonymous.invalid", L"", L"", true);
  contact_ = boost::make_shared<IContact>(boost::make_shared<Contact>(*identity));
  return contact_;
}
boost::shared_ptr<Session> LocalCallChannel::GetSession() const { return media_->GetSession(); }

std::vector<DiversionInfo> LocalCallChannel::GetDiversionInfo() const { return DiversionInfoOf(GetSession().get()); }

bool LocalCallChannel::GetExtraAddress(resip::NameAddr& address) const {
  if (!extraAddress_) return false;
  address = *extraAddress_;
  return true;
}

void LocalCallChannel::SetInputMute(bool mute) {
  userMuted_ = mute;
  // Only unmuting lifts the lasting mute; a user who mutes an already muted intercom call leaves
  // it in force. stateMuted_ is not touched, so the microphone may stay closed after this.
  if (!mute) mutedUntilUnmute_ = false;
  ApplyMute();
}
bool LocalCallChannel::IsInputMuted() const { return media_->IsMuted(); }

void LocalCallChannel::SetStateMute(bool muted) {
  stateMuted_ = muted;
  ApplyMute();
}

void LocalCallChannel::MuteUntilUserUnmutes() {
  mutedUntilUnmute_ = true;
  ApplyMute();
}

// The microphone opens only when all three reasons are gone. For a received intercom call
// mutedUntilUnmute_ is true, so SetStateMute(false) after a hold still leaves it muted.
// SetInputMute(false) clears the user's two reasons and opens it, unless the state mutes it as
// well. Set the flags and call this; a direct SetMute on the leg would be overwritten by the next
// change.
void LocalCallChannel::ApplyMute() {
  if (media_) media_->SetMute(userMuted_ || stateMuted_ || mutedUntilUnmute_);
}

bool LocalCallChannel::SuspendMedia() {
  if (!media_) return false;
  media_->SuspendMedia();
  return true;
}

bool LocalCallChannel::ResumeMedia() {
  if (!media_) return false;
  media_->ResumeMedia();
  return true;
}

boost::posix_time::time_duration LocalCallChannel::GetDuration() const {
  // A call whose talk time has not started gives not_a_date_time instead of zero, so callers must
  // test for it before doing arithmetic or formatting.
  if (!talkTime_.Running()) return boost::posix_time::time_duration(boost::posix_time::not_a_date_time);
  return boost::posix_time::milliseconds(talkTime_.ElapsedMs());
}

std::wstring LocalCallChannel::GetCallIdText() const { return media_ ? media_->GetCallId() : std::wstring(); }
std::wstring LocalCallChannel::GetSessionText() const { return media_ ? media_->GetCTICallId() : std::wstring(); }

bool LocalCallChannel::MatchesCallId(const std::wstring& callId) const {
  // An empty identifier names no call (a channel before its INVITE has none).
  if (callId.empty()) return false;
  return callId == GetCallIdText() || callId == GetSessionText() || HandlersHaveCallId(callId);
}

// --- user actions ---

void LocalCallChannel::AnswerClickWithText(std::wstring) {
  transferFailed_ = false;
  Post(EvAnswerClicked());
  // Listeners hear of the request after the machine has taken the click, and only for an incoming
  // call. The signal tells of the request, not of a successful answer.
  if (isIncoming_) answerRequested_(Self());
}

void LocalCallChannel::HangupClick() {
  transferFailed_ = false;
  Post(EvHangupCalled());
}

void LocalCallChannel::HoldClick() {
  transferFailed_ = false;
  Post(EvHoldClicked());
}

// The state tells hold from resume.
void LocalCallChannel::UnholdClick() { HoldClick(); }

void LocalCallChannel::TransferClick() {
  transferFailed_ = false;
  Post(EvTransferClicked());
}

void LocalCallChannel::TransferCancelClick() {
  transferFailed_ = false;
  Post(EvTransferCancelClicked());
}

void LocalCallChannel::SilenceRingerClick() {
  transferFailed_ = false;
  Post(EvSilenceRingerClicked());
}

void LocalCallChannel::UnsilenceRingerClick() {
  transferFailed_ = false;
  Post(EvUnsilenceRingerClicked());
}

// Headset keys have their own events, so the machine can treat them apart from clicks. Unlike the
// click methods, they leave transferFailed_ as it is.
void LocalCallChannel::HeadsetAcceptCall() {
  Post(EvHeadsetAcceptCall());
  if (isIncoming_) answerRequested_(Self());
}

void LocalCallChannel::HeadsetTerminateCall() { Post(EvHeadsetTerminateCall()); }
void LocalCallChannel::HeadsetHoldCall() { Post(EvHeadsetHoldCall()); }
void LocalCallChannel::HeadsetResumeCall() { Post(EvHeadsetResumeCall()); }

// --- connections ---

#define MDL_CONNECT(Type, Name, member) \
  Type::Connection LocalCallChannel::Name(const Type::Slot& slot) { return member.Connect(slot); }
MDL_CONNECT(ILocalCallChannel::RecordingSignal, ConnectOnRecordingRequestCompleted, recordingRequestCompleted_)
MDL_CONNECT(ILocalCallChannel::TextSignal, ConnectOnMoveStatus, moveStatus_)
MDL_CONNECT(ILocalCallChannel::TextSignal, ConnectOnParkStatus, parkStatus_)
MDL_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnTalk, talk_)
MDL_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnHold, hold_)
MDL_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnAnswerRequested, answerRequested_)
MDL_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnStateChanged, stateChanged_)
MDL_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnChannelUpdated, channelUpdated_)
MDL_CONNECT(ILocalCallChannel::LevelsSignal, ConnectOnLevelsChanged, levelsChanged_)
MDL_CONNECT(ILocalCallChannel::DurationSignal, ConnectOnDurationChanged, durationChanged_)
MDL_CONNECT(ILocalCallChannel::EncryptionSignal, ConnectOnEncryptionChanged, encryptionChanged_)
MDL_CONNECT(ILocalCallChannel::TransferCompletedSignal, ConnectOnTransferCompleted, transferCompleted_)
MDL_CONNECT(ILocalCallChannel::FlagSignal, ConnectOnMicLevelTooLow, micLevelTooLow_)
MDL_CONNECT(ILocalCallChannel::ChannelSignal, ConnectOnHoldReminder, holdReminder_)
MDL_CONNECT(ILocalCallChannel::TextSignal, ConnectOnIncompatibleMedia, incompatibleMedia_)
#undef MDL_CONNECT

// --- hooks ---

void LocalCallChannel::DoCallingEntry() { SetStatus(StateConnecting); }

void LocalCallChannel::DoFailedEntry() {
  // The failure stays visible for five seconds, then the call hangs itself up through the machine,
  // as a user's hang-up would.
  StartTimer(5000, [this] { Hangup(); });
  SetStatus(StateFailed);
}

void LocalCallChannel::DoFailedExit() {
  if (alertHandler_) alertHandler_->StopSound();
}

void LocalCallChannel::StartRejectStep() {
  // Reject is postponed until the machine has finished the transition that calls this, because the
  // session may answer with notifications that post new events.
  StartTimer(0, [this] { media_->Reject(603); });
}

void LocalCallChannel::DoDisconnectingOutgoingEntry() {
  // A call transferred from music on hold still has its leg.
  EndMusicOnHold();
  // Both steps run after the current transition, with the media released before the dialog is
  // ended.
  StartTimer(0, [this] {
    media_->ReleaseMedia();
    media_->End();
  });
  // Our own end, whether or not the peer has answered our BYE or CANCEL by
  // the removal: a slow peer's answer came after it, and the call was
  // reported ended by an error. What the session tells before then stands.
  if (!terminationHeard_)
    terminatedReason_ = wasConnected_ ? resip::InviteSessionHandler::LocalBye : resip::InviteSessionHandler::LocalCancel;
  // For a connected call hung up at 0 ms, the reason is LocalBye and the removal reports it at 500
  // ms. If the session reports its end at 200 ms, OnTerminated overwrites the reason, and the
  // removal reports that one. A call that was never connected starts from LocalCancel instead.
  StartAsyncDelayedRemovalTimer(500);
  SetStatus(StateDisconnecting);
}

// Unlike the outgoing case, this asks nothing of the leg. It shows the call as disconnected for
// two seconds before the removal.
void LocalCallChannel::DoDisconnectingIncomingEntry() {
  StartAsyncDelayedRemovalTimer(2000);
  SetStatus(StateDisconnected);
}

void LocalCallChannel::DoRejectingEntry() {
  StartRejectStep();
  // The removal does not wait for the rejection to be confirmed; one second after this entry the
  // call goes in any case.
  StartAsyncDelayedRemovalTimer(1000);
  SetStatus(StateDeclining);
}

void LocalCallChannel::DoInitOutgoing() {
  // The INVITE comes before the binding, so that AttachSdpChannel finds the session the leg has
  // after sending.
  const bool sent = media_->Invite();
  AttachSdpChannel();
  // Nothing went out (the leg's security terms refuse the target): the call
  // fails as if refused, instead of "calling" for ever.
  if (!sent) StartTimer(0, [this] { Post(EvOnFinalFailure()); });
}

// --- status and timers ---

void LocalCallChannel::StoreStatus(const State& state) {
  // Stored before the listeners run, so one that asks the channel for its status sees the new
  // value. An exception from a listener is logged and does not undo the change.
  state_ = state;
  try {
    stateChanged_(Self());
  }
  MDL_CATCH_ALL
}

// Adds to the plain status report the outcome of a blind transfer and the mark that the call was
// once connected. Entry actions call it after their timers are set.
void LocalCallChannel::SetStatus(const State& state) {
  StoreStatus(state);
  if (state_ == StateBlindTransferring) {
    const std::optional<RemoteId> target = blindTransferTarget_;
    long code = 0;
    // A refusal of the REFER itself takes precedence over the progress the far end reported by
    // NOTIFY. A REFER refused with 403 gives 403 and sets transferFailed_. A NOTIFY carrying 180
    // or 200 passes that number on without failure, and with neither at hand the code is 0.
    if (referFailureResponse_) {
      code = referFailureResponse_->header(resip::h_StatusLine).responseCode();
    } else if (referNotifyFragment_ && referNotifyFragment_->isResponse()) {
      code = referNotifyFragment_->header(resip::h_StatusLine).responseCode();
    }
    if (code >= 400) transferFailed_ = true;
    const std::wstring party = !target ? std::wstring() : target->IsAnonymous() ? L"Anonymous" : target->ToString();
    try {
      transferCompleted_(Self(), code, party);
    }
    MDL_CATCH_ALL
  } else if (state_ == StateConnected) {
    // From now on our own hang-up is reported as a BYE instead of a CANCEL, and a failed machine
    // ends the dialog instead of declining it.
    wasConnected_ = true;
  }
  WatchFocus();
}

void LocalCallChannel::StartDurationTimer() {
  // A second start while the timer runs changes nothing, so the start time and the talk time are
  // those of the first.
  if (durationTimer_) return;
  startTime_ = Now();
  talkTime_.Start();
  ArmDurationTick();
}

void LocalCallChannel::StopDurationTimer() {
  durationTimer_.reset();
  // Marks a tick that is running at this moment as outdated, so it does not arm the next one after
  // its listeners return.
  ++durationGeneration_;
  durationTicks_ = 0;
}

void LocalCallChannel::ArmDurationTick() {
  // A repeating 1000 ms tick made of one-shots; a listener that stops (or
  // stops and starts) the timer inside a tick is not overridden.
  const unsigned generation = durationGeneration_;
  // Say a tick was armed at generation 0 and a listener stops and restarts the timer during it.
  // The generation is then 1 and the restart has armed its own tick; the old callback still holds
  // 0 and arms nothing. Without the comparison two chains of ticks would run, and the seconds
  // would be counted twice.
  durationTimer_ = timerSource_.StartOneShot(1000, [this, generation] {
    try {
      OnDurationTimer();
    }
    MDL_CATCH_ALL
    if (generation == durationGeneration_) ArmDurationTick();
  });
}

void LocalCallChannel::OnDurationTimer() {
  const int level = manager_.GetSpeechInputLevel();
  maxInputLevel_ = std::max(maxInputLevel_, level);
  // Such a second is not counted and reports neither levels nor duration, but ArmDurationTick
  // keeps ticking, so the reports resume when a voice channel is back.
  if (!media_->HasVoiceChannel()) {
    BLOG_INFO(brisol::log_channel::localcallchannel) << L"VoiceChannel is no longer available";
    return;
  }
  try {
    levelsChanged_(Self(), level, media_->GetSpeechOutputLevel(), media_->GetPerceivedQuality());
  }
  MDL_CATCH_ALL
  ++durationTicks_;
  duration_ = GetDuration();
  try {
    durationChanged_(Self(), duration_);
  }
  MDL_CATCH_ALL
  if (durationTicks_ == 8 && media_->IsSending() && maxInputLevel_ < 2 && !IsHeld() && !media_->IsMuted()) {
    // Raised on the eighth counted tick only, so at most once per run of the timer. Peaks of 0, 1
    // and 1 leave maxInputLevel_ at 1 and raise it; a single peak of 2 prevents it. A call that is
    // held, muted or not sending is expected to be silent and gets no warning.
    micLevelTooLow_(Self(), true);
  }
  // Withdraws the warning. As the peak does not fall during the ticks, this is repeated on each
  // later tick, and listeners must accept the same value again and again.
  if (maxInputLevel_ >= 2) micLevelTooLow_(Self(), false);
}

void LocalCallChannel::OnHoldReminderTimer() { holdReminder_(Self()); }

void LocalCallChannel::StartRinging() {
  const ISettingsManager* settings = account_.GetSettingsManager();
  // Without a settings manager the second call does ring, the same as the setting's default.
  const bool secondRings = !settings || settings->GetBool(L"/general/second-incoming-call-playsound", true);
  const int active = manager_.GetNonHoldedCallsCount();
  if (!alertHandler_) return;
  // With a count of 0 or 1 the normal ring starts. With 2 the in-call ring is used, or nothing at
  // all if the setting turns it off.
  if (active <= 1) {
    alertHandler_->StartAlertRing();
  } else if (secondRings) {
    alertHandler_->StartAlertRingInCall();
  }
}

// Ends the duration ticks at once and removes the channel after the delay. A negative delay counts
// as 0; cast directly to unsigned, -1 would become a wait of many days.
void LocalCallChannel::StartAsyncDelayedRemovalTimer(int ms) {
  StopDurationTimer();
  // The machine's exit actions run during the removal and may ask for another one; the flag keeps
  // terminated and stopped from being reported twice.
  if (removalDone_) return;
  // One removal per call: a later tear-down replaces a pending one.
  removalTimer_ =
      timerSource_.StartOneShot(static_cast<unsigned>(std::max(ms, 0)), [this] { OnAsyncDelayedRemovalTimer(); });
}

void LocalCallChannel::OnAsyncDelayedRemovalTimer() {
  if (removalDone_) return;
  // Set before anything is reported, so a listener that hangs up or stops the call from within its
  // slot cannot start a second removal.
  removalDone_ = true;
  StopDurationTimer();
  // The owner drops its reference on stopped; the channel lives to the end.
  const Ptr keep = Self();
  // The order matters: the status and terminated come first, then the machine is ended, and
  // stopped comes last because the owner lets go of the channel on it. Each step has its own
  // guard, so a listener that throws at terminated does not keep the owner from hearing stopped.
  try {
    if (state_ != StateTerminated) SetStatus(StateTerminated);
    // The code is 0 unless a SIP response ended the call; a BYE or CANCEL is a request and carries
    // no status code.
    terminated_(*this, terminatedReason_, hasTerminatedCode_ ? terminatedCode_ : 0);
  }
  MDL_CATCH_ALL
  try {
    fsm_->terminate();
  }
  MDL_CATCH_ALL
  try {
    stopped_(*this);
  }
  MDL_CATCH_ALL
}

// --- the session's notifications ---

void LocalCallChannel::OnProvisional(const resip::SipMessage& response) {
  media_->UpdateFromMessage(response);
  Post(EvOnProvisional());
  // A 180 gives the machine two events, first the provisional one and then the alerting one. A 183
  // gives only the first.
  if (response.isResponse() && response.header(resip::h_StatusLine).responseCode() == 180) Post(EvOnAlerting());
}

void LocalCallChannel::OnEarlyMedia(resip::ClientInviteSessionHandle handle, const resip::SipMessage&,
                                    const resip::SdpContents& sdp) {
  Post(EvOnEarlyMedia(handle, sdp));
}

void LocalCallChannel::OnConnectedUac(const resip::SipMessage& response) {
  // The leg is used again after the event, and the reaction to the event could otherwise release
  // the channel.
  const Ptr keep = Self();
  Post(EvOnConnectedUac());
  // A peer may tell how it takes DTMF in its final answer alone; that answer
  // is the last word over whatever the ringing said.
  if (media_) media_->UpdateFromMessage(response);
}

void LocalCallChannel::OnConnectedUas() { Post(EvOnConnectedUas()); }

void LocalCallChannel::OnFinalFailure(const resip::SipMessage& response) {
  // The response is copied because the reference belongs to the session's notification, and stored
  // before the event so that GetFailureInfo can answer listeners the event sets off.
  failureResponse_ = std::make_unique<resip::SipMessage>(response);
  Post(EvOnFinalFailure());
}

void LocalCallChannel::OnTerminated(TerminatedReason reason, const resip::SipMessage* message) {
  transferFailed_ = false;
  terminatedReason_ = reason;
  // Set before the event is posted: if the machine then enters its disconnecting state,
  // DoDisconnectingOutgoingEntry sees it and does not replace the session's reason with its own.
  terminationHeard_ = true;
  // Nothing read from the message may keep the machine from hearing the end.
  try {
    if (message && message->isResponse()) {
      terminatedCode_ = message->header(resip::h_StatusLine).responseCode();
      hasTerminatedCode_ = true;
    } else if (message && message->isRequest()) {
      if (reason == resip::InviteSessionHandler::RemoteCancel) {
        const int cause = Session::ReasonCause(message);
        // A CANCEL whose Reason header gives cause 200 sets the detail to 200. A negative result
        // means no cause was found, and the detail stays as it was.
        if (cause >= 0) terminatedDetail_ = cause;
      }
      terminatingRequest_ = std::make_unique<resip::SipMessage>(*message);
    }
  }
  MDL_CATCH_ALL
  Post(EvOnTerminated());
}

void LocalCallChannel::OnRemoteOffer(const resip::SdpContents& offer) { Post(EvOnRemoteOffer(offer)); }

void LocalCallChannel::OnOfferRequired() { Post(EvOnOfferRequired()); }

void LocalCallChannel::OnReferAccepted() { Post(EvReferAccepted()); }

void LocalCallChannel::OnReferFailed(const resip::SipMessage& response) {
  // Stored before the event, because SetStatus takes the transfer's result code from this
  // response.
  referFailureResponse_ = std::make_unique<resip::SipMessage>(response);
  Post(EvReferFailed());
}

void LocalCallChannel::OnEarlyMediaUpdate(resip::ClientInviteSessionHandle handle) {
  BLOG_INFO_UC(brisol::log_channel::localcallchannel, GetCallIdText())
      << L"Calling OnEarlyMediaUpdate, cis id=" << handle.getId();
  Post(EvOnEarlyMediaUpdate(handle));
}

void LocalCallChannel::OnRemoteAnswer(resip::InviteSession* session, const resip::SdpContents& sdp) {
  Post(EvOnRemoteAnswer(sdp, session));
}

void LocalCallChannel::OnReplaced(boost::shared_ptr<Session> session, const resip::SipMessage& invite, bool join) {
  // A newer replacement supersedes one not taken yet.
  if (replacing_ && replacing_ != session) replacing_->Reject(486);
  // The replacement waits in these members while the machine decides. SwapToReplacingSession takes
  // it over, RefuseReplacement rejects it, and both clear replacing_.
  replacing_ = std::move(session);
  replacingJoins_ = join;
  replacingParty_ = resip::NameAddr();
  try {
    if (replacing_) {
      // The session knows its remote party best; the INVITE's From serves only when no session
      // came along. If neither can be read, the party stays empty and the event is still posted.
      replacingParty_ = replacing_->GetRemoteParty();
    } else if (invite.exists(resip::h_From)) {
      replacingParty_ = invite.header(resip::h_From);
    }
  }
  MDL_CATCH_ALL
  Post(EvOnReplaced());
}

void LocalCallChannel::RefuseReplacement() {
  BLOG_INFO_UC(brisol::log_channel::localcallchannel, GetCallIdText())
      << LogPrefix() << L"LocalCallChannel: a replacement this call cannot take is refused";
  if (replacing_) replacing_->Reject(486);
  replacing_.reset();
}

void LocalCallChannel::SwapToReplacingSession() {
  // The old leg is put behind a shared pointer because the timer function below must be copyable,
  // which a lambda that captures a unique_ptr is not.
  auto old = std::make_shared<std::unique_ptr<ICallMedia>>(std::move(media_));
  try {
    media_ = (*old)->MakeReplacement(replacing_, replacingParty_);
  } catch (...) {
    // The old leg goes back in place before the exception travels on, so media_ is not left null
    // and the call can still be ended.
    media_ = std::move(*old);
    throw;
  }
  replacing_.reset();
  // The new leg keeps the microphone as the user has it.
  try {
    ApplyMute();
  }
  MDL_CATCH_ALL
  answerReplacement_ = true;
  // Binds the new leg's session and drops the old bindings, so the end of the old leg, started
  // below, is not taken for the end of this call.
  AttachSdpChannel();
  if (replacingJoins_) {
    BLOG_INFO_UC(brisol::log_channel::localcallchannel, GetCallIdText())
        << LogPrefix() << L"LocalCallChannel: a joining call takes this one over; the joined dialog stays";
    // In a join the earlier dialog lives on, so it is handed over instead of ended, and the
    // referrer is not told of a replacement.
    KeepJoinedSession(std::move(*old));
    return;
  }
  ReportReplacedToReferrer();
  // The old leg ends after the notification that brought the replacement
  // has returned: its session may be the one still reporting.
  StartTimer(0, [old] {
    (*old)->End();
    // Frees the leg now. The stored timer function holds its own share of the pointer and may stay
    // in timers_ for as long as the channel lives.
    old->reset();
  });
}

// Gives true once for each swap and clears the mark, so the machine answers a replacing call a
// single time.
bool LocalCallChannel::TakeReplacement() { return std::exchange(answerReplacement_, false); }

void LocalCallChannel::EmitIncompatibleMedia(const std::wstring& text) {
  try {
    incompatibleMedia_(Self(), text);
  }
  MDL_CATCH_ALL
}

// --- hold, resume and music on hold ---

void LocalCallChannel::OnRemoteSdpChanged(resip::InviteSession* session, const resip::SdpContents& sdp) {
  Post(EvOnRemoteSdpChanged(sdp, session));
}

void LocalCallChannel::OnOfferRejected(const resip::SipMessage* response) { Post(EvOnRemoteOfferRejected(response)); }

// A hold request that got no reply is handled as a rejected offer. The null response tells the
// machine that no SIP answer stands behind it.
void LocalCallChannel::OnHoldRequestGivenUp() { Post(EvOnRemoteOfferRejected(nullptr)); }

// Creates the leg to the music server, routes its notifications to the machine and keeps a copy of
// our current session description. False means no music leg exists, either because no server is
// configured or because none could be made.
bool LocalCallChannel::StartMusicOnHold() {
  if (!musicServer_) return false;
  std::unique_ptr<moh::IMusicOnHoldLeg> leg;
  try {
    // A maker given in the context takes the place of the engine's session factory. On the other
    // way each link, engine, agent and factory, may be null, and the method then returns false.
    if (makeMohLeg_) {
      leg = makeMohLeg_(*musicServer_);
    } else {
      IEngine* engine = account_.GetEngine();
      IUAServices* agent = engine ? engine->GetUserAgent() : nullptr;
      SessionFactory* factory = agent ? agent->GetSessionFactory() : nullptr;
      if (factory) leg = std::make_unique<moh::MusicOnHoldFsm>(account_.GetUserProfile(), *factory, *musicServer_,
                                                               timerSource_);
    }
  } catch (const std::exception& e) {
    BLOG_ERROR_UC(brisol::log_channel::localcallchannel, GetCallIdText())
        << LogPrefix() << L"LocalCallChannel::StartMusicOnHold, no leg to the music server: " << e.what();
    leg.reset();
  }
  // An earlier music leg is retired even if no new one could be made, so a false result leaves no
  // music running.
  EndMusicOnHold();
  if (!leg) return false;
  mohSession_ = std::move(leg);
  moh::IMusicOnHoldLeg& m = *mohSession_;
  // Offers and answers from the music server arrive as events of their own, so the machine can
  // tell them from those of the remote party.
  mohConnections_.push_back(m.ConnectOnRemoteOffer(
      [this](const resip::SipMessage&, const resip::SdpContents& sdp) { Post(EvOnMohOffer(sdp)); }));
  mohConnections_.push_back(m.ConnectOnRemoteAnswer(
      [this](const resip::SipMessage&, const resip::SdpContents& sdp) { Post(EvOnMohAnswer(sdp)); }));
  mohConnections_.push_back(m.ConnectOnOfferRequired([this](const resip::SipMessage&) { Post(EvOnMohOfferRequired()); }));
  mohConnections_.push_back(m.ConnectOnTerminated([this] { Post(EvOnMohTerminated()); }));
  mohConnections_.push_back(
      m.ConnectOnOfferRejected([this](const resip::SipMessage* message) { Post(EvOnMohOfferRejected(message)); }));
  // Taken before the machine starts exchanging descriptions with the music server.
  // DropSavedLocalSdp releases it.
  savedLocalSdp_ = std::make_unique<resip::SdpContents>(media_->GetLocalSdp());
  return true;
}

void LocalCallChannel::EndMusicOnHold() {
  // Disconnected first, so a leg being retired can no longer post events. This holds even when no
  // leg is left.
  mohConnections_.clear();
  if (!mohSession_) return;
  // The leg is only set aside here, because this can run inside one of its own notifications, for
  // instance when the music server ended the session. The zero-delay timer destroys it after that
  // call has returned.
  retiredMohSessions_.push_back(std::move(mohSession_));
  StartTimer(0, [this] { retiredMohSessions_.clear(); });
}

void LocalCallChannel::DropSavedLocalSdp() { savedLocalSdp_.reset(); }

namespace {

// A listener that throws is logged, and the call goes on.
template <class SignalT, class... Args>
void EmitGuarded(const SignalT& signal, Args&&... args) {
  try {
    signal(std::forward<Args>(args)...);
  }
  MDL_CATCH_ALL
}

}  // namespace

void LocalCallChannel::EmitHoldSucceeded() { EmitGuarded(holdSucceeded_, *this); }
void LocalCallChannel::EmitHoldFailed() { EmitGuarded(holdFailed_, *this); }
void LocalCallChannel::EmitUnholdSucceeded() { EmitGuarded(unholdSucceeded_, *this); }
void LocalCallChannel::EmitUnholdFailed() { EmitGuarded(unholdFailed_, *this); }
// Not while the channel is being destroyed (its exit actions run then): its
// listeners hear of its end otherwise, never of a null call.
void LocalCallChannel::EmitStateChanged() {
  // The hold signals above pass the channel by reference and need no such test; this one hands out
  // a shared pointer.
  if (const Ptr self = Self()) EmitGuarded(stateChanged_, self);
}

void LocalCallChannel::ClearLevels() {
  if (const Ptr self = Self()) EmitGuarded(levelsChanged_, self, 0, 0, 0);
}

void LocalCallChannel::HoldOtherCalls() {
  // A call that cannot hold now (ringing, being set up, ending, on hold
  // already) is passed over. This call is known by its id: the manager
  // holds its proxy, not the channel.
  std::vector<boost::shared_ptr<ICallControl>> others;
  for (const auto& channel : manager_.GetChannels()) {
    // OperationPending picks out the calls that would really start a hold now. An intercom call
    // answers OperationNotPossible and is left alone.
    if (channel && channel->GetId() != id_ && channel->CanHold() == OperationPending) others.push_back(channel);
  }
  // One controller per request; its result is heard once, and a result of an
  // earlier request can no longer reach the machine.
  holdOthersResult_.reset();
  holdOthers_ = std::make_unique<CallController>(manager_, std::move(others), timerSource_);
  holdOthersResult_ = holdOthers_->ConnectOnResult([this](bool held) {
    // The connection is dropped before the event is posted, since the machine's reaction may call
    // HoldOtherCalls again and store a new connection here.
    holdOthersResult_.reset();
    if (held) {
      Post(EvHoldOtherSuccess());
    } else {
      Post(EvHoldOtherFailed());
    }
  });
  // Started last, after the slot is connected, so that a result reported at once, as is possible
  // with no other calls to hold, is not lost.
  holdOthers_->HoldCalls();
}

int LocalCallChannel::GetRecordingSupport() const {
  const boost::shared_ptr<Session> session = media_->GetSession();
  return session ? session->GetRecordingSupport() : 0;
}

bool LocalCallChannel::IsConferencePeer() const {
  // The conference parameters may stand in the URI, inside the angle brackets, or after them as
  // parameters of the header. Both places are checked, and one parameter in either of them is
  // enough.
  const resip::NameAddr remote = GetRemoteNameAddr();
  return remote.uri().exists(p_confId) || remote.uri().exists(p_adHocConfId) || remote.exists(p_confId) ||
         remote.exists(p_adHocConfId);
}

}  // namespace mdl

namespace mdl {

// The events the channel's other sources hand to the machine.
template void LocalCallChannel::Post(const EvTransferToNameAddr&);
template void LocalCallChannel::Post(const EvTransferToChannel&);
template void LocalCallChannel::Post(const EvOnReferNotifyActive&);
template void LocalCallChannel::Post(const EvOnReferNotifyTerminated&);
template void LocalCallChannel::Post(const EvHoldOtherSuccess&);
template void LocalCallChannel::Post(const EvHoldOtherFailed&);
template void LocalCallChannel::Post(const EvOtherTerminated&);

}  // namespace mdl
