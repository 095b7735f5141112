#pragma once
// A call that does nothing by itself: a test sets its state and failure
// response, raises its signals and reads back what was asked of it.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/call/ilocal_call_channel.h"
#include "resip/name_addr.h"

namespace doubles {

struct LocalCallChannelDouble : mdl::ILocalCallChannel {
  // ICallControl
  void Intrude(int) override {}
  void InitOutgoing() override {}
  void AnswerClick() override { actions.push_back(L"answer"); }
  OperationResult Hold() override { actions.push_back(L"hold"); return OperationPending; }
  OperationResult CanHold() override { return OperationPending; }
  OperationResult Unhold() override { actions.push_back(L"unhold"); return OperationPending; }
  void Hangup() override { actions.push_back(L"hangup"); }
  bool IsHeld() const override { return state == StateOnHold; }
  bool IsAlerting() const override { return state == StateRinging; }
  bool IsTerminated() const override { return state == StateTerminated; }
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& s) override { return outcome.Connect(s); }
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& s) override { return outcome.Connect(s); }
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& s) override { return outcome.Connect(s); }
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& s) override { return outcome.Connect(s); }
  OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot& s) override {
    return outcome.Connect(s);
  }
  OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot& s) override {
    return outcome.Connect(s);
  }
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& s) override {
    return terminated.Connect(s);
  }
  // IStoppable
  void Stop() override {}
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& s) override { return stopped.Connect(s); }

  // ILocalCallChannel
  std::wstring GetStateText() const override { return stateText; }
  bool IsIncoming() const override { return incoming; }
  std::wstring GetId() const override { return id; }
  bool GetFailureInfo(mdl::CallFailureInfo& info) const override {
    if (!hasFailure) return false;
    info = failure;
    return true;
  }
  std::int32_t GetTerminatedReason() const override { return 0; }
  std::int32_t GetTerminatedDetail() const override { return 0; }
  resip::NameAddr GetRemoteNameAddr() const override { return remote; }
  std::int32_t GetRecordState() const override { return 0; }
  bool IsRecording() const override { return false; }
  void SetRecordState(bool) override {}
  RecordingSignal::Connection ConnectOnRecordingRequestCompleted(const RecordingSignal::Slot& s) override {
    return recording.Connect(s);
  }
  TextSignal::Connection ConnectOnMoveStatus(const TextSignal::Slot& s) override { return text.Connect(s); }
  TextSignal::Connection ConnectOnParkStatus(const TextSignal::Slot& s) override { return text.Connect(s); }
  ChannelSignal::Connection ConnectOnTalk(const ChannelSignal::Slot& s) override { return talk.Connect(s); }
  ChannelSignal::Connection ConnectOnHold(const ChannelSignal::Slot& s) override { return hold.Connect(s); }
  void AnswerClickWithText(std::wstring answerText) override { actions.push_back(L"answer:" + answerText); }
  ChannelSignal::Connection ConnectOnAnswerRequested(const ChannelSignal::Slot& s) override {
    return answerRequested.Connect(s);
  }
  void HangupClick() override { actions.push_back(L"hangup"); }
  void HoldClick() override { actions.push_back(L"hold"); }
  void UnholdClick() override { actions.push_back(L"unhold"); }
  void TransferClick() override { actions.push_back(L"transfer"); }
  void TransferCancelClick() override { actions.push_back(L"transfer-cancel"); }
  void SilenceRingerClick() override { actions.push_back(L"silence"); }
  void UnsilenceRingerClick() override { actions.push_back(L"unsilence"); }
  bool IsInitial() const override { return state == StateIdle; }
  bool CanAnswer() const override { return state == StateRinging; }
  bool CanHangup() const override { return state != StateTerminated; }
  bool IsTalking() const override { return state == StateConnected; }
  bool IsOnLocalHold() const override { return onLocalHold; }
  bool IsTransferring() const override { return state == StateTransferring; }
  bool CanTransfer() const override { return state == StateConnected; }
  bool IsPreparingTransferOnHold() const override { return false; }
  bool IsRinging() const override { return state == StateRinging; }
  bool IsTransferFailed() const override { return false; }
  bool IsStateActive() const override { return state == StateConnected; }
  State GetState() const override { return state; }
  boost::shared_ptr<mdl::Session> GetSession() const override { return {}; }
  bool GetExtraAddress(resip::NameAddr&) const override { return false; }
  void SetInputMute(bool mute) override { inputMuted = mute; }
  bool IsInputMuted() const override { return inputMuted; }
  void HeadsetAcceptCall() override {}
  void HeadsetTerminateCall() override {}
  void HeadsetHoldCall() override {}
  void HeadsetResumeCall() override {}
  boost::posix_time::ptime GetStartTime() const override { return {}; }
  boost::posix_time::time_duration GetDuration() const override { return {}; }
  std::wstring GetCallIdText() const override { return id; }
  std::wstring GetSessionText() const override { return {}; }
  bool MatchesCallId(const std::wstring& callId) const override { return callId == id; }
  ChannelSignal::Connection ConnectOnStateChanged(const ChannelSignal::Slot& s) override {
    return stateChanged.Connect(s);
  }
  ChannelSignal::Connection ConnectOnChannelUpdated(const ChannelSignal::Slot& s) override {
    return updated.Connect(s);
  }
  LevelsSignal::Connection ConnectOnLevelsChanged(const LevelsSignal::Slot& s) override { return levels.Connect(s); }
  DurationSignal::Connection ConnectOnDurationChanged(const DurationSignal::Slot& s) override {
    return duration.Connect(s);
  }
  EncryptionSignal::Connection ConnectOnEncryptionChanged(const EncryptionSignal::Slot& s) override {
    return encryption.Connect(s);
  }
  TransferCompletedSignal::Connection ConnectOnTransferCompleted(const TransferCompletedSignal::Slot& s) override {
    return transferCompleted.Connect(s);
  }
  FlagSignal::Connection ConnectOnMicLevelTooLow(const FlagSignal::Slot& s) override { return micLow.Connect(s); }
  ChannelSignal::Connection ConnectOnHoldReminder(const ChannelSignal::Slot& s) override {
    return holdReminder.Connect(s);
  }
  TextSignal::Connection ConnectOnIncompatibleMedia(const TextSignal::Slot& s) override {
    return incompatibleMedia.Connect(s);
  }
  bool GetOutgoingFlag() const override { return !incoming; }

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
  OperationResult DoHoldingOtherEntry() override { return OperationDone; }
  void DoHoldingOtherExit() override {}
  void DoAttendedTransferringReplacesExit() override {}
  void DoUserInitiatedTransferEntry() override {}
  void DoInitOutgoing() override {}
  void StartAsyncDelayedRemovalTimer(int) override {}
  void SetStatus(const State& s) override { state = s; }
  mdl::IUserAccount& GetUserAccount() override { throw std::logic_error("no account in the channel double"); }
  void StartDurationTimer() override {}
  void StopDurationTimer() override {}
  void PauseMedia() override {}
  void ResumeMedia() override {}

  // Moves the call to `s` and tells its listeners.
  void MoveTo(State s) {
    state = s;
    stateChanged(shared_from_this());
  }

  State state = StateIdle;
  std::wstring stateText;
  std::wstring id = L"call-1";
  bool incoming = true;
  bool onLocalHold = false;
  bool inputMuted = false;
  bool hasFailure = false;
  mdl::CallFailureInfo failure;
  resip::NameAddr remote;
  std::vector<std::wstring> actions;

  OutcomeSignal outcome;
  TerminatedSignal terminated;
  StoppedSignal stopped;
  RecordingSignal recording;
  TextSignal text;
  ChannelSignal talk;
  ChannelSignal hold;
  ChannelSignal answerRequested;
  ChannelSignal stateChanged;
  ChannelSignal updated;
  LevelsSignal levels;
  DurationSignal duration;
  EncryptionSignal encryption;
  TransferCompletedSignal transferCompleted;
  FlagSignal micLow;
  ChannelSignal holdReminder;
  TextSignal incompatibleMedia;
};

}  // namespace doubles
