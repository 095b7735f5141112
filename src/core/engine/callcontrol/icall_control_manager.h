#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "brisolutils/signal.h"
#include "engine/service_manager.h"

namespace mdl::callcontrol {

// Where a request of the server's call control stands. There is no failure
// value: a request that failed is Completed too, with an httpCode other
// than 200.
enum class RequestStatus : std::int32_t { Idle = 0, Pending = 1, Completed = 2 };

// The outcome of one call-control request. The texts come from the server's
// error answer ({"validationResult": {"field": {...}}}) and stay empty on
// success and while Pending.
struct OperationResult {
  // The transfer's code when the exchange failed, else 0.
  int transferCode = 0;
  // 200 on success; the status of a failed answer (0 when none came); 0
  // while Pending.
  long httpCode = 0;
  std::wstring fieldName;
  std::wstring code;
  std::wstring description;
  std::wstring name;
  // The call the request acted on, where several of one kind may be under
  // way at once (the CTI hang-ups); else empty.
  std::wstring callId;
};

// The id of the call the server last placed or picked up, and a detail.
using CallDetails = std::pair<std::wstring, std::wstring>;
// Park id -> (the user who parked the call, when), ordered by park id.
using ParkedCalls = std::map<std::wstring, std::pair<std::wstring, std::wstring>>;

// The device types call control knows: the remote call control's
// (lower-case) and the CTI devices' (upper-case).
inline constexpr wchar_t kDeviceNone[] = L"none";
inline constexpr wchar_t kDeviceSoft[] = L"soft";
inline constexpr wchar_t kDeviceDesktop[] = L"desktop";
inline constexpr wchar_t kDeviceMobile[] = L"mobile";
inline constexpr wchar_t kDeviceMobileVoip[] = L"mobile_voip";
inline constexpr wchar_t kDeviceExternalPbx[] = L"external_pbx";
inline constexpr wchar_t kDeviceFxs[] = L"fxs";
inline constexpr wchar_t kDeviceUnknown[] = L"unknown";
inline constexpr wchar_t kDeviceFax[] = L"fax";
inline constexpr wchar_t kDeviceVozerudiv[] = L"VOZERUDIV";
inline constexpr wchar_t kDeviceDeskphone[] = L"DESKPHONE";
inline constexpr wchar_t kDeviceMobileCti[] = L"MOBILE";
inline constexpr wchar_t kDeviceTablet[] = L"TABLET";
inline constexpr wchar_t kDeviceDect[] = L"DECT";
inline constexpr wchar_t kDeviceThirdParty[] = L"THIRD_PARTY";
inline constexpr wchar_t kDevicePbx[] = L"PBX";

// Whether calls on a device of that type can be controlled through the
// server (exact, case-sensitive text).
inline bool IsCallControlSupported(const std::wstring& deviceType) {
  for (const wchar_t* type : {kDeviceDesktop, kDeviceMobile, kDeviceSoft, kDeviceMobileVoip, kDeviceExternalPbx,
                              kDeviceVozerudiv, kDeviceDeskphone, kDeviceTablet, kDeviceMobileCti, kDeviceDect,
                              kDeviceThirdParty, kDevicePbx}) {
    if (deviceType == type) return true;
  }
  return false;
}

// The server's call control of the user's devices: each request operation
// returns at once, fires its own status signal with Pending before it
// returns and with Completed once the answer (or the failure) is in; a new
// request of an operation drops one of that operation still unanswered,
// which then never reports. The four texts that open every request are the
// server's base URL, the SIP domain, the user id and the ticket. Starting
// and stopping the service does nothing of its own. GUI thread.
class ICallControlManager : public Network::ServiceManager {
 public:
  struct RegisteredDevice {
    std::wstring id;
    // Lower-cased when read from the server.
    std::wstring deviceType;
    std::wstring subType;
    bool operator==(const RegisteredDevice&) const = default;
  };
  using RegisteredDevices = std::vector<RegisteredDevice>;
  using StatusSignal = Signal<void(RequestStatus, const OperationResult&)>;
  using DevicesSignal = Signal<void(RegisteredDevices)>;
  using CallDetailsSignal = Signal<void(CallDetails)>;
  using ParkedCallsSignal = Signal<void(ParkedCalls)>;

