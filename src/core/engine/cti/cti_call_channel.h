#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/timer_source.h"
#include "engine/cti/icti_call_channel.h"
#include "sip_manager/bodies/cti_call_info.h"

namespace mdl {

class Contact;
class IOneShotTimer;
class ITimerSource;

// One call under the server's call control. It learns the call from the
// server's reports (SetCTICallInfo, UpdateCTICallInfo) and acts on it only
// through the account's CTI call control. The control's status signals are
// the account's, shared by every CTI call: a channel follows only the
// answers to requests it made itself. GUI thread.
class CTICallChannel : public ICTICallChannel {
 public:
  // A call this client asks the server to place (MakeCall), kept under the
  // call id "-1" until the server reports it. The account and the timers
  // outlive the channel.
  static boost::shared_ptr<CTICallChannel> Create(IUserAccount& account, ITimerSource& timers,
                                                  const std::wstring& address, Contact& contact,
                                                  std::wstring deviceType, bool diversionBypass, bool intrusion);
  // A call the server reported; empty without a call id.
  static boost::shared_ptr<CTICallChannel> Create(std::shared_ptr<CTICallInfo> info, IUserAccount& account,
                                                  ITimerSource& timers);
  ~CTICallChannel() override;

  // --- ICallControl ---
  void Intrude(int) override {}
  void InitOutgoing() override {}
  void AnswerClick() override {}
  OperationResult Hold() override { return OperationNotPossible; }
  // Pending when the server offers a hold now, else not possible.
  OperationResult CanHold() override;
  OperationResult Unhold() override { return OperationNotPossible; }
  void Hangup() override;
  bool IsHeld() const override { return callInfo_.HasStatus(L"HELD"); }
  bool IsAlerting() const override { return callInfo_.HasStatus(L"INITIATED") || callInfo_.IsRinging(); }
  bool IsTerminated() const override { return state_ == Terminated; }
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot& slot) override;
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override;

  // --- IStoppable: stops at once ---
  void Stop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override;

