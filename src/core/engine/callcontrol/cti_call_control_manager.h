#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/callcontrol/call_control_support.h"
#include "engine/callcontrol/icti_call_control_manager.h"

namespace mdl {
class IHttpManager;
class IOneShotTimer;
class ITimerSource;
class IUserAccount;
}  // namespace mdl

namespace mdl::callcontrol {

// The CTI call control over the server's REST interface, through a request
// queue of its own; each request as ICTICallControlManager describes it.
// Values from outside go into the URL percent-encoded. The account's CTI
// call manager hears of the calls a hang-up finds gone: the pending
// outgoing call ("-1", without a request) and a call the server answers 404
// for. Destroying the service drops its requests. GUI thread.
//
// The requests go one at a time in the order asked, but none holds the
// others longer than kRequestTimeoutSeconds once it is sent: then it is
// dropped and reported failed (code "TIMEOUT"), once; its late answer is
// never heard. A hang-up goes at once, beside whatever is under way, its
// own call's unanswered requests included (a hold or resume of the call
// not sent yet is dropped, reported "SUPERSEDED"). Hang-ups of
// different calls go side by side, each with its own time-out, and each
// ends in a report of its own that names its call (OperationResult's
// callId); only a new hang-up of the same call replaces an unanswered one.
// The hang-up status stays Pending while any hang-up is unanswered.
class CTICallControlManager : public ICTICallControlManager {
 public:
  // How long a sent request may go unanswered.
  static constexpr unsigned kRequestTimeoutSeconds = 10;