  // The device type MakeCall places calls from.
  virtual void SetSelectedDevice(const std::wstring& deviceType) = 0;
  virtual std::wstring GetSelectedDevice() const = 0;
  virtual bool IsCallControlSupported(const std::wstring& deviceType) const {
    return callcontrol::IsCallControlSupported(deviceType);
  }

  virtual StatusSignal::Connection ConnectOnQueryDevicesStatusChanged(const StatusSignal::Slot& slot) = 0;
  // With the new list, when an answer changes it.
  virtual DevicesSignal::Connection ConnectOnRegisteredDevicesChanged(const DevicesSignal::Slot& slot) = 0;
  virtual RequestStatus GetQueryDevicesStatus() const = 0;
  virtual void QueryDevices(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                            const std::wstring& ticket) = 0;
  // The list last read; empty before.
  virtual const RegisteredDevices& GetRegisteredDevices() const = 0;

  virtual StatusSignal::Connection ConnectOnMakeCallStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual CallDetailsSignal::Connection ConnectOnCallDetailsUpdated(const CallDetailsSignal::Slot& slot) = 0;
  virtual RequestStatus GetMakeCallStatus() const = 0;
  virtual void MakeCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket, const std::wstring& destination,
                        const std::map<std::wstring, bool>& parameters) = 0;
  virtual std::wstring GetLastCallId() const = 0;
  // The stored detail when `callId` is the stored call's, else empty.
  virtual std::wstring GetLastCallDetail(const std::wstring& callId) const = 0;

  virtual StatusSignal::Connection ConnectOnHangupCallStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetHangupCallStatus() const = 0;
  virtual void HangupCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                          const std::wstring& ticket, const std::wstring& callId) = 0;

  virtual StatusSignal::Connection ConnectOnParkCallStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetParkCallStatus() const = 0;
  virtual void ParkCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket, const std::wstring& callId) = 0;

  virtual StatusSignal::Connection ConnectOnResumeParkedCallStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetResumeParkedCallStatus() const = 0;
  virtual void ResumeParkedCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                                const std::wstring& ticket, const RegisteredDevice& device,
                                const std::wstring& parkId) = 0;

  virtual StatusSignal::Connection ConnectOnQueryParkedCallsStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual ParkedCallsSignal::Connection ConnectOnParkedCallsChanged(const ParkedCallsSignal::Slot& slot) = 0;
  virtual RequestStatus GetQueryParkedCallsStatus() const = 0;
  // The park ids of the calls that user parked, in park-id order.
  virtual std::vector<std::wstring> GetParkedCallsOfUser(const std::wstring& userName) const = 0;
  virtual void QueryParkedCalls(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                                const std::wstring& ticket) = 0;

  virtual StatusSignal::Connection ConnectOnTransferCallStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetTransferCallStatus() const = 0;
  virtual void TransferCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                            const std::wstring& ticket, const std::wstring& callId,
                            const std::wstring& destination) = 0;

  virtual StatusSignal::Connection ConnectOnMoveCallStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetMoveCallStatus() const = 0;
  virtual void MoveCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket, const std::wstring& callId, const RegisteredDevice& device) = 0;

  virtual StatusSignal::Connection ConnectOnHoldCallStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetHoldCallStatus() const = 0;
  virtual void HoldCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket, const std::wstring& callId) = 0;

  virtual StatusSignal::Connection ConnectOnResumeCallStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetResumeCallStatus() const = 0;
  virtual void ResumeCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                          const std::wstring& ticket, const std::wstring& callId) = 0;
};

}  // namespace mdl::callcontrol
