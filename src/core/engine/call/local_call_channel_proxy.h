#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_channel_event_emitter.h"

namespace mdl {

class LocalCallChannel;
class LocalCallChannelProxyFSM;
struct CallChannelContext;

// What every ordinary SIP call of this device is to the rest of the program:
// the call manager hands it out, and the call rows, the RPC and web handlers
// hold it. It keeps one identity (object, id, remote party, contact,
// duration) while the leg behind it may change, as it does while the call is
// recorded through the recording server. Requests go to its machine as
// events, state questions to the machine's state, the rest to the leg that
// carries the call; every report reaches its listeners from the proxy
// itself. GUI thread; always held by a boost::shared_ptr.
class LocalCallChannelProxy : public ILocalCallChannel, public ILocalCallChannelEventEmitter {
 public:
  // The proxy of `channel`, its machine started in the normal state. An
  // outgoing call's channel is kept alive by the machine until it stops.
  static boost::shared_ptr<LocalCallChannelProxy> Create(const CallChannelContext& context,
                                                         const boost::shared_ptr<LocalCallChannel>& channel);

  LocalCallChannelProxy(bool incoming, std::wstring id);
  ~LocalCallChannelProxy() override;

  LocalCallChannelProxy(const LocalCallChannelProxy&) = delete;
  LocalCallChannelProxy& operator=(const LocalCallChannelProxy&) = delete;

  // A further address of an incoming caller, kept by the machine.
  void SetExtraAddress(const resip::NameAddr& address);
  // The leg that carries the call now (for tests and diagnostics).
  boost::shared_ptr<LocalCallChannel> CurrentChannel() const;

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

  // --- IStoppable: Stop goes to the leg that carries the call ---
  void Stop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override;

  // --- ILocalCallChannel ---
  std::wstring GetStateText() const override;
  bool IsIncoming() const override { return isIncoming_; }
  std::wstring GetId() const override { return id_; }
  bool GetFailureInfo(CallFailureInfo& info) const override;
  std::int32_t GetTerminatedReason() const override;
  std::int32_t GetTerminatedDetail() const override;
  resip::NameAddr GetRemoteNameAddr() const override;
  boost::shared_ptr<IContact> GetContact() const override;
  std::int32_t GetRecordState() const override;
  bool IsRecording() const override;
  void SetRecordState(bool recording) override;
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
  bool IsTransferFailed() const override;
  bool IsStateActive() const override;
  State GetState() const override;
  boost::shared_ptr<Session> GetSession() const override;
  bool GetExtraAddress(resip::NameAddr& address) const override;
  void SetInputMute(bool mute) override;
  bool IsInputMuted() const override;
  void HeadsetAcceptCall() override;
  void HeadsetTerminateCall() override;
  void HeadsetHoldCall() override;
  void HeadsetResumeCall() override;
  boost::posix_time::ptime GetStartTime() const override;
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
  bool GetOutgoingFlag() const override;

  // The proxy runs no call state of its own: the state hooks do nothing.
  void DoProxyHookA() override {}
  void DoProxyHookB() override {}
  void DoProxyHookC() override {}
  void DoCallingEntry() override {}
  void DoFailedEntry() override {}
  void DoFailedExit() override {}
  void DoInitialEntry() override {}
  void StartRejectStep() override {}
  void DoDisconnectingOutgoingEntry() override {}
  void DoDisconnectingIncomingEntry() override {}
  void DoRejectingEntry() override {}
  void DoTransferringEntry() override {}
  void DoTransferringExit() override {}
  void DoBlindTransferringExit() override {}
  OperationResult DoHoldingOtherEntry() override { return OperationNotPossible; }
  void DoHoldingOtherExit() override {}
  void DoAttendedTransferringReplacesExit() override {}
  void DoUserInitiatedTransferEntry() override {}
  void DoInitOutgoing() override {}
  void StartAsyncDelayedRemovalTimer(int) override {}
  void SetStatus(const State&) override {}
  IUserAccount& GetUserAccount() override;
  void StartDurationTimer() override {}
  void StopDurationTimer() override {}