  // --- ILocalCallChannel ---
  std::wstring GetStateText() const override;
  bool IsIncoming() const override { return incoming_; }
  std::wstring GetId() const override { return id_; }
  bool GetFailureInfo(CallFailureInfo&) const override { return false; }
  std::int32_t GetTerminatedReason() const override { return 0; }
  std::int32_t GetTerminatedDetail() const override { return 0; }
  resip::NameAddr GetRemoteNameAddr() const override;
  boost::shared_ptr<IContact> GetContact() const override { return contact_; }
  std::int32_t GetRecordState() const override { return GetRecordingState(); }
  bool IsRecording() const override { return callInfo_.IsRecording(); }
  void SetRecordState(bool recording) override { SetRecording(recording); }
  RecordingSignal::Connection ConnectOnRecordingRequestCompleted(const RecordingSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnMoveStatus(const TextSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnParkStatus(const TextSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnTalk(const ChannelSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnHold(const ChannelSignal::Slot& slot) override;
  // Answers the ringing call on the device the text names.
  void AnswerClickWithText(std::wstring deviceId) override;
  ChannelSignal::Connection ConnectOnAnswerRequested(const ChannelSignal::Slot& slot) override;
  void HangupClick() override { Hangup(); }
  void HoldClick() override;
  void UnholdClick() override;
  // Holds the call and, once the server reports it held, opens a transfer of
  // it (polled every second until then).
  void TransferClick() override;
  void TransferCancelClick() override;
  void SilenceRingerClick() override {}
  void UnsilenceRingerClick() override {}
  bool IsInitial() const override { return false; }
  bool CanAnswer() const override { return !GetAnswerDeviceIds().empty(); }
  bool CanHangup() const override { return true; }
  bool IsTalking() const override { return callInfo_.HasStatus(L"ACTIVE"); }
  bool IsOnLocalHold() const override { return callInfo_.HasStatus(L"HELD"); }
  bool IsTransferring() const override { return activity_ == StateTransferring; }
  bool CanTransfer() const override { return callInfo_.HasAction(L"SINGLE_STEP_TRANSFER"); }
  bool IsPreparingTransferOnHold() const override { return false; }
  bool IsRinging() const override { return callInfo_.IsRinging(); }
  bool IsTransferFailed() const override { return false; }
  bool IsStateActive() const override { return callInfo_.IsActiveOrHeld(); }
  State GetState() const override;
  boost::shared_ptr<Session> GetSession() const override { return nullptr; }
  bool GetExtraAddress(resip::NameAddr&) const override { return false; }
  void SetInputMute(bool) override {}
  bool IsInputMuted() const override { return false; }
  void HeadsetAcceptCall() override {}
  void HeadsetTerminateCall() override {}
  void HeadsetHoldCall() override {}
  void HeadsetResumeCall() override {}
  boost::posix_time::ptime GetStartTime() const override { return startTime_; }
  boost::posix_time::time_duration GetDuration() const override;
  std::wstring GetCallIdText() const override { return std::wstring(); }
  std::wstring GetSessionText() const override { return std::wstring(); }
  bool MatchesCallId(const std::wstring& callId) const override { return HasCTICallId(callId); }
  ChannelSignal::Connection ConnectOnStateChanged(const ChannelSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnChannelUpdated(const ChannelSignal::Slot& slot) override;
  LevelsSignal::Connection ConnectOnLevelsChanged(const LevelsSignal::Slot& slot) override;
  DurationSignal::Connection ConnectOnDurationChanged(const DurationSignal::Slot& slot) override;
  EncryptionSignal::Connection ConnectOnEncryptionChanged(const EncryptionSignal::Slot& slot) override;
  TransferCompletedSignal::Connection ConnectOnTransferCompleted(const TransferCompletedSignal::Slot& slot) override;
  FlagSignal::Connection ConnectOnMicLevelTooLow(const FlagSignal::Slot& slot) override;
  ChannelSignal::Connection ConnectOnHoldReminder(const ChannelSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnIncompatibleMedia(const TextSignal::Slot& slot) override;
  bool GetOutgoingFlag() const override { return !incoming_; }
  // The consultative transfer to another CTI call.
  OperationResult TransferTo(boost::shared_ptr<ICallControl> other) override;
  // The single-step transfer: the flags are diversion bypass, voicemail and
  // "not blind"; the last two are not used.
  OperationResult TransferTo(const RemoteId& target, bool diversionBypass, bool toVoicemail, bool waitForFinalNotify,
                             bool holdBeforeTransfer, bool holdWithoutMusic) override;
  OperationResult TransferToNameAddr(const RemoteId&, const TransferOptions&) override {
    return OperationNotPossible;
  }
  void ParkClick() override;
  void CampOnClick() override {}
  OperationResult CampOnTo(const RemoteId& target, bool holdAndWait) override;
  void StartAsyncDelayedRemovalTimer(int) override {}
  void SetStatus(const State&) override {}
  IUserAccount& GetUserAccount() override { return account_; }
  void StartDurationTimer() override;
  void StopDurationTimer() override;
  bool SuspendMedia() override { return false; }
  bool ResumeMedia() override { return false; }
  void RequestRecording(bool start) override { SetRecording(start); }
  // "*" for 10, "#" for 11, else the tone's number; false without a request.
  bool SendDtmf(int tone) override;

  // --- ICTICallChannel ---
  int ResumeParkedCall(int) override { return 1; }
  int MoveCall(const callcontrol::ICallControlManager::RegisteredDevice& device) override;
  void PickUp() override {}
  void RecordingAction(std::wstring action) override;
  bool IsPlacedByClient() const override { return false; }
  std::wstring GetInitialCallId() const override { return ctiCallId_; }
  std::wstring GetRemoteDeviceCallId() const override { return std::wstring(); }
  CallStateSignal::Connection ConnectOnCallStateChanged(const CallStateSignal::Slot& slot) override;
  NotifySignal::Connection ConnectOnRecordingActionFailed(const NotifySignal::Slot& slot) override;
  RequestFailedSignal::Connection ConnectOnRequestFailed(const RequestFailedSignal::Slot& slot) override;
  DtmfStatusSignal::Connection ConnectOnSendDtmfStatus(const DtmfStatusSignal::Slot& slot) override;
  std::wstring GetDeviceType() const override;
  std::wstring GetSelectedDevice() const override;
  std::wstring GetCurrentDeviceId() const override;
  void SetCTICallInfo(std::shared_ptr<CTICallInfo> info) override;
  void UpdateCTICallInfo(std::shared_ptr<CTICallInfo> info) override;
  const CTICallInfo& GetCTICallInfo() const override { return callInfo_; }
  void StoreCTICallInfo(const CTICallInfo& info) override { callInfo_ = info; }
  CTICallHistory GetCallHistory() const override;
  bool IsCreatedSignalled() const override { return createdSignalled_; }
  bool IsOnOtherDevice() const override;
  bool IsMonitored() const override;
  void SetCreatedSignalled(bool signalled) override { createdSignalled_ = signalled; }
  void SetIncoming(bool incoming) override { incoming_ = incoming; }
  bool CanAddToConference() const override { return callInfo_.IsActiveOrHeld() && callInfo_.HasAction(L"ADD"); }
  std::vector<std::wstring> GetAnswerDeviceIds() const override;
  void NotifyTerminated() override;
  void AddToConference(const callcontrol::ICTICallControlManager::AdhocConfCallExtension& extension) override;
  void LeaveConference() override;
  void RemoveFromConference(std::wstring participantId) override;
  ResultSignal::Connection ConnectOnAddToConferenceResult(const ResultSignal::Slot& slot) override;
  ResultSignal::Connection ConnectOnRemoveFromConferenceResult(const ResultSignal::Slot& slot) override;
  ResultSignal::Connection ConnectOnLeaveConferenceResult(const ResultSignal::Slot& slot) override;
  void MakeCall(const std::wstring& deviceId) override;
  std::wstring GetCTICallId() const override { return ctiCallId_; }
  std::wstring GetDeviceCallId() const override { return ctiCallId_; }
  bool HasCTICallId(const std::wstring& callId) const override { return callId == ctiCallId_; }
  bool IsConference() const override { return callInfo_.IsConference(); }
  bool IsCampOn() const override { return callInfo_.IsCampOn(); }
  bool CanResume() const override { return callInfo_.HasStatus(L"HELD") && callInfo_.HasAction(L"RESUME"); }
  bool CanSendDtmf() const override { return callInfo_.HasAction(L"SEND_DTMF"); }
  bool GetParkState() const override;
  bool IsInTransferMode() const override { return activity_ == StateTransferring; }
  int CanRecord() const override;
  int GetRecordingState() const override;
  void SetRecording(bool start) override;
  CallState GetCallState() const override { return state_; }
  ChannelSignal::Connection ConnectOnParkCompleted(const ChannelSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnTransferFailed(const OutcomeSignal::Slot& slot) override;

  // Whether the one-second poll of an opened transfer runs.
  bool IsPollingForHold() const { return static_cast<bool>(transferTimer_); }

 private:
  // The requests of the account's call control whose answers the channel
  // follows, when it made them.
  enum class Request { None, Make, HangUp, Hold, Resume, Park, Move, AddToConference, RemoveFromConference,
                       LeaveConference, Recording, RecordingAction, Dtmf };
  struct Parameters {
    std::wstring serverUrl, domain, userId, ticket, callId;
  };
  using StatusSlot = callcontrol::ICallControlManager::StatusSignal::Slot;

  CTICallChannel(IUserAccount& account, ITimerSource& timers, const std::wstring& address, Contact& contact,
                 std::wstring deviceType, const std::wstring& callId, std::shared_ptr<CTICallInfo> info,
                 bool diversionBypass, bool intrusion);
  Ptr Self();
  bool GetParameters(Parameters& out) const;
  // The single-step transfer both kinds of transfer send; `blind`: without
  // waiting for the final report.
  OperationResult SingleStepTransfer(const RemoteId& target, bool blind, const std::wstring& type);
  bool GetStateToken(std::wstring& out) const { return callInfo_.GetStateToken(out); }
  // Runs `send` with the request marked as the channel's own: its Pending,
  // which comes within the call, makes the channel follow its answer.
  void Send(Request request, const std::function<void()>& send);
  // The slot of a status signal that passes on only the channel's own answers.
  StatusSlot Own(Request request, void (CTICallChannel::*handler)(callcontrol::RequestStatus,
                                                                    const callcontrol::OperationResult&));
  bool Follows(Request request, callcontrol::RequestStatus status, const callcontrol::OperationResult& result);
  void SetContact(const RemoteId& identity);
  void ApplyStatus(const CTICallInfo& info);
  void ApplyRemoteParty(const CTICallInfo& info);
  void ApplyStartTime(const CTICallInfo& info);
  void ApplyEvents(const CTICallInfo& info);
  void FireStateChanged();
  void OnTransferClickDelayedTimer();
  void OnDurationTimer();
  void EndTimers();

  void OnCallControlMakeCallStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnCallControlHangupCallStatus(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnHoldCallStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnResumeHoldedCallStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnParkCallStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnMoveCallStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnAddToConferenceStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnRemoveFromConferenceStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnLeaveConferenceStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnRecordingStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnRecordingActionStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnSendDtmfStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);

  IUserAccount& account_;
  ITimerSource& timers_;
  CTICallInfo callInfo_;
  bool createdSignalled_ = false;
  boost::shared_ptr<IContact> contact_;
  const std::wstring deviceType_;
  CallState state_ = Connected;
  std::wstring id_;
  std::unique_ptr<IOneShotTimer> durationTimer_;
  // When the call began, on the wall clock (shown), and its length since,
  // on the steady clock.
  boost::posix_time::ptime startTime_;
  Stopwatch talkTime_;
  bool incoming_;
  std::int32_t activity_ = StateIdle;
  callcontrol::ICTICallControlManager* callControl_;
  const std::wstring ctiCallId_;
  const bool diversionBypass_;
  const bool intrusion_;
  std::unique_ptr<IOneShotTimer> transferTimer_;
  // The request being sent now, and those whose answers are awaited.
  Request sending_ = Request::None;
  std::set<Request> awaited_;
  // The call id its last hang-up named: hang-ups of several calls may be
  // under way at once, and each report names its call.
  std::wstring hangupCallId_;

  CallStateSignal callState_;
  DtmfStatusSignal dtmf_;
  OutcomeSignal never_;
  OutcomeSignal transferFailed_;
  TerminatedSignal terminated_;
  TextSignal moveStatus_;
  TextSignal parkStatus_;
  TextSignal neverText_;
  RecordingSignal recordingCompleted_;
  ChannelSignal stateChanged_;
  ChannelSignal channelUpdated_;
  ChannelSignal parkCompleted_;
  ChannelSignal neverChannel_;
  DurationSignal duration_;
  LevelsSignal levels_;
  EncryptionSignal encryption_;
  TransferCompletedSignal transferCompleted_;
  FlagSignal micLevel_;
  ResultSignal addedToConference_;
  ResultSignal removedFromConference_;
  ResultSignal leftConference_;
  NotifySignal recordingActionFailed_;
  RequestFailedSignal requestFailed_;
  StoppedSignal stopped_;
  // Last, so that they go first.
  std::vector<callcontrol::ICallControlManager::StatusSignal::Connection> requestConnections_;
};

}  // namespace mdl
