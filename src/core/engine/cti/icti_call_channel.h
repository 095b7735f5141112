#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/callcontrol/icti_call_control_manager.h"
#include "engine/cti/cti_call_history.h"

namespace mdl {

class CTICallInfo;

// One call that the server controls for the user (on the desk phone, a
// mobile, another client, or placed on request): the call rows treat it as
// a local call. It carries no media; it follows the call's reports from the
// server and acts only through the account's CTI call control. GUI thread.
class ICTICallChannel : public ILocalCallChannel {
 public:
  enum CallState : std::int32_t {
    Alerting = 2,
    Connected = 3,
    // A hold request is under way.
    Holding = 4,
    OnHold = 5,
    Terminated = 7,
    // The server refused to place the call.
    Failed = 8,
    // The user opened a transfer of the held call, or the server reports the
    // single-step transfer done.
    TransferStarted = 9,
    // A transfer or camp-on has been asked, or the server reports it started.
    Transferring = 10,
  };

  using Ptr = boost::shared_ptr<ICTICallChannel>;
  using CallStateSignal = Signal<void(CallState)>;
  using NotifySignal = Signal<void()>;
  // Whether the digit went, the server's status, its words.
  using DtmfStatusSignal = Signal<void(bool, int, const std::wstring&)>;
  // The channel and the server's status of the request.
  using ResultSignal = Signal<void(ILocalCallChannel::Ptr, long)>;
  // The requests whose failure the call's row tells.
  enum class FailedRequest { HangUp, Hold, Resume, Park, Move };
  using RequestFailedSignal = Signal<void(FailedRequest)>;

  virtual int ResumeParkedCall(int slot) = 0;
  // Asks the server to move the call to that device; 1.
  virtual int MoveCall(const callcontrol::ICallControlManager::RegisteredDevice& device) = 0;
  virtual void PickUp() = 0;
  // "resume", "pause", "discard" or "save" of the call's recording.
  virtual void RecordingAction(std::wstring action) = 0;
  virtual bool IsPlacedByClient() const = 0;
  virtual std::wstring GetInitialCallId() const = 0;
  virtual std::wstring GetRemoteDeviceCallId() const = 0;
  virtual CallStateSignal::Connection ConnectOnCallStateChanged(const CallStateSignal::Slot& slot) = 0;
  // The server refused a recording action.
  virtual NotifySignal::Connection ConnectOnRecordingActionFailed(const NotifySignal::Slot& slot) = 0;
  // A request of this call that the server refused or did not answer in
  // time (a hang-up of a call the server no longer knows is no failure).
  virtual RequestFailedSignal::Connection ConnectOnRequestFailed(const RequestFailedSignal::Slot& slot) = 0;
  // The server's answer to a digit of SendDtmf.
  virtual DtmfStatusSignal::Connection ConnectOnSendDtmfStatus(const DtmfStatusSignal::Slot& slot) = 0;
  // The type of the call's one device, else the type given at creation.
  virtual std::wstring GetDeviceType() const = 0;
  virtual std::wstring GetSelectedDevice() const = 0;
  // The id of the one device the call is on; empty while it is on none or
  // on several (ringing).
  virtual std::wstring GetCurrentDeviceId() const = 0;
  // The first report of the call once it is announced; every later one.
  virtual void SetCTICallInfo(std::shared_ptr<CTICallInfo> info) = 0;
  virtual void UpdateCTICallInfo(std::shared_ptr<CTICallInfo> info) = 0;
  // The call's last report (an empty one before the first).
  virtual const CTICallInfo& GetCTICallInfo() const = 0;
  virtual void StoreCTICallInfo(const CTICallInfo& info) = 0;
  // How the last report says the call came here.
  virtual CTICallHistory GetCallHistory() const = 0;
  virtual bool IsCreatedSignalled() const = 0;
  // Whether the call is on another device than this client (a ringing
  // incoming call only once it is announced).
  virtual bool IsOnOtherDevice() const = 0;
  // Whether the call is on one of the user's other devices, announced or
  // not (a conference is never announced as a call).
  virtual bool IsMonitored() const = 0;
  virtual void SetCreatedSignalled(bool signalled) = 0;
  virtual void SetIncoming(bool incoming) = 0;
  virtual bool CanAddToConference() const = 0;
  // For a ringing call: the devices it may be answered on.
  virtual std::vector<std::wstring> GetAnswerDeviceIds() const = 0;
  // The call is gone: the terminated signal fires (local hang-up, 200).
  virtual void NotifyTerminated() = 0;
  virtual void AddToConference(const callcontrol::ICTICallControlManager::AdhocConfCallExtension& extension) = 0;
  virtual void LeaveConference() = 0;
  virtual void RemoveFromConference(std::wstring participantId) = 0;
  virtual ResultSignal::Connection ConnectOnAddToConferenceResult(const ResultSignal::Slot& slot) = 0;
  virtual ResultSignal::Connection ConnectOnRemoveFromConferenceResult(const ResultSignal::Slot& slot) = 0;
  virtual ResultSignal::Connection ConnectOnLeaveConferenceResult(const ResultSignal::Slot& slot) = 0;

  // Asks the server to place the call from that device.
  virtual void MakeCall(const std::wstring& deviceId) = 0;
  // The call's CTI call id ("-1" until the server reports a call placed here).
  virtual std::wstring GetCTICallId() const = 0;
  virtual std::wstring GetDeviceCallId() const = 0;
  virtual bool HasCTICallId(const std::wstring& callId) const = 0;
  virtual bool IsConference() const = 0;
  virtual bool IsCampOn() const = 0;
  virtual bool CanResume() const = 0;
  virtual bool CanSendDtmf() const = 0;
  virtual bool GetParkState() const = 0;
  virtual bool IsInTransferMode() const = 0;
  // 1 when recording can be started or stopped, else 2.
  virtual int CanRecord() const = 0;
  // 0 not recording, 1 stop requested, 2 start requested, 3 recording.
  virtual int GetRecordingState() const = 0;
  virtual void SetRecording(bool start) = 0;
  // The call's own state, as GetStateText names it.
  virtual CallState GetCallState() const = 0;
  virtual ChannelSignal::Connection ConnectOnParkCompleted(const ChannelSignal::Slot& slot) = 0;
  virtual OutcomeSignal::Connection ConnectOnTransferFailed(const OutcomeSignal::Slot& slot) = 0;
};

}  // namespace mdl
