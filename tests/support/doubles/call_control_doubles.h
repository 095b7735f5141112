/*
 * Gives code that needs a call control manager something to connect to and call, with no request
 * logic behind it. The connect methods attach slots to real signals, but no request raises one, so
 * a slot runs only when the test fires the signal member itself. All status subscriptions share a
 * single signal, whatever the kind of request. The selected device is the one value that a setter
 * here stores; the other queries answer from fixed values or from the device list the test fills.
 */
#pragma once
// The server's call control without a server: every request does nothing
// and every status stays Idle, unless a double below records it.

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "engine/callcontrol/icti_call_control_manager.h"

namespace doubles {

// Has a body for each method it names, so a derived double can override just the requests it wants
// to record. Some requests have two overloads: overriding one in a derived class hides the other
// for calls made through the derived type, though not for calls through the interface.
struct NullCallControl : mdl::callcontrol::ICTICallControlManager {
  using Status = mdl::callcontrol::RequestStatus;
  using StatusConnection = StatusSignal::Connection;

  // Stores the text unchecked and raises no signal, so code that waits for a change notice gets
  // none.
  void SetSelectedDevice(const std::wstring& type) override { selectedDevice = type; }
  std::wstring GetSelectedDevice() const override { return selectedDevice; }
  // Connects to the shared `status`: a slot attached here also runs when the test fires that
  // signal with a hold or a transfer in mind. A test that has to tell them apart should connect
  // only the slot it means to run.
  StatusConnection ConnectOnQueryDevicesStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  DevicesSignal::Connection ConnectOnRegisteredDevicesChanged(const DevicesSignal::Slot& s) override {
    return devicesChanged.Connect(s);
  }
  // A constant, not the last value fired. A slot that is told another status and then asks this
  // getter still reads Idle, and the same goes for the other status getters.
  Status GetQueryDevicesStatus() const override { return Status::Idle; }
  void QueryDevices(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
  // Refers to the member itself, so a caller that keeps the reference sees later changes to
  // `devices` and must not use it after the double is gone.
  const RegisteredDevices& GetRegisteredDevices() const override { return devices; }
  StatusConnection ConnectOnMakeCallStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  CallDetailsSignal::Connection ConnectOnCallDetailsUpdated(const CallDetailsSignal::Slot& s) override {
    return details.Connect(s);
  }
  Status GetMakeCallStatus() const override { return Status::Idle; }
  // Drops its arguments: GetLastCallId stays empty afterwards and `details` is not raised, so code
  // that waits for the new call's id goes on waiting unless the test steps in.
  void MakeCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&, const std::map<std::wstring, bool>&) override {}
  std::wstring GetLastCallId() const override { return {}; }
  // Empty for each key, so a detail that was never reported and one that was asked for by a wrong
  // name look the same.
  std::wstring GetLastCallDetail(const std::wstring&) const override { return {}; }
  StatusConnection ConnectOnHangupCallStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  Status GetHangupCallStatus() const override { return Status::Idle; }
  void HangupCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                  const std::wstring&) override {}
  StatusConnection ConnectOnParkCallStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  Status GetParkCallStatus() const override { return Status::Idle; }
  void ParkCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&) override {}
  StatusConnection ConnectOnResumeParkedCallStatusChanged(const StatusSignal::Slot& s) override {
    return status.Connect(s);
  }
  Status GetResumeParkedCallStatus() const override { return Status::Idle; }
  void ResumeParkedCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                        const RegisteredDevice&, const std::wstring&) override {}
  StatusConnection ConnectOnQueryParkedCallsStatusChanged(const StatusSignal::Slot& s) override {
    return status.Connect(s);
  }
  // Separate from GetParkedCallsOfUser: firing `parked` tells the slots, but that query still
  // returns an empty list for each user.
  ParkedCallsSignal::Connection ConnectOnParkedCallsChanged(const ParkedCallsSignal::Slot& s) override {
    return parked.Connect(s);
  }
  Status GetQueryParkedCallsStatus() const override { return Status::Idle; }
  std::vector<std::wstring> GetParkedCallsOfUser(const std::wstring&) const override { return {}; }
  void QueryParkedCalls(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
  StatusConnection ConnectOnTransferCallStatusChanged(const StatusSignal::Slot& s) override {
    return status.Connect(s);
  }
  Status GetTransferCallStatus() const override { return Status::Idle; }
  void TransferCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                    const std::wstring&, const std::wstring&) override {}
  StatusConnection ConnectOnMoveCallStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  Status GetMoveCallStatus() const override { return Status::Idle; }
  void MoveCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&, const RegisteredDevice&) override {}
  StatusConnection ConnectOnHoldCallStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  Status GetHoldCallStatus() const override { return Status::Idle; }
  void HoldCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&) override {}
  StatusConnection ConnectOnResumeCallStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  Status GetResumeCallStatus() const override { return Status::Idle; }
  void ResumeCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                  const std::wstring&) override {}

  // Takes the same five strings as the other MakeCall; the type of the last argument, a map of
  // flags or an extension, picks the overload.
  void MakeCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&, const MakeCallExtension&) override {}
  StatusConnection ConnectOnAnswerCallStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  Status GetAnswerCallStatus() const override { return Status::Idle; }
  void AnswerCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                  const std::wstring&, const std::wstring&) override {}
  // Told from the other ParkCall by the number of strings alone, six here and five there, so one
  // argument too few compiles and reaches the other overload. HoldCall and ResumeCall come in the
  // same pairs.
  void ParkCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&, const std::wstring&) override {}
  // This request has no status connection and no status getter here, so there is no signal by
  // which a test could report its outcome.
  void PickupCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                  const std::wstring&, const PickupCallExtension&) override {}
  // Both TransferCall overloads take six arguments; the sixth is a string in one and an extension
  // in the other.
  void TransferCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                    const std::wstring&, const TransferCallExtension&) override {}
  void HoldCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&, const std::wstring&) override {}
  void ResumeCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                  const std::wstring&, const std::wstring&) override {}
  // Adding to, removing from and leaving a conference have a status connection but no getter here,
  // so their progress can reach the code only through the shared `status`.
  StatusConnection ConnectOnAddCallToAdhocConfStatusChanged(const StatusSignal::Slot& s) override {
    return status.Connect(s);
  }
  void AddCallToAdhocConf(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                          const std::wstring&, const AdhocConfCallExtension&) override {}
  StatusConnection ConnectOnRemoveCallFromAdhocConfStatusChanged(const StatusSignal::Slot& s) override {
    return status.Connect(s);
  }
  void RemoveCallFromAdhocConf(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                               const std::wstring&, const std::wstring&, const std::wstring&) override {}
  StatusConnection ConnectOnLeaveAdhocConfStatusChanged(const StatusSignal::Slot& s) override {
    return status.Connect(s);
  }
  void LeaveAdhocConf(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                      const std::wstring&, const std::wstring&) override {}
  StatusConnection ConnectOnRecordingStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  Status GetRecordingStatus() const override { return Status::Idle; }
  // Stays false after StartRecording, so code that toggles by asking this will choose to start
  // every time.
  bool IsRecordingStarted() const override { return false; }
  void StartRecording(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                      const std::wstring&, const std::wstring&) override {}
  void StopRecording(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                     const std::wstring&, const std::wstring&) override {}
  StatusConnection ConnectOnRecordingActionStatusChanged(const StatusSignal::Slot& s) override {
    return status.Connect(s);
  }
  Status GetRecordingActionStatus() const override { return Status::Idle; }
  void RecordingAction(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                       const std::wstring&, const std::wstring&, const std::wstring&) override {}
  StatusConnection ConnectOnSendDTMFStatusChanged(const StatusSignal::Slot& s) override { return status.Connect(s); }
  // Takes its extension by value, unlike the other extension overloads, and an override in a
  // derived double has to match that.
  void SendDTMF(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&, SendDTMFExtension) override {}
  void StartStopRecording(bool, const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                          const std::wstring&, const std::wstring&) override {}

  // Not empty at the start: before the first SetSelectedDevice the getter answers "none", which
  // code that tests only for an empty text takes as a device.
  std::wstring selectedDevice = L"none";
  RegisteredDevices devices;
  // Fired by the test, with the status it wants the slots to see.
  StatusSignal status;
  DevicesSignal devicesChanged;
  CallDetailsSignal details;
  ParkedCallsSignal parked;
};

}  // namespace doubles
