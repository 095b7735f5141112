#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/timer_source.h"
#include "engine/mycalls/ihttp_call_channel.h"

namespace mdl {

class IOneShotTimer;
class ITimerSource;

// A call the server places for the user, driven over the server's remote
// call control through a call-control manager of its own, and following the
// dialog of the user's device once the my-calls manager binds it. Most of a
// local call's actions mean nothing here and answer a fixed value. GUI
// thread.
class HttpCallChannel : public IHttpCallChannel {
 public:
  // The account and the timers outlive the channel. `deviceType` is the
  // device the server places the call from; `initialCallId` is empty when
  // this client asks for the call.
  static boost::shared_ptr<HttpCallChannel> Create(IUserAccount& account, ITimerSource& timers,
                                                   const std::wstring& number, const Contact& contact,
                                                   std::wstring deviceType, const std::wstring& extraInfo,
                                                   const std::wstring& initialCallId);
  ~HttpCallChannel() override;

  // --- ICallControl ---
  void Intrude(int) override {}
  // Asks the server to place the call; the state stays Idle until the
  // dialog of the user's device reports one.
  void InitOutgoing() override;
  void AnswerClick() override {}
  OperationResult Hold() override { return OperationNotPossible; }
  OperationResult CanHold() override { return OperationNotPossible; }
  OperationResult Unhold() override { return OperationNotPossible; }
  // Asks the server to end the call and reports the channel stopped; once
  // the server has answered the call is removed 400 ms later.
  void Hangup() override;
  bool IsHeld() const override { return false; }
  bool IsAlerting() const override { return false; }
  bool IsTerminated() const override { return state_ == Terminated; }
  OutcomeSignal::Connection ConnectOnHoldSucceeded(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnHoldFailed(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnUnholdSucceeded(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnUnholdFailed(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnTransferSucceeded(const OutcomeSignal::Slot& slot) override;
  OutcomeSignal::Connection ConnectOnTransferUnsuccessful(const OutcomeSignal::Slot& slot) override;
  TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) override;

  // --- IStoppable: reports stopped at once ---
  void Stop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override;

  // --- ILocalCallChannel ---
  std::wstring GetStateText() const override;
  bool IsIncoming() const override { return incoming_; }
  std::wstring GetId() const override { return id_; }
  bool GetFailureInfo(CallFailureInfo& info) const override;
  std::int32_t GetTerminatedReason() const override { return terminatedReason_; }
  std::int32_t GetTerminatedDetail() const override { return 0; }
  resip::NameAddr GetRemoteNameAddr() const override;
  boost::shared_ptr<IContact> GetContact() const override { return contact_; }
  std::int32_t GetRecordState() const override { return 0; }
  bool IsRecording() const override { return false; }
  void SetRecordState(bool) override {}
  RecordingSignal::Connection ConnectOnRecordingRequestCompleted(const RecordingSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnMoveStatus(const TextSignal::Slot& slot) override;
  TextSignal::Connection ConnectOnParkStatus(const TextSignal::Slot& slot) override;
  // The channel has no talk or hold of its own to report: empty connections.
  ChannelSignal::Connection ConnectOnTalk(const ChannelSignal::Slot&) override { return nullptr; }
  ChannelSignal::Connection ConnectOnHold(const ChannelSignal::Slot&) override { return nullptr; }
  void AnswerClickWithText(std::wstring) override {}
  ChannelSignal::Connection ConnectOnAnswerRequested(const ChannelSignal::Slot& slot) override;
  void HangupClick() override { Hangup(); }
  void HoldClick() override {}
  void UnholdClick() override {}
  // Opens and cancels the user's transfer of this call.
  void TransferClick() override;
  void TransferCancelClick() override;
  void SilenceRingerClick() override {}
  void UnsilenceRingerClick() override {}
  bool IsInitial() const override { return false; }
  bool CanAnswer() const override { return false; }
  bool CanHangup() const override { return true; }
  bool IsTalking() const override { return false; }
  bool IsOnLocalHold() const override { return false; }
  bool IsTransferring() const override { return false; }
  bool CanTransfer() const override { return GetParkState(); }
  bool IsPreparingTransferOnHold() const override { return false; }
  bool IsRinging() const override { return false; }
  bool IsTransferFailed() const override { return false; }
  bool IsStateActive() const override { return false; }
  State GetState() const override;
  boost::shared_ptr<Session> GetSession() const override { return nullptr; }
  bool GetExtraAddress(resip::NameAddr&) const override { return false; }
  void SetInputMute(bool) override {}
  bool IsInputMuted() const override { return false; }
  void HeadsetAcceptCall() override {}
  void HeadsetTerminateCall() override {}
  void HeadsetHoldCall() override {}
  void HeadsetResumeCall() override {}
  // Now: the running duration reaches listeners only through the duration
  // signal.
  boost::posix_time::ptime GetStartTime() const override;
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
  bool GetOutgoingFlag() const override { return false; }
  OperationResult TransferTo(boost::shared_ptr<ICallControl>) override { return OperationNotPossible; }
  // Asks the server to transfer the call to the target's address; the flags
  // play no part. The end of the dialog finishes the channel.
  OperationResult TransferTo(const RemoteId& target, bool, bool, bool, bool, bool) override;
  OperationResult TransferToNameAddr(const RemoteId&, const TransferOptions&) override {
    return OperationNotPossible;
  }
  void ParkClick() override;
  void CampOnClick() override {}
  OperationResult CampOnTo(const RemoteId&, bool) override { return OperationNotPossible; }
  // The channel's removal: terminated, stopped and state signals after `ms`.
  void StartAsyncDelayedRemovalTimer(int ms) override;
  void SetStatus(const State&) override {}
  IUserAccount& GetUserAccount() override { return account_; }
  // The tick starts from the bound dialog's own duration.
  void StartDurationTimer() override;
  void StopDurationTimer() override;
  bool SuspendMedia() override { return false; }
  bool ResumeMedia() override { return false; }
  void RequestRecording(bool) override {}
  // True; nothing is sent.
  bool SendDtmf(int) override { return true; }

  // --- IHttpCallChannel ---
  int ResumeParkedCall(const RegisteredDevice& device) override;
  int MoveCall(const RegisteredDevice& device) override;
  void PickUp() override;
  bool IsPlacedByClient() const override { return placedByClient_; }
  std::wstring GetInitialCallId() const override { return ctiCallId_; }
  std::wstring GetRemoteDeviceCallId() const override;
  void SetRemoteCallChannel(const IRemoteCallChannel::Ptr& call) override;
  IRemoteCallChannel::Ptr GetRemoteCallChannel() const override { return remoteChannel_; }
  CallStateSignal::Connection ConnectOnCallStateChanged(const CallStateSignal::Slot& slot) override;
  std::wstring GetExtraInfo() const override { return extraInfo_; }
  boost::shared_ptr<callcontrol::ICallControlManager> GetCallControlManager() const override;
  std::wstring GetSelectedDevice() const override;
  std::wstring GetDestination() const override;
  CallState GetCallState() const override { return state_; }
  std::wstring GetCTICallId() const override;
  bool HasCTICallId(const std::wstring& callId) const override { return callId == GetCTICallId(); }
  std::wstring GetCallId() const override { return GetCTICallId(); }
  bool IsConference() const override;
  bool GetParkState() const override;
  bool IsInTransferMode() const override { return activity_ == StateTransferring; }

  // The device type the server's answer place names, empty for one call
  // control does not drive ("mobile_voip" is "mobile").
  static std::wstring DeviceTypeOf(const std::wstring& answerPlace);
  // The dialog list's event to the reason a local call's end carries.
  static std::int32_t ToTerminatedReason(std::optional<unsigned> event);

 private:
  // The four texts that open every request of the server's call control.
  struct RequestValues {
    std::wstring server, domain, userId, ticket;
  };

  HttpCallChannel(IUserAccount& account, ITimerSource& timers, const std::wstring& number, const Contact& contact,
                  std::wstring deviceType, const std::wstring& extraInfo, const std::wstring& initialCallId);
  void Connect();
  Ptr Self();
  RequestValues ReadRequestValues() const;
  std::wstring OwnAddress() const;
  // Whether the bound dialog's called party is the user.
  bool IsOwnAddressCalledParty() const;
  void ReadInitialCallId();
  void OnDialogUpdated();
  void OnRemoteCallTerminated(const IRemoteCallChannel::Ptr& remote);
  void OnCallControlMakeCallStatusChanged(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnCallControlHangupCallStatus(callcontrol::RequestStatus status, const callcontrol::OperationResult& r);
  void OnCallDetailsUpdated(const callcontrol::CallDetails& details);
  void OnDurationTimer();
  void OnAsyncDelayedRemovalTimer(Ptr self);
  void DropRemoteConnections();
  void FireStateChanged();

  IUserAccount& account_;
  ITimerSource& timers_;
  const std::wstring number_;
  boost::shared_ptr<IContact> contact_;
  const std::wstring extraInfo_;
  CallState state_ = Idle;
  std::wstring id_;
  std::unique_ptr<IOneShotTimer> durationTimer_;
  // When the call began, on the wall clock (shown), and its length since,
  // on the steady clock.
  boost::posix_time::ptime startTime_;
  Stopwatch talkTime_;
  bool incoming_ = false;
  bool placedByClient_ = false;
  std::int32_t activity_ = StateIdle;
  // Handed to MakeCall; nothing fills it.
  const std::map<std::wstring, bool> makeCallOptions_;
  boost::shared_ptr<callcontrol::ICallControlManager> callControl_;
  std::wstring ctiCallId_;
  std::int32_t failureCode_ = 0;
  std::int32_t failureKind_ = 0;
  std::int32_t terminatedReason_ = 0;
  IRemoteCallChannel::Ptr remoteChannel_;
  IRemoteCallChannel::NotifySignal::Connection remoteUpdated_;
  IRemoteCallChannel::NotifySignal::Connection remoteEnded_;

  CallStateSignal callState_;
  ChannelSignal stateChanged_;
  TerminatedSignal terminated_;
  DurationSignal duration_;
  StoppedSignal stopped_;
  // Signals a server-placed call never fires.
  OutcomeSignal neverOutcome_;
  RecordingSignal neverRecording_;
  TextSignal neverText_;
  ChannelSignal neverChannel_;
  LevelsSignal neverLevels_;
  EncryptionSignal neverEncryption_;
  TransferCompletedSignal neverTransferCompleted_;
  FlagSignal neverFlag_;

  std::vector<callcontrol::ICallControlManager::StatusSignal::Connection> requestConnections_;
  callcontrol::ICallControlManager::CallDetailsSignal::Connection detailsConnection_;
  // Each holds the channel until it fires.
  std::vector<std::unique_ptr<IOneShotTimer>> removalTimers_;
};

}  // namespace mdl