  // --- transfer, park and camp-on: requests to the leg that carries the call ---
  OperationResult TransferTo(boost::shared_ptr<ICallControl> other) override;
  // The flags go to the leg unchanged: the leg puts the server's parameters
  // on the target.
  OperationResult TransferTo(const RemoteId& target, bool diversionBypass, bool toVoicemail, bool waitForFinalNotify,
                             bool holdBeforeTransfer, bool holdWithoutMusic) override;
  OperationResult TransferToNameAddr(const RemoteId& target, const TransferOptions& options) override;
  void ParkClick() override;
  void CampOnClick() override;
  bool GetCampOnInfo(RemoteId& party, std::int32_t& initialReceived) const override;
  bool GetParkState() const override;
  bool CanRequeue() const override;
  std::wstring GetCallInformation() const override;
  bool HasValidHandle() const override;
  VoiceChannel* GetVoiceChannel() const override;
  std::wstring GetOriginalCallId() const override;
  std::wstring GetDiversionReason() const override;
  void PlayAlertSound(const std::wstring& path) override;
  std::string GetInitialTargetUser() const override;
  std::int32_t GetRecordingAvailability() const override;
  OperationResult CampOnTo(const RemoteId& target, bool holdAndWait) override;

  // Starts (stops) recording the call: by the call's own request when its
  // session can, else through the recording server; the outcome comes
  // through the recording-request report.
  void RequestRecording(bool start) override;
  // One DTMF tone (0-9, 10 "*", 11 "#") on the leg that carries the call.
  bool SendDtmf(int tone) override;

  // Throw the media library's exception when the leg's media fail, after
  // the machine has dealt with the request (it stays where it was).
  bool SuspendMedia() override;
  bool ResumeMedia() override;

  // --- ILocalCallChannelEventEmitter: only the machine calls these ---
  void EmitRecordingRequestCompleted(bool succeeded, bool start, long code) override;
  void EmitStateChanged() override;
  void EmitLevelsChanged(int input, int output, int quality) override;
  void EmitDurationChanged(const boost::posix_time::time_duration& duration) override;
  void EmitEncryptionChanged(const RTPEncryptionLevel& level) override;
  void EmitTransferCompleted(long code, const std::wstring& destination) override;
  void EmitMicLevelTooLow(bool tooLow) override;
  void EmitHoldReminder() override;
  void EmitIncompatibleMedia(const std::wstring& text) override;
  void EmitHoldSucceeded() override;
  void EmitHoldFailed() override;
  void EmitUnholdSucceeded() override;
  void EmitUnholdFailed() override;
  void EmitTransferSucceeded() override;
  void EmitTransferUnsuccessful() override;
  void EmitTerminated(int reason, int detail) override;
  void EmitStopped() override;
  void EmitAnswerRequested() override;
  void EmitChannelUpdated() override;
  void EmitTalk() override;
  void EmitHold() override;

 private:
  struct Request;
  // Hands one request to the machine; returns it with its results.
  void Run(Request& request);
  void Run(int action);
  Ptr Self();

  RecordingSignal recordingRequestCompleted_;
  ChannelSignal stateChanged_;
  ChannelSignal channelUpdated_;
  LevelsSignal levelsChanged_;
  DurationSignal durationChanged_;
  EncryptionSignal encryptionChanged_;
  TransferCompletedSignal transferCompleted_;
  FlagSignal micLevelTooLow_;
  TextSignal incompatibleMedia_;
  ChannelSignal holdReminder_;
  ChannelSignal answerRequested_;
  ChannelSignal talk_;
  ChannelSignal hold_;
  OutcomeSignal holdSucceeded_;
  OutcomeSignal holdFailed_;
  OutcomeSignal unholdSucceeded_;
  OutcomeSignal unholdFailed_;
  OutcomeSignal transferSucceeded_;
  OutcomeSignal transferUnsuccessful_;
  TextSignal moveStatus_;
  TextSignal parkStatus_;
  TerminatedSignal terminated_;
  StoppedSignal stopped_;
  const bool isIncoming_;
  const std::wstring id_;
  // Declared last: destroyed (and terminated) before the signals go.
  std::unique_ptr<LocalCallChannelProxyFSM> machine_;
  mutable boost::shared_ptr<IContact> contact_;
};

}  // namespace mdl
