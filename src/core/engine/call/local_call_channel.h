#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brisolutils/timer_source.h"
#include "engine/call/call_controller.h"
#include "engine/call/icall_media.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/transfer_options.h"
#include "engine/contact/remote_id.h"
#include "resip/dum/handles.h"
#include "resip/dum/invite_session_handler.h"

namespace resip {
class InviteSession;
class SdpContents;
class SipMessage;
class Uri;
}  // namespace resip

namespace mdl {

class AdHocConfEvent;
class AdHocConfSubscription;
class DefaultJoinSessionHandler;
class DefaultReferredSessionHandler;
class DefaultSessionHandler;
class IAlertHandler;
class ILocalCallManager;
class InfoTransactionHandle;
class IOneShotTimer;
class IRecordingLegServices;
class ITimerSource;
class LocalCallChannelFsm;
namespace moh {
class IMusicOnHoldLeg;
}

// Makes a call's leg to the music-on-hold server `server`.
using MohLegMaker = std::function<std::unique_ptr<moh::IMusicOnHoldLeg>(const resip::NameAddr& server)>;

// Subscribes to the conference of the focus at `focus` ("conference"
// package); null when no subscription can be made.
using ConferenceSubscriber = std::function<std::unique_ptr<AdHocConfSubscription>(const resip::Uri& focus)>;

// What every call of an account is made with.
struct CallChannelContext {
  ILocalCallManager& manager;
  IUserAccount& account;
  boost::shared_ptr<IAlertHandler> alertHandler;
  // The program's timers (mdl::GlibTimerSource()); tests move a clock by hand.
  ITimerSource& timers;
  // Empty: the leg goes through the account's user agent.
  MohLegMaker makeMohLeg = {};
  // What recording through the recording server needs of the call's legs;
  // empty: such a recording cannot be started (a start is answered failed).
  boost::shared_ptr<IRecordingLegServices> recordingLegs = {};
  // Empty: through the account's user agent.
  ConferenceSubscriber subscribeConference = {};
};

// Makes the call's media leg; may throw the media library's exception, in
// which case no channel is made.
using CallMediaMaker = std::function<std::unique_ptr<ICallMedia>()>;

// One SIP call of this device, from its creation by the call manager to its
// removal: owns the call's media leg, its state machine and its timers.
// Always held by a boost::shared_ptr (it hands itself to its listeners).
class LocalCallChannel : public ILocalCallChannel {
 public:
  using TerminatedReason = resip::InviteSessionHandler::TerminatedReason;

  // An incoming call; its media leg already holds the session.
  LocalCallChannel(const std::wstring& id, const CallChannelContext& context, const resip::NameAddr& remoteParty,
                   const CallMediaMaker& makeMedia, std::wstring subject, int autoAnswerDelayMs);
  // An outgoing call; the INVITE goes out on InitOutgoing.
  LocalCallChannel(const std::wstring& id, const CallChannelContext& context, const resip::NameAddr& target,
                   const CallMediaMaker& makeMedia, bool outgoingFlag);
  ~LocalCallChannel() override;

  LocalCallChannel(const LocalCallChannel&) = delete;
  LocalCallChannel& operator=(const LocalCallChannel&) = delete;

  // A further address of an incoming caller, set right after creation.
  void SetExtraAddress(const resip::NameAddr& address) { extraAddress_ = address; }
  // The sounds of this call from now on (a leg whose end must stay quiet).
  void SetAlertHandler(const boost::shared_ptr<IAlertHandler>& handler) { alertHandler_ = handler; }

  // The channels in existence in this process.
  static int LiveChannelCount();

  // --- ICallControl ---
  void Intrude(int mode) override;
  void InitOutgoing() override;
  void AnswerClick() override;
  OperationResult Hold() override;
  OperationResult CanHold() override;
  OperationResult Unhold() override;
  void Hangup() override;
  bool IsHeld() const override;
  bool IsAlerting() const override;
  bool IsTerminated() const override;
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot& slot) override;
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override;