  // The account outlives the service; the timers outlive it too.
  static boost::shared_ptr<CTICallControlManager> Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                                         IUserAccount& account);
  static boost::shared_ptr<CTICallControlManager> Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                                         IUserAccount& account, ITimerSource& timers);
  ~CTICallControlManager() override;

  void SetSelectedDevice(const std::wstring& deviceType) override { selectedDevice_ = deviceType; }
  std::wstring GetSelectedDevice() const override { return selectedDevice_; }

  // The remote call control's device list and parked calls: none here.
  StatusSignal::Connection ConnectOnQueryDevicesStatusChanged(const StatusSignal::Slot&) override { return {}; }
  DevicesSignal::Connection ConnectOnRegisteredDevicesChanged(const DevicesSignal::Slot&) override { return {}; }
  RequestStatus GetQueryDevicesStatus() const override { return RequestStatus::Idle; }
  void QueryDevices(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}
  const RegisteredDevices& GetRegisteredDevices() const override { return devices_; }

  StatusSignal::Connection ConnectOnMakeCallStatusChanged(const StatusSignal::Slot& slot) override;
  CallDetailsSignal::Connection ConnectOnCallDetailsUpdated(const CallDetailsSignal::Slot& slot) override {
    return callDetailsSignal_.Connect(slot);
  }
  RequestStatus GetMakeCallStatus() const override;
  void MakeCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&, const std::map<std::wstring, bool>&) override {}
  std::wstring GetLastCallId() const override { return callDetails_.first; }
  std::wstring GetLastCallDetail(const std::wstring& callId) const override {
    return callId == callDetails_.first ? callDetails_.second : std::wstring();
  }

  StatusSignal::Connection ConnectOnHangupCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetHangupCallStatus() const override;
  void HangupCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                  const std::wstring& ticket, const std::wstring& callId) override;

  StatusSignal::Connection ConnectOnParkCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetParkCallStatus() const override;
  void ParkCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&) override {}

  StatusSignal::Connection ConnectOnResumeParkedCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetResumeParkedCallStatus() const override;
  void ResumeParkedCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                        const RegisteredDevice&, const std::wstring&) override {}

  StatusSignal::Connection ConnectOnQueryParkedCallsStatusChanged(const StatusSignal::Slot& slot) override {
    return queryParkedCallsSignal_.Connect(slot);
  }
  ParkedCallsSignal::Connection ConnectOnParkedCallsChanged(const ParkedCallsSignal::Slot& slot) override {
    return parkedCallsSignal_.Connect(slot);
  }
  RequestStatus GetQueryParkedCallsStatus() const override { return RequestStatus::Idle; }
  std::vector<std::wstring> GetParkedCallsOfUser(const std::wstring&) const override { return {}; }
  void QueryParkedCalls(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {
  }

  StatusSignal::Connection ConnectOnTransferCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetTransferCallStatus() const override;
  // The consultative transfer of `callId` to the call `targetCallId`.
  void TransferCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                    const std::wstring& ticket, const std::wstring& callId,
                    const std::wstring& targetCallId) override;

  StatusSignal::Connection ConnectOnMoveCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetMoveCallStatus() const override;
  void MoveCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                const std::wstring& ticket, const std::wstring& callId, const RegisteredDevice& device) override;

  StatusSignal::Connection ConnectOnHoldCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetHoldCallStatus() const override;
  void HoldCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                const std::wstring&) override {}

  StatusSignal::Connection ConnectOnResumeCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetResumeCallStatus() const override;
  void ResumeCall(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                  const std::wstring&) override {}

  void MakeCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                const std::wstring& deviceId, const std::wstring& ticket, const MakeCallExtension& extension) override;
  StatusSignal::Connection ConnectOnAnswerCallStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetAnswerCallStatus() const override;
  void AnswerCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                  const std::wstring& callId, const std::wstring& answerDeviceId, const std::wstring& ticket) override;
  void ParkCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                const std::wstring& ticket, const std::wstring& callId, const std::wstring& stateToken) override;
  void PickupCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                  const std::wstring& deviceId, const std::wstring& ticket,
                  const PickupCallExtension& extension) override;
  void TransferCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                    const std::wstring& ticket, const std::wstring& callId,
                    const TransferCallExtension& extension) override;
  void HoldCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                const std::wstring& ticket, const std::wstring& callId, const std::wstring& stateToken) override;
  void ResumeCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                  const std::wstring& ticket, const std::wstring& callId, const std::wstring& stateToken) override;
  StatusSignal::Connection ConnectOnAddCallToAdhocConfStatusChanged(const StatusSignal::Slot& slot) override;
  void AddCallToAdhocConf(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                          const std::wstring& ticket, const std::wstring& callId,
                          const AdhocConfCallExtension& extension) override;
  StatusSignal::Connection ConnectOnRemoveCallFromAdhocConfStatusChanged(const StatusSignal::Slot& slot) override;
  void RemoveCallFromAdhocConf(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                               const std::wstring& ticket, const std::wstring& callId,
                               const std::wstring& participantId, const std::wstring& stateToken) override;
  StatusSignal::Connection ConnectOnLeaveAdhocConfStatusChanged(const StatusSignal::Slot& slot) override;
  void LeaveAdhocConf(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                      const std::wstring& ticket, const std::wstring& callId, const std::wstring& stateToken) override;
  StatusSignal::Connection ConnectOnRecordingStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetRecordingStatus() const override;
  bool IsRecordingStarted() const override { return recording_; }
  void StartRecording(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                      const std::wstring& ticket, const std::wstring& callId,
                      const std::wstring& stateToken) override;
  void StopRecording(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                     const std::wstring& ticket, const std::wstring& callId, const std::wstring& stateToken) override;
  StatusSignal::Connection ConnectOnRecordingActionStatusChanged(const StatusSignal::Slot& slot) override;
  RequestStatus GetRecordingActionStatus() const override;
  void RecordingAction(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                       const std::wstring& ticket, const std::wstring& callId, const std::wstring& stateToken,
                       const std::wstring& action) override;
  StatusSignal::Connection ConnectOnSendDTMFStatusChanged(const StatusSignal::Slot& slot) override;
  void SendDTMF(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                const std::wstring& ticket, const std::wstring& callId, SendDTMFExtension extension) override;
  void StartStopRecording(bool start, const std::wstring& server, const std::wstring& domain,
                          const std::wstring& userId, const std::wstring& ticket, const std::wstring& callId,
                          const std::wstring& stateToken) override;

 private:
  enum Kind : std::size_t {
    MakeCallKind,
    AnswerCallKind,
    HangupCallKind,
    ParkCallKind,
    PickupCallKind,
    SingleStepTransferKind,
    ConsultativeTransferKind,
    HoldCallKind,
    ResumeCallKind,
    MoveCallKind,
    AddToConferenceKind,
    RemoveFromConferenceKind,
    LeaveConferenceKind,
    RecordingKind,
    RecordingActionKind,
    SendDtmfKind,
    KindCount
  };
  // The request's method, Accept value and body (empty for none).
  struct Request {
    Kind kind;
    std::wstring url;
    const wchar_t* accept;
    std::string body;
    const wchar_t* contentType;
    bool isDelete = false;
    // Already reported pending (it waited for another request's answer).
    bool announced = false;
    // The CTI call it acts on; empty for a call placed or picked up.
    std::wstring callId{};
  };
  // A request of the shared queue not yet answered, in the queue's order:
  // the first is the one under way.
  struct Queued {
    Kind kind;
    std::wstring callId;
    std::uint64_t sequence;
  };
  // The hang-up of one call: waiting for the requests of its call asked
  // before it, or sent. A queue of its own lets one unanswered hang-up
  // hold no other call's.
  struct Hangup {
    Request request;
    boost::shared_ptr<orvelapi::IApiRequestQueue> queue;
    // The only owner of the request sent: dropping it cancels it.
    boost::shared_ptr<orvelapi::IApiRequest> sent;
    std::unique_ptr<IOneShotTimer> deadline;
  };

  CTICallControlManager(const boost::weak_ptr<IHttpManager>& httpManager, IUserAccount& account, ITimerSource& timers);
  void Send(Request request);
  void Send(const std::wstring& callId, Request request);
  // The hang-up of its call, on a queue of its own, with its own time-out.
  void SendHangup(Request request);
  // Starts the time-out of the request now under way in the shared queue,
  // unless it runs already.
  void WatchFirstQueued();
  void OnTimedOut(Kind kind);
  // Sends the hang-up of that call, which waited or is new. It may end at
  // once (the request cannot go): its entry is then gone.
  void GoHangup(const std::wstring& callId);
  // The call id by value: the call's entry goes in them, and with it the
  // timer or request whose callback holds the id.
  void OnHangupTimedOut(std::wstring callId);
  void OnHangupCompleted(std::wstring callId, long httpCode, long transferCode,
                         const boost::shared_ptr<IHttpRequest>& http);
  // Reports the end of that call's hang-up, which leaves hangups_.
  void CompleteHangup(std::wstring callId, OperationResult result);
  // Keeps `request` until the answer it waits for is in (see waiting_).
  void Wait(Request request);
  // True, the waiting request of that kind completed as undone and dropped,
  // when one waits.
  bool CancelWaiting(Kind kind);
  void OnCompleted(Kind kind, long httpCode, long transferCode, const boost::shared_ptr<IHttpRequest>& http);
  // What follows any end of a request: the queue's next, a request that
  // waited for this one.
  void AfterCompleted(Kind kind);
  // The calls of the CTI call manager whose id stands as a path segment
  // before the query of `url`: the first is removed.
  void RemoveCallNamedIn(const std::string& url);
  // False, the request of that kind completed as refused, when the
  // selected device is not one call control reaches.
  bool SelectedDeviceControls(Kind kind, const wchar_t* refusal);

  const boost::weak_ptr<IHttpManager> httpManager_;
  IUserAccount& account_;
  ITimerSource& timers_;
  boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  std::array<Operation, KindCount> operations_;
  std::deque<Queued> queued_;
  std::uint64_t sequence_ = 0;
  // The sequence of the queued request whose time-out runs.
  std::optional<std::uint64_t> watched_;
  // A hold asked while a resume is still unanswered, or the other way
  // round: sent once that answer is in. The server reports the new state
  // before its answer to the request often enough (the report comes over
  // SIP), and a user who resumes the call it shows held must not be
  // ignored. The latest request of the two waits; its token is the one the
  // user acted on. It is reported pending from the moment it is asked;
  // asking for its opposite before it is sent undoes it.
  std::optional<Request> waiting_;
  StatusSignal queryParkedCallsSignal_;
  ParkedCallsSignal parkedCallsSignal_;
  CallDetailsSignal callDetailsSignal_;
  CallDetails callDetails_;
  RegisteredDevices devices_;
  std::wstring selectedDevice_ = kDeviceNone;
  bool recording_ = false;
  // Near the end: their requests and timers go before anything they
  // would touch. By call id.
  std::map<std::wstring, Hangup> hangups_;
  // Last: cancelled before anything they would touch goes.
  std::array<std::unique_ptr<IOneShotTimer>, KindCount> deadlines_;
};

}  // namespace mdl::callcontrol
