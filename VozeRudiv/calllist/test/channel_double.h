#pragma once
// A call that does nothing by itself: the test sets its id and state and
// tells its listeners when the state changed.

#pragma GCC diagnostic ignored "-Wunused-parameter"

#include <stdexcept>
#include <string>

#include "engine/call/ilocal_call_channel.h"
#include "resip/name_addr.h"

namespace calllisttest {

using namespace mdl;

class ChannelDouble : public ILocalCallChannel {
 public:
  explicit ChannelDouble(std::wstring channelId) : id(std::move(channelId)) {}

  void MoveTo(State next, const std::wstring& text) {
    state = next;
    stateText = text;
    stateChanged(shared_from_this());
  }

  std::wstring GetStateText() const override { return stateText; }
  bool IsIncoming() const override { return incoming; }
  std::wstring GetId() const override { return id; }
  bool GetFailureInfo(CallFailureInfo& info) const override { return false; }
  std::int32_t GetTerminatedReason() const override { return {}; }
  std::int32_t GetTerminatedDetail() const override { return {}; }
  resip::NameAddr GetRemoteNameAddr() const override { return {}; }
  std::int32_t GetRecordState() const override { return {}; }
  bool IsRecording() const override { return false; }
  void SetRecordState(bool recording) override {  }
  RecordingSignal::Connection ConnectOnRecordingRequestCompleted(const RecordingSignal::Slot& slot) override { return {}; }
  TextSignal::Connection ConnectOnMoveStatus(const TextSignal::Slot& slot) override { return {}; }
  TextSignal::Connection ConnectOnParkStatus(const TextSignal::Slot& slot) override { return {}; }
  ChannelSignal::Connection ConnectOnTalk(const ChannelSignal::Slot& slot) override { return {}; }
  ChannelSignal::Connection ConnectOnHold(const ChannelSignal::Slot& slot) override { return {}; }
  void AnswerClickWithText(std::wstring text) override {  }
  ChannelSignal::Connection ConnectOnAnswerRequested(const ChannelSignal::Slot& slot) override { return {}; }
  void HangupClick() override {  }
  void HoldClick() override {  }
  void UnholdClick() override {  }
  void TransferClick() override {  }
  void TransferCancelClick() override {  }
  void SilenceRingerClick() override {  }
  void UnsilenceRingerClick() override {  }
  bool IsInitial() const override { return false; }
  bool CanAnswer() const override { return false; }
  bool CanHangup() const override { return false; }
  bool IsTalking() const override { return false; }
  bool IsOnLocalHold() const override { return false; }
  bool IsTransferring() const override { return false; }
  bool CanTransfer() const override { return false; }
  bool IsPreparingTransferOnHold() const override { return false; }
  bool IsRinging() const override { return false; }
  bool IsTransferFailed() const override { return false; }
  bool IsStateActive() const override { return false; }
  State GetState() const override { return state; }
  boost::shared_ptr<Session> GetSession() const override { return {}; }
  bool GetExtraAddress(resip::NameAddr& address) const override { return false; }
  void SetInputMute(bool mute) override {  }
  bool IsInputMuted() const override { return false; }
  void HeadsetAcceptCall() override {  }
  void HeadsetTerminateCall() override {  }
  void HeadsetHoldCall() override {  }
  void HeadsetResumeCall() override {  }
  boost::posix_time::ptime GetStartTime() const override { return {}; }
  boost::posix_time::time_duration GetDuration() const override { return {}; }
  std::wstring GetCallIdText() const override { return L"call-" + id; }
  std::wstring GetSessionText() const override { return {}; }
  bool MatchesCallId(const std::wstring& callId) const override { return false; }
  ChannelSignal::Connection ConnectOnStateChanged(const ChannelSignal::Slot& slot) override { return stateChanged.Connect(slot); }
  ChannelSignal::Connection ConnectOnChannelUpdated(const ChannelSignal::Slot& slot) override { return {}; }
  LevelsSignal::Connection ConnectOnLevelsChanged(const LevelsSignal::Slot& slot) override { return {}; }
  DurationSignal::Connection ConnectOnDurationChanged(const DurationSignal::Slot& slot) override { return {}; }
  EncryptionSignal::Connection ConnectOnEncryptionChanged(const EncryptionSignal::Slot& slot) override { return {}; }
  TransferCompletedSignal::Connection ConnectOnTransferCompleted(const TransferCompletedSignal::Slot& slot) override { return {}; }
  FlagSignal::Connection ConnectOnMicLevelTooLow(const FlagSignal::Slot& slot) override { return {}; }
  ChannelSignal::Connection ConnectOnHoldReminder(const ChannelSignal::Slot& slot) override { return {}; }
  TextSignal::Connection ConnectOnIncompatibleMedia(const TextSignal::Slot& slot) override { return {}; }
  bool GetOutgoingFlag() const override { return false; }
  void DoProxyHookA() override {  }
  void DoProxyHookB() override {  }
  void DoProxyHookC() override {  }
  void DoCallingEntry() override {  }
  void DoFailedEntry() override {  }
  void DoFailedExit() override {  }
  void DoInitialEntry() override {  }
  void StartRejectStep() override {  }
  void DoDisconnectingOutgoingEntry() override {  }
  void DoDisconnectingIncomingEntry() override {  }
  void DoRejectingEntry() override {  }
  void DoTransferringEntry() override {  }
  void DoTransferringExit() override {  }
  void DoBlindTransferringExit() override {  }
  OperationResult DoHoldingOtherEntry() override { return OperationNotPossible; }
  void DoHoldingOtherExit() override {  }
  void DoAttendedTransferringReplacesExit() override {  }
  void DoUserInitiatedTransferEntry() override {  }
  void DoInitOutgoing() override {  }
  void StartAsyncDelayedRemovalTimer(int ms) override {  }
  void SetStatus(const State&) override {  }
  IUserAccount& GetUserAccount() override { throw std::logic_error("no account"); }
  void StartDurationTimer() override {  }
  void StopDurationTimer() override {  }
  void PauseMedia() override {  }
  void ResumeMedia() override {  }
  void Intrude(int mode) override {  }
  void InitOutgoing() override {  }
  void AnswerClick() override {  }
  OperationResult Hold() override { return OperationNotPossible; }
  OperationResult CanHold() override { return OperationNotPossible; }
  OperationResult Unhold() override { return OperationNotPossible; }
  void Hangup() override {  }
  bool IsHeld() const override { return false; }
  bool IsAlerting() const override { return false; }
  bool IsTerminated() const override { return false; }
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& slot) override { return {}; }
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& slot) override { return {}; }
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& slot) override { return {}; }
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& slot) override { return {}; }
  OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot& slot) override { return {}; }
  OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot& slot) override { return {}; }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override { return {}; }
  void Stop() override {  }
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return {}; }

  std::wstring id;
  State state = StateRinging;
  std::wstring stateText = L"Ringing";
  bool incoming = true;
  ChannelSignal stateChanged;
};

}  // namespace calllisttest
