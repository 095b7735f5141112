#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/callcontrol/call_control_support.h"
#include "engine/callcontrol/icall_control_manager.h"

namespace mdl {
class IHttpManager;
class ITimerSource;
class IUserTicketManager;
}  // namespace mdl

namespace mdl::callcontrol {

// The user's registered devices as the server lists them, from either form
// of {"devices": {"device": [...] or {...}}}. `readable` is false when the
// text is not such a document (the devices read before the fault are
// returned).
ICallControlManager::RegisteredDevices ParseRegisteredDevicesDocument(const std::string& answer, bool* readable);
// The parked calls of {"calls": {"call": [...] or {...}}}, likewise.
ParkedCalls ParseParkedCallsDocument(const std::string& answer, bool* readable);
// The call id of {"call": {...}}: the value of its last member.
CallDetails ParseCallDetails(const std::string& answer, bool* readable);

// The remote call control of the user's devices over the server's
// "/api/call/remote/<domain>/<user>/" resources, through a request queue of
// its own. Only the HTTP status 200 is a success. An answer 200 whose data
// cannot be read keeps what was stored. Destroying the manager drops its
// requests: nothing reports afterwards. GUI thread.
class CallControlManager : public ICallControlManager, public boost::enable_shared_from_this<CallControlManager> {
 public:
  static boost::shared_ptr<CallControlManager> Create(const boost::weak_ptr<IHttpManager>& httpManager);
  // A refused request (403) is sent again as the request queue's back-off
  // and ticket renewal say, and reports once, at the end: the ticket its
  // caller gave stands until tickets were renewed, then the fetched one of
  // that type from `tickets` goes. Both must outlive the manager's requests.
  static boost::shared_ptr<CallControlManager> Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                                      IUserTicketManager& tickets, std::int32_t ticketType,
                                                      ITimerSource& timers);
  ~CallControlManager() override;

  // Stored lower-cased.
  void SetSelectedDevice(const std::wstring& deviceType) override;
  std::wstring GetSelectedDevice() const override { return selectedDevice_; }

  StatusSignal::Connection ConnectOnQueryDevicesStatusChanged(const StatusSignal::Slot& slot) override;
  DevicesSignal::Connection ConnectOnRegisteredDevicesChanged(const DevicesSignal::Slot& slot) override {
    return devicesSignal_.Connect(slot);
  }
  RequestStatus GetQueryDevicesStatus() const override;
  void QueryDevices(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                    const std::wstring& ticket) override;
  const RegisteredDevices& GetRegisteredDevices() const override { return devices_; }

  StatusSignal::Connection ConnectOnMakeCallStatusChanged(const StatusSignal::Slot& slot) override;
  CallDetailsSignal::Connection ConnectOnCallDetailsUpdated(const CallDetailsSignal::Slot& slot) override {
    return callDetailsSignal_.Connect(slot);
  }
  RequestStatus GetMakeCallStatus() const override;
  void MakeCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                const std::wstring& ticket, const std::wstring& destination,
                const std::map<std::wstring, bool>& parameters) override;
  std::wstring GetLastCallId() const override { return callDetails_.first; }
  std::wstring GetLastCallDetail(const std::wstring& callId) const override;

  StatusSignal::Connection ConnectOnHangupCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetHangupCallStatus() const override;
  void HangupCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                  const std::wstring& ticket, const std::wstring& callId) override;

  StatusSignal::Connection ConnectOnParkCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetParkCallStatus() const override;
  void ParkCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                const std::wstring& ticket, const std::wstring& callId) override;

  StatusSignal::Connection ConnectOnResumeParkedCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetResumeParkedCallStatus() const override;
  void ResumeParkedCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket, const RegisteredDevice& device,
                        const std::wstring& parkId) override;

  StatusSignal::Connection ConnectOnQueryParkedCallsStatusChanged(const StatusSignal::Slot& slot) override;
  ParkedCallsSignal::Connection ConnectOnParkedCallsChanged(const ParkedCallsSignal::Slot& slot) override {
    return parkedCallsSignal_.Connect(slot);
  }
  RequestStatus GetQueryParkedCallsStatus() const override;
  std::vector<std::wstring> GetParkedCallsOfUser(const std::wstring& userName) const override;
  void QueryParkedCalls(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                        const std::wstring& ticket) override;

  StatusSignal::Connection ConnectOnTransferCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetTransferCallStatus() const override;
  void TransferCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                    const std::wstring& ticket, const std::wstring& callId, const std::wstring& destination) override;

  StatusSignal::Connection ConnectOnMoveCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetMoveCallStatus() const override;
  void MoveCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                const std::wstring& ticket, const std::wstring& callId, const RegisteredDevice& device) override;

  StatusSignal::Connection ConnectOnHoldCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetHoldCallStatus() const override;
  void HoldCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                const std::wstring& ticket, const std::wstring& callId) override;

  StatusSignal::Connection ConnectOnResumeCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetResumeCallStatus() const override;
  void ResumeCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                  const std::wstring& ticket, const std::wstring& callId) override;

 private:
  enum Kind : std::size_t {
    QueryDevicesKind,
    MakeCallKind,
    HangupCallKind,
    ParkCallKind,
    QueryParkedCallsKind,
    ResumeParkedCallKind,
    TransferCallKind,
    MoveCallKind,
    HoldCallKind,
    ResumeCallKind,
    KindCount
  };

  CallControlManager(boost::shared_ptr<orvelapi::IApiRequestQueue> queue, std::int32_t ticketType);
  // Sends the request of that kind: GET or POST, with an optional JSON body.
  void Send(Kind kind, const std::wstring& url, bool get, const std::string* body = nullptr);
  void OnCompleted(Kind kind, long httpCode, long transferCode, const boost::shared_ptr<IHttpRequest>& http);

  boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  // 0: the caller's ticket stands as given.
  const std::int32_t ticketType_;
  std::array<Operation, KindCount> operations_;
  RegisteredDevices devices_;
  CallDetails callDetails_;
  ParkedCalls parkedCalls_;
  DevicesSignal devicesSignal_;
  CallDetailsSignal callDetailsSignal_;
  ParkedCallsSignal parkedCallsSignal_;
  std::wstring selectedDevice_ = kDeviceNone;
};

}  // namespace mdl::callcontrol