  // --- IStoppable: Stop hangs up; ForceStop throws ForceException ---
  void Stop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override;

  // --- ILocalCallChannel ---
  std::wstring GetStateText() const override;
  bool IsIncoming() const override { return isIncoming_; }
  std::wstring GetId() const override { return id_; }
  bool GetFailureInfo(CallFailureInfo& info) const override;
  std::int32_t GetTerminatedReason() const override { return terminatedReason_; }
  std::int32_t GetTerminatedDetail() const override { return terminatedDetail_; }
  resip::NameAddr GetRemoteNameAddr() const override;
  boost::shared_ptr<IContact> GetContact() const override;
  std::int32_t GetRecordState() const override { return recordState_; }
  bool IsRecording() const override { return recordState_ != 0; }
  void SetRecordState(bool recording) override { recordState_ = recording ? 3 : 0; }
  RecordingSignal::Connection ConnectOnRecordingRequestCompleted(const RecordingSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnMoveStatus(const TextSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnParkStatus(const TextSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnTalk(const ChannelSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnHold(const ChannelSignal::Slot& slot) override;
  void AnswerClickWithText(std::wstring text) override;
  ChannelSignal::Connection ConnectOnAnswerRequested(const ChannelSignal::Slot& slot) override;
  void HangupClick() override;
  void HoldClick() override;
  void UnholdClick() override;
  void TransferClick() override;
  void TransferCancelClick() override;
  void SilenceRingerClick() override;
  void UnsilenceRingerClick() override;
  bool IsInitial() const override;
  bool CanAnswer() const override;
  bool CanHangup() const override;
  bool IsTalking() const override;
  bool IsOnLocalHold() const override;
  bool IsTransferring() const override;
  bool CanTransfer() const override;
  bool IsPreparingTransferOnHold() const override;
  bool IsRinging() const override;
  bool IsTransferFailed() const override { return transferFailed_; }
  bool IsStateActive() const override;
  State GetState() const override { return state_; }
  boost::shared_ptr<Session> GetSession() const override;
  bool GetExtraAddress(resip::NameAddr& address) const override;
  void SetInputMute(bool mute) override;
  bool IsInputMuted() const override;
  void HeadsetAcceptCall() override;
  void HeadsetTerminateCall() override;
  void HeadsetHoldCall() override;
  void HeadsetResumeCall() override;
  boost::posix_time::ptime GetStartTime() const override { return startTime_; }
  std::vector<DiversionInfo> GetDiversionInfo() const override;
  boost::posix_time::time_duration GetDuration() const override;
  std::wstring GetCallIdText() const override;
  std::wstring GetSessionText() const override;
  bool MatchesCallId(const std::wstring& callId) const override;
  ChannelSignal::Connection ConnectOnStateChanged(const ChannelSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnChannelUpdated(const ChannelSignal::Slot& slot) override;
  LevelsSignal::Connection ConnectOnLevelsChanged(const LevelsSignal::Slot& slot) override;
  DurationSignal::Connection ConnectOnDurationChanged(const DurationSignal::Slot& slot) override;
  EncryptionSignal::Connection ConnectOnEncryptionChanged(const EncryptionSignal::Slot& slot) override;
  TransferCompletedSignal::Connection ConnectOnTransferCompleted(const TransferCompletedSignal::Slot& slot) override;
  FlagSignal::Connection ConnectOnMicLevelTooLow(const FlagSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnHoldReminder(const ChannelSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnIncompatibleMedia(const TextSignal::Slot& slot) override;
  bool GetOutgoingFlag() const override { return outgoingFlag_; }
  bool IsAdHocConferenceCall() const override { return adHocConferenceCall_; }
  // Marks the call the ad-hoc conference made for itself, right after creation.
  void SetAdHocConferenceCall() { adHocConferenceCall_ = true; }

  // --- transfer, park and camp-on (local_call_channel_transfer.cpp) ---
  OperationResult TransferTo(boost::shared_ptr<ICallControl> other) override;
  OperationResult TransferTo(const RemoteId& target, bool diversionBypass, bool toVoicemail, bool waitForFinalNotify,
                             bool holdBeforeTransfer, bool holdWithoutMusic) override;
  OperationResult TransferToNameAddr(const RemoteId& target, const TransferOptions& options) override;
  void ParkClick() override;
  void CampOnClick() override;
  bool GetCampOnInfo(RemoteId& party, std::int32_t& initialReceived) const override;
  OperationResult CampOnTo(const RemoteId& target, bool holdAndWait) override;
  bool GetParkState() const override;
  bool CanRequeue() const override;
  std::wstring GetCallInformation() const override;
  std::string GetInitialTargetUser() const override;
  bool HasValidHandle() const override;
  VoiceChannel* GetVoiceChannel() const override;
  std::wstring GetOriginalCallId() const override;
  std::wstring GetDiversionReason() const override;
  void PlayAlertSound(const std::wstring& path) override;
  // Drops the media of a call that has ended but is still held (the proxy
  // of a stopped call); the session is left alone.
  void ReleaseMedia();
  std::int32_t GetRecordingAvailability() const override { return GetRecordingCapability(); }

  void DoProxyHookA() override {}
  void DoProxyHookB() override {}
  void DoProxyHookC() override {}
  void DoCallingEntry() override;
  void DoFailedEntry() override;
  void DoFailedExit() override;
  void DoInitialEntry() override {}
  void StartRejectStep() override;
  void DoDisconnectingOutgoingEntry() override;
  void DoDisconnectingIncomingEntry() override;
  void DoRejectingEntry() override;
  void DoTransferringEntry() override { transferring_ = true; }
  void DoTransferringExit() override;
  void DoBlindTransferringExit() override {}
  OperationResult DoHoldingOtherEntry() override;
  void DoHoldingOtherExit() override {}
  void DoAttendedTransferringReplacesExit() override {}
  void DoUserInitiatedTransferEntry() override;
  void DoInitOutgoing() override;
  void StartAsyncDelayedRemovalTimer(int ms) override;
  void SetStatus(const State& state) override;
  IUserAccount& GetUserAccount() override { return account_; }
  void StartDurationTimer() override;
  void StopDurationTimer() override;

  // --- the call manager's suspension around a change of sound devices ---
  bool SuspendMedia() override;
  bool ResumeMedia() override;

  // --- requests inside a connected call (local_call_channel_incall.cpp) ---
  void RequestRecording(bool start) override;
  // --- the conference of a call to a focus (local_call_channel_incall.cpp) ---
  // Each document of the focus: kept, and its recording state followed.
  void OnConfUpdated(const AdHocConfEvent& document);
  // A document with an entity has come.
  bool HasConferenceDescription() const;
  // The last document; null while none came.
  const AdHocConfEvent* GetConferenceDescription() const { return confEvent_.get(); }
  // 1 when the far end records by our request, 0 when it does not, 2 when
  // it said it cannot (or there is no session).
  int GetRecordingCapability() const;
  bool SendDtmf(int tone) override;
  // The recording request's answer: whether it was a start, whether the
  // server took it, its status code.
  void OnRecordRequestDone(bool start, bool success, int code);
  // The server asks to hold the call, or to take it up (answer it, or
  // resume it from our hold); the talk request counts only over the
  // account's server connection, since it opens the microphone.
  void OnHoldRequest(const resip::SipMessage& notify);
  void OnTalkRequest(const resip::SipMessage& notify);
  void OnUpdateWithNoContent(const resip::SipMessage& update);

  // --- a REFER the far end sent (local_call_channel_refer.cpp) ---
  // Keeps the REFER and hands it to the machine; a REFER no state takes is
  // refused with 486, so each gets one answer.
  void OnRefer(resip::ServerSubscriptionHandle subscription, const resip::SipMessage& refer);
  bool HasReceivedRefer() const { return receivedRefer_ != nullptr; }
  // Refuses the kept REFER with `code` and forgets it.
  void RefuseRefer(int code);
  // Accepts the kept REFER (202) and becomes a call to its Refer-To target,
  // keeping the referrer's dialog aside; false, with the REFER refused
  // (400 without Refer-To, 503 when no call could be placed) and the call
  // as it was, otherwise.
  bool AcceptRefer();
  // Whether a call placed for a REFER is under way (the referrer's dialog
  // is kept aside).
  bool HasReferredSession() const { return referredHandler_ != nullptr; }
  // The call to the Refer-To target failed: back to the referrer's dialog.
  void RestoreReferredSession();
  // The call to the Refer-To target was answered: the referrer's dialog is
  // left to end by itself.
  void DropReferredSession();

  // --- what the session's notifications are turned into ---
  void OnProvisional(const resip::SipMessage& response);
  void OnEarlyMedia(resip::ClientInviteSessionHandle handle, const resip::SipMessage& response,
                    const resip::SdpContents& sdp);
  void OnConnectedUac(const resip::SipMessage& response);
  void OnConnectedUas();
  void OnFinalFailure(const resip::SipMessage& response);
  void OnTerminated(TerminatedReason reason, const resip::SipMessage* message);
  void OnRemoteOffer(const resip::SdpContents& offer);
  void OnOfferRequired();
  void OnReferAccepted();
  void OnReferFailed(const resip::SipMessage& response);

  // --- for the machine's states ---
  ICallMedia& Media() { return *media_; }
  // The microphone as the call's state wants it: off during early media, on
  // hold and while a transfer is prepared. The user's mute (SetInputMute)
  // stays in force beside it: either keeps the microphone off.
  void SetStateMute(bool muted);
  // Off from now on until the user unmutes (SetInputMute with false), in
  // every state: an intercom call that answered itself.
  void MuteUntilUserUnmutes();
  IAlertHandler* AlertHandler() const { return alertHandler_.get(); }
  ILocalCallManager& Manager() { return manager_; }
  bool WasConnected() const { return wasConnected_; }
  // The ring decision: the ring tone while fewer than two calls are not on
  // hold, else the in-call tone when "/general/second-incoming-call-playsound".
  void StartRinging();
  // The session was ended the way the current state needs: by a 603 while an
  // incoming call alerts, by CANCEL or BYE otherwise (from a 0 ms timer).
  void EndDialogAfterFailure();
  // The hold reminder of a call on local hold (30 s).
  void OnHoldReminderTimer();
  // Text for log records: "(<address>): ".
  std::wstring LogPrefix() const;

  // --- hold, resume and music on hold ---
  // A changed remote SDP, and a refusal of our offer (null: none came, the
  // offer could not be sent).
  void OnRemoteSdpChanged(resip::InviteSession* session, const resip::SdpContents& sdp);
  void OnOfferRejected(const resip::SipMessage* response);
  bool HasMusicServer() const { return musicServer_ != nullptr; }
  moh::IMusicOnHoldLeg* MohSession() const { return mohSession_.get(); }
  // Calls the music-on-hold server (replacing an earlier leg) and keeps the
  // SDP in force now; false, with no leg, when the leg cannot be made.
  bool StartMusicOnHold();
  // The leg is let go at once and deleted (its dialog ended) on the next
  // tick: it may be the one reporting right now.
  void EndMusicOnHold();
  const resip::SdpContents* SavedLocalSdp() const { return savedLocalSdp_.get(); }
  void DropSavedLocalSdp();
  void EmitHoldSucceeded();
  void EmitHoldFailed();
  void EmitUnholdSucceeded();
  void EmitUnholdFailed();
  void EmitStateChanged();
  // levelsChanged with zeros: listeners clear their level display.
  void ClearLevels();
  // 1 when the session's peer supports recording.
  int GetRecordingSupport() const;
  // The far end is a conference ("conf-id" or "ad-hoc-conf-id").
  bool IsConferencePeer() const;
  bool IsTransferInProgress() const { return transferring_; }
  // A hold or resume whose re-INVITE could never be sent ends as a refused one.
  void OnHoldRequestGivenUp();

  // --- set-up and tear-down: what the set-up states read and do ---
  ITimerSource& Timers() { return timerSource_; }
  // Negative: the call is not answered by itself.
  int AutoAnswerDelay() const { return autoAnswerDelayMs_; }
  // The BYE or CANCEL that ended the call, null when none came.
  const resip::SipMessage* TerminatingRequest() const { return terminatingRequest_.get(); }
  void EmitIncompatibleMedia(const std::wstring& text);
  // Holds every other call not on hold; the outcome comes to the machine
  // as EvHoldOtherSuccess or EvHoldOtherFailed, once.
  void HoldOtherCalls();
  void OnEarlyMediaUpdate(resip::ClientInviteSessionHandle handle);
  void OnRemoteAnswer(resip::InviteSession* session, const resip::SdpContents& sdp);
  // A session that takes this call over (an INVITE with Replaces, or Join).
  void OnReplaced(boost::shared_ptr<Session> session, const resip::SipMessage& invite, bool join);
  // ReplacedInitial: the call moves onto the replacing session; the old
  // one ends.
  void SwapToReplacingSession();
  // The replacing session is refused (486): this state keeps its call.
  void RefuseReplacement();
  // Once after a swap: the call that replaced ours is answered at once.
  bool TakeReplacement();

  // --- transfer: what the transfer states read and do ---
  // Keeps the sipfrag of a NOTIFY of our REFER and returns its status code;
  // 0 when the NOTIFY carries no readable one.
  int SetBlindTransferStatusResponse(const resip::SipMessage& notify);
  void OnReferNotifyActive(const resip::SipMessage& notify);
  // Null: the subscription ended without a NOTIFY (a time-out).
  void OnReferNotifyTerminated(const resip::SipMessage* message);
  void StoreTransferTarget(const RemoteId& target, const TransferOptions& options);
  void StoreTransferChannel(boost::shared_ptr<ICallControl> other);
  // The transfer button on a held call.
  void StartUserTransfer();
  // A transfer is over, or goes back to the choice of a target: neither
  // an address nor a partner call of the last attempt stays.
  void ClearTransferTargets();
  bool HasTransferTarget() const { return blindTransferTarget_.has_value(); }
  const TransferOptions& GetTransferOptions() const { return transferOptions_; }
  ICallControl* TransferChannel() const { return transferChannel_.get(); }
  bool IsUserTransfer() const { return userTransfer_; }
  void StopTransferring() { transferring_ = false; }
  void StopWatchingOtherHold() {
    otherHoldSucceeded_.reset();
    otherHoldFailed_.reset();
  }
  // Sends the blind REFER; false when there is no target to send it to.
  bool DoBlindTransferringEntry();
  // Sends the REFER with Replaces for the partner call, then lets it go;
  // throws std::runtime_error when there is none or it cannot be named.
  void DoAttendedTransferringReplacesEntry();
  // The call waits for the user to pick a target.
  void AwaitTransferTarget();
  // transferSucceeded or transferUnsuccessful, from a 0 ms timer: after the
  // transition that left the transfer.
  void ReportTransferOutcome(bool succeeded);
  // The partner's party refused the call that was to replace ours (the
  // sipfrag's `code`): told as a blind transfer's failure is, with the
  // partner as its destination, so that the user learns why both calls
  // are back on hold.
  void ReportAttendedTransferFailure(int code);
  // The code of the answer that refused our last REFER; 0 without one.
  int GetReferFailureCode() const;


 protected:
  // The status and its report, without what the status means for the call
  // (talked, transfer outcome).
  void StoreStatus(const State& state);

 private:
  LocalCallChannel(const std::wstring& id, const CallChannelContext& context, bool incoming);
  void CreateMedia(const CallMediaMaker& makeMedia);
  void Init();
  // Binds the media leg's session (when it has one) to this channel.
  void AttachSdpChannel();
  void OnAsyncDelayedRemovalTimer();
  void OnDurationTimer();
  void ArmDurationTick();
  // Starts a one-shot timer owned by the channel; it dies with the channel.
  void StartTimer(unsigned ms, std::function<void()> function);
  template <class Event>
  void Post(const Event& event);
  Ptr Self();

  ChannelSignal stateChanged_;
  ChannelSignal channelUpdated_;
  const std::wstring id_;
  IUserAccount& account_;
  State state_ = StateIdle;
  std::unique_ptr<ICallMedia> media_;
  boost::shared_ptr<IAlertHandler> alertHandler_;
  std::int32_t recordState_ = 0;
  bool transferFailed_ = false;
  bool wasConnected_ = false;
  TerminatedSignal terminated_;
  LevelsSignal levelsChanged_;
  DurationSignal durationChanged_;
  StoppedSignal stopped_;
  OutcomeSignal holdSucceeded_;
  OutcomeSignal holdFailed_;
  OutcomeSignal unholdSucceeded_;
  OutcomeSignal unholdFailed_;
  OutcomeSignal transferSucceeded_;
  OutcomeSignal transferUnsuccessful_;
  TextSignal moveStatus_;
  TextSignal parkStatus_;
  FlagSignal micLevelTooLow_;
  ChannelSignal holdReminder_;
  TextSignal incompatibleMedia_;
  ChannelSignal answerRequested_;
  ChannelSignal talk_;
  ChannelSignal hold_;
  std::unique_ptr<LocalCallChannelFsm> fsm_;
  // When the call was connected, on the wall clock (shown and stored), and
  // its length since, on the steady clock.
  boost::posix_time::ptime startTime_;
  mdl::Stopwatch talkTime_;
  boost::posix_time::time_duration duration_;
  int durationTicks_ = 0;
  std::unique_ptr<resip::SipMessage> failureResponse_;
  bool transferring_ = false;
  bool userTransfer_ = false;
  const bool isIncoming_;
  boost::shared_ptr<ICallControl> transferChannel_;
  TerminatedSignal::Connection transferChannelTerminated_;
  OutcomeSignal::Connection otherHoldSucceeded_;
  OutcomeSignal::Connection otherHoldFailed_;
  std::optional<RemoteId> blindTransferTarget_;
  TransferOptions transferOptions_;
  mutable boost::shared_ptr<IContact> contact_;
  std::unique_ptr<resip::NameAddr> musicServer_;
  std::optional<resip::NameAddr> extraAddress_;
  std::wstring subject_;
  int autoAnswerDelayMs_ = -1;
  int maxInputLevel_ = 0;
  std::int32_t terminatedReason_ = 0;
  // The session has said how it ended (OnTerminated).
  bool terminationHeard_ = false;
  std::int32_t terminatedDetail_ = 0;
  bool hasTerminatedCode_ = false;
  std::int32_t terminatedCode_ = 0;
  std::unique_ptr<resip::SipMessage> terminatingRequest_;
  std::unique_ptr<resip::SipMessage> referFailureResponse_;
  // Whom the REFER with Replaces hands our party to: the partner call
  // itself is let go once that REFER is out.
  std::wstring attendedTarget_;
  std::unique_ptr<resip::SipMessage> referNotifyFragment_;
  ILocalCallManager& manager_;
  EncryptionSignal encryptionChanged_;
  TransferCompletedSignal transferCompleted_;
  ICallMedia::EncryptionSignal::Connection encryptionConnection_;
  bool outgoingFlag_ = false;
  bool adHocConferenceCall_ = false;
  bool endingAfterFailure_ = false;
  unsigned durationGeneration_ = 0;
  RecordingSignal recordingRequestCompleted_;
  ITimerSource& timerSource_;
  // Why the microphone is off; the leg is muted while any of them holds.
  bool userMuted_ = false;
  bool stateMuted_ = false;
  bool mutedUntilUnmute_ = false;
  void ApplyMute();
  // --- hold, resume and music on hold ---
  MohLegMaker makeMohLeg_;
  ConferenceSubscriber subscribeConference_;
  // The conference of a call to a focus, made once when the call first
  // connects, and its last document.
  std::unique_ptr<AdHocConfSubscription> confSubscription_;
  boost::shared_ptr<boost::signals2::scoped_connection> confConnection_;
  boost::shared_ptr<AdHocConfEvent> confEvent_;
  // Subscribes when the far end is a focus and none runs yet.
  void WatchFocus();
  std::unique_ptr<moh::IMusicOnHoldLeg> mohSession_;
  // Declared after the leg: its slots go before it does.
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> mohConnections_;
  std::vector<std::unique_ptr<moh::IMusicOnHoldLeg>> retiredMohSessions_;
  std::unique_ptr<resip::SdpContents> savedLocalSdp_;
  std::unique_ptr<CallController> holdOthers_;
  CallController::ResultSignal::Connection holdOthersResult_;
  // Declared last, so destroyed first: no timer fires into a half-gone channel.
  std::unique_ptr<IOneShotTimer> durationTimer_;
  std::unique_ptr<IOneShotTimer> removalTimer_;
  bool removalDone_ = false;
  std::vector<std::unique_ptr<IOneShotTimer>> timers_;
  std::unique_ptr<IOneShotTimer> transferOutcomeTimer_;
  // The session's notifications bound to this channel; dropped first, so
  // none reaches a channel being destroyed.
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> sessionBinding_;
  // The session that is to take the call over, and its peer.
  boost::shared_ptr<Session> replacing_;
  resip::NameAddr replacingParty_;
  bool replacingJoins_ = false;
  bool answerReplacement_ = false;
  // --- requests inside a connected call ---
  boost::shared_ptr<InfoTransactionHandle> recordingRequest_;
  boost::shared_ptr<boost::signals2::scoped_connection> recordingRequestDone_;
  // --- a REFER the far end sent, and the dialogs kept aside ---
  std::unique_ptr<resip::SipMessage> receivedRefer_;
  resip::ServerSubscriptionHandle referSubscription_;
  std::unique_ptr<DefaultReferredSessionHandler> referredHandler_;
  std::unique_ptr<DefaultJoinSessionHandler> joinHandler_;
  // Handlers let go while they may still be reporting; deleted on the next tick.
  std::vector<std::unique_ptr<DefaultSessionHandler>> retiredHandlers_;
  boost::shared_ptr<boost::signals2::scoped_connection> referredTerminated_;
  boost::shared_ptr<boost::signals2::scoped_connection> joinTerminated_;
  void RetireHandler(std::unique_ptr<DefaultSessionHandler> handler);
  // A Join took the call over: the joined dialog stays up, silent.
  void KeepJoinedSession(std::unique_ptr<ICallMedia> joined);
  // A Replaces took over the call placed for a REFER: the referrer hears 200.
  void ReportReplacedToReferrer();
  bool HandlersHaveCallId(const std::wstring& callId) const;
  // The attendant group of this call as the user's call list on the
  // server reports it; empty when unknown.
  std::wstring AttendantGroupOnOtherDevices() const;
  // The identity of a camp-on target; none, logged, when it names nobody.
  std::optional<RemoteId> CampOnTarget(const resip::NameAddr& address, const wchar_t* operation) const;

  friend class LocalCallChannelFsm;
};

}  // namespace mdl
