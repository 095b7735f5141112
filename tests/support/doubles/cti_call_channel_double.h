/*
 * Adds the CTI side to the local call double, which supplies the `actions` log and the
 * `terminated` and `outcome` signals used here. Most requests append a line to that log and change
 * nothing else, so the fixed answers, such as a connected call with no recording, hold before and
 * after them. Only the call report is really stored, and none of the methods that store it notify
 * anyone.
 */
#pragma once
// A call under the server's call control without a server: the local call
// double's answers and records, the call's report a test sets, and the
// CTI requests written to `actions` ("RecordingAction:pause", ...).

#include <memory>
#include <string>
#include <vector>

#include "engine/cti/icti_call_channel.h"
#include "sip_manager/bodies/cti_call_info.h"
#include "support/doubles/local_call_channel_double.h"

namespace doubles {

struct CtiCallChannelDouble : LocalCallChannelDoubleOf<mdl::ICTICallChannel> {
  using Device = mdl::callcontrol::ICallControlManager::RegisteredDevice;
  using Extension = mdl::callcontrol::ICTICallControlManager::AdhocConfCallExtension;

  // Reports the same result as MoveCall but leaves no entry in `actions`, so a test can't see
  // there that it was asked.
  int ResumeParkedCall(int) override { return 1; }
  int MoveCall(const Device& device) override {
    actions.push_back(L"MoveCall:" + device.id);
    return 1;
  }
  void PickUp() override {}
  void RecordingAction(std::wstring action) override { actions.push_back(L"RecordingAction:" + action); }
  bool IsPlacedByClient() const override { return false; }
  // The initial, CTI and device call ids all come from `ctiCallId`, so changing that field changes
  // the three together.
  std::wstring GetInitialCallId() const override { return ctiCallId; }
  std::wstring GetRemoteDeviceCallId() const override { return {}; }
  CallStateSignal::Connection ConnectOnCallStateChanged(const CallStateSignal::Slot& s) override {
    return callState.Connect(s);
  }
  NotifySignal::Connection ConnectOnRecordingActionFailed(const NotifySignal::Slot& s) override {
    return recordingActionFailed.Connect(s);
  }
  RequestFailedSignal::Connection ConnectOnRequestFailed(const RequestFailedSignal::Slot& s) override {
    return requestFailed.Connect(s);
  }
  DtmfStatusSignal::Connection ConnectOnSendDtmfStatus(const DtmfStatusSignal::Slot& s) override {
    return dtmfStatus.Connect(s);
  }
  std::wstring GetDeviceType() const override { return {}; }
  std::wstring GetSelectedDevice() const override { return {}; }
  std::wstring GetCurrentDeviceId() const override { return currentDevice; }
  // Copies the report, so later changes to the caller's object don't show here. The pointer is
  // dereferenced unchecked and must not be null.
  void SetCTICallInfo(std::shared_ptr<mdl::CTICallInfo> i) override { info = *i; }
  void UpdateCTICallInfo(std::shared_ptr<mdl::CTICallInfo> i) override { info = *i; }
  const mdl::CTICallInfo& GetCTICallInfo() const override { return info; }
  void StoreCTICallInfo(const mdl::CTICallInfo& i) override { info = i; }
  mdl::CTICallHistory GetCallHistory() const override { return history; }
  bool IsCreatedSignalled() const override { return true; }
  bool IsOnOtherDevice() const override { return onOtherDevice; }
  bool IsMonitored() const override { return true; }
  // Ignored: IsCreatedSignalled goes on answering true, so the call counts as already announced.
  void SetCreatedSignalled(bool) override {}
  void SetIncoming(bool) override {}
  bool CanAddToConference() const override { return false; }
  std::vector<std::wstring> GetAnswerDeviceIds() const override { return {}; }
  // Raises the signal with fixed arguments and leaves the state alone: GetCallState still answers
  // Connected inside the slots and afterwards.
  void NotifyTerminated() override { terminated(*this, 3, 200); }
  // Logs just the target call's id; the extension's other contents are not kept.
  void AddToConference(const Extension& e) override { actions.push_back(L"AddToConference:" + e.targetCallId); }
  void LeaveConference() override { actions.push_back(L"LeaveConference"); }
  void RemoveFromConference(std::wstring id) override { actions.push_back(L"RemoveFromConference:" + id); }
  // Adding, removing and leaving share `result`, so one firing runs the slots connected for all
  // three.
  ResultSignal::Connection ConnectOnAddToConferenceResult(const ResultSignal::Slot& s) override {
    return result.Connect(s);
  }
  ResultSignal::Connection ConnectOnRemoveFromConferenceResult(const ResultSignal::Slot& s) override {
    return result.Connect(s);
  }
  ResultSignal::Connection ConnectOnLeaveConferenceResult(const ResultSignal::Slot& s) override {
    return result.Connect(s);
  }
  void MakeCall(const std::wstring& device) override { actions.push_back(L"MakeCall:" + device); }
  std::wstring GetCTICallId() const override { return ctiCallId; }
  std::wstring GetDeviceCallId() const override { return ctiCallId; }
  // Exact comparison: with the default id, "c1" matches and "C1" does not.
  bool HasCTICallId(const std::wstring& id) const override { return id == ctiCallId; }
  bool IsConference() const override { return false; }
  bool IsCampOn() const override { return false; }
  bool CanResume() const override { return false; }
  bool CanSendDtmf() const override { return true; }
  bool GetParkState() const override { return false; }
  bool IsInTransferMode() const override { return false; }
  // A number rather than a flag; code that only tests it for non-zero sees that recording is
  // possible.
  int CanRecord() const override { return 2; }
  int GetRecordingState() const override { return 0; }
  // Logs the request, but GetRecordingState stays 0, so asking to start twice logs
  // "SetRecording:1" twice.
  void SetRecording(bool start) override { actions.push_back(start ? L"SetRecording:1" : L"SetRecording:0"); }
  CallState GetCallState() const override { return Connected; }
  ChannelSignal::Connection ConnectOnParkCompleted(const ChannelSignal::Slot& s) override {
    return parkCompleted.Connect(s);
  }
  OutcomeSignal::Connection ConnectOnTransferFailed(const OutcomeSignal::Slot& s) override {
    return outcome.Connect(s);
  }

  std::wstring ctiCallId = L"c1";
  std::wstring currentDevice;
  // Starts true while `currentDevice` is empty, so by default the call is on another device that
  // has no id.
  bool onOtherDevice = true;
  mdl::CTICallInfo info;
  mdl::CTICallHistory history;
  CallStateSignal callState;
  NotifySignal recordingActionFailed;
  RequestFailedSignal requestFailed;
  DtmfStatusSignal dtmfStatus;
  ResultSignal result;
  ChannelSignal parkCompleted;
};

}  // namespace doubles
