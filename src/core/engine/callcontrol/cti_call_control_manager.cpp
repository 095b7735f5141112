#include "engine/callcontrol/cti_call_control_manager.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/http/ihttp_request.h"
#include "engine/json_object_text.h"
#include "engine/orvelapi/api_request_queue.h"
#include "engine/orvelapi/iapi_request.h"

namespace mdl::callcontrol {

namespace {

constexpr wchar_t kJson[] = L"application/json";
constexpr wchar_t kJsonUtf8[] = L"application/json; charset=utf-8";
constexpr wchar_t kCtiWhere[] = L"CTICallControlManager::";
constexpr wchar_t kPendingCallId[] = L"-1";
// libcurl's CURLE_OPERATION_TIMEDOUT, as the HTTP layer reports its own.
constexpr int kTransferTimedOut = 28;

std::wstring ControlPath(const std::wstring& server, const wchar_t* action, const std::wstring& domain,
                     const std::wstring& userId) {
  return server + L"/api/call/control/v1/" + action + L"/" + UrlPart(domain) + L"/" + UrlPart(userId) + L"/";
}

std::wstring TicketQuery(const std::wstring& ticket) { return L"?t=" + UrlPart(ticket); }

// A destination led by "+" has that sign written "%2b" in a request body,
// as the server reads it there; elsewhere the text goes unchanged.
std::wstring BodyDestination(const std::wstring& destination) {
  return !destination.empty() && destination[0] == L'+' ? L"%2b" + destination.substr(1) : destination;
}

std::string Body(const std::vector<std::pair<std::string, std::wstring>>& members) {
  return WriteJsonStringObject(members);
}

}  // namespace

boost::shared_ptr<CTICallControlManager> CTICallControlManager::Create(
    const boost::weak_ptr<IHttpManager>& httpManager, IUserAccount& account) {
  return Create(httpManager, account, GlibTimerSource());
}

boost::shared_ptr<CTICallControlManager> CTICallControlManager::Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                                                       IUserAccount& account, ITimerSource& timers) {
  return boost::shared_ptr<CTICallControlManager>(new CTICallControlManager(httpManager, account, timers));
}

CTICallControlManager::CTICallControlManager(const boost::weak_ptr<IHttpManager>& httpManager, IUserAccount& account,
                                             ITimerSource& timers)
    : httpManager_(httpManager),
      account_(account),
      timers_(timers),
      queue_(orvelapi::ApiRequestQueue::Create(httpManager, nullptr, timers)) {}

CTICallControlManager::~CTICallControlManager() = default;

bool CTICallControlManager::SelectedDeviceControls(Kind kind, const wchar_t* refusal) {
  if (IsCallControlSupported(GetSelectedDevice())) return true;
  BLOG_ERROR(brisol::log_channel::engine) << refusal;
  // Refused here, the request still ends: whoever asked must not wait for
  // an answer that never comes.
  OperationResult result;
  result.code = L"NOT_SUPPORTED";
  result.description = L"The selected device does not support call control";
  operations_[kind].Complete(result);
  return false;
}

void CTICallControlManager::Send(Request request) {
  if (request.kind == HangupCallKind) {
    SendHangup(std::move(request));
    return;
  }
  const Kind kind = request.kind;
  Operation& operation = operations_[kind];
  // A request of the same kind still unanswered is dropped by its
  // successor: it leaves the queue's order here too, with its time-out.
  if (!queued_.empty() && queued_.front().kind == kind) watched_.reset();
  deadlines_[kind].reset();
  std::erase_if(queued_, [kind](const Queued& q) { return q.kind == kind; });
  queued_.push_back(Queued{kind, request.callId, ++sequence_});
  orvelapi::IApiRequest& sent =
      operation.Start(*queue_, request.url, request.accept,
                      [this, kind](long httpCode, long transferCode, const boost::shared_ptr<IHttpRequest>& http) {
                        OnCompleted(kind, httpCode, transferCode, http);
                      });
  if (request.isDelete) {
    sent.Delete();
  } else {
    sent.SetBody(request.contentType, request.body);
    sent.Post();
  }
  WatchFirstQueued();
  // DTMF tells only its outcome.
  if (kind != SendDtmfKind && !request.announced) operations_[kind].Pending();
}

void CTICallControlManager::Send(const std::wstring& callId, Request request) {
  request.callId = callId;
  Send(std::move(request));
}

void CTICallControlManager::SendHangup(Request request) {
  Operation& operation = operations_[HangupCallKind];
  const std::wstring callId = request.callId;
  if (hangups_.erase(callId) != 0) {
    // A hang-up of the same call, sent or waiting, is replaced by this one;
    // a hang-up of another call is never touched.
    OperationResult dropped;
    dropped.transferCode = kHttpTransferDropped;
    dropped.description = L"dropped for a newer request";
    dropped.callId = callId;
    operation.Complete(dropped, !hangups_.empty());
  }
  // A user who hangs up means now: the hang-up goes beside whatever its own
  // call still waits for (a hold the server never answers held it 10 s,
  // while the call went on at the desk phone), and a hold or resume of the
  // call not sent yet is not sent after it.
  if (waiting_ && waiting_->callId == callId) {
    const Kind kind = waiting_->kind;
    waiting_.reset();
    OperationResult superseded;
    superseded.code = L"SUPERSEDED";
    superseded.description = L"The call was hung up before it was sent";
    operations_[kind].Complete(superseded);
  }
  const bool announced = request.announced;
  Hangup& hangup = hangups_[callId];
  hangup.request = std::move(request);
  hangup.request.announced = true;
  if (!announced) operation.Pending();
  GoHangup(callId);
}

void CTICallControlManager::GoHangup(const std::wstring& callId) {
  const auto found = hangups_.find(callId);
  if (found == hangups_.end()) return;
  Hangup& hangup = found->second;
  hangup.queue = orvelapi::ApiRequestQueue::Create(httpManager_, nullptr, timers_);
  hangup.sent = hangup.queue->CreateRequest(hangup.request.url);
  hangup.sent->ConnectCompleted([this, callId](const orvelapi::ApiRequestPtr& request, long httpCode,
                                               long transferCode, const boost::shared_ptr<IHttpRequest>& http) {
    const auto entry = hangups_.find(callId);
    // A hang-up replaced or timed out has reported already.
    if (entry == hangups_.end() || entry->second.sent != request) return;
    OnHangupCompleted(callId, httpCode, transferCode, http);
  });
  hangup.sent->AddHeader(L"Accept", hangup.request.accept);
  // Before it goes: a request that cannot go at all reports at once, and
  // its entry with this timer is gone by then.
  hangup.deadline =
      timers_.StartOneShot(kRequestTimeoutSeconds * 1000, [this, callId] { OnHangupTimedOut(callId); });
  // Held here: the entry may go while it is sent.
  const boost::shared_ptr<orvelapi::IApiRequest> sent = hangup.sent;
  sent->Delete();
}

void CTICallControlManager::OnHangupTimedOut(std::wstring callId) {
  BLOG_WARNING(brisol::log_channel::engine) << L"CTI call control: no answer to the hang-up within "
                                            << kRequestTimeoutSeconds << L" s; dropped";
  OperationResult result;
  result.transferCode = kTransferTimedOut;
  result.code = L"TIMEOUT";
  result.description = L"The server did not answer in time";
  CompleteHangup(std::move(callId), std::move(result));
}

void CTICallControlManager::OnHangupCompleted(std::wstring callId, long httpCode, long transferCode,
                                              const boost::shared_ptr<IHttpRequest>& http) {
  const bool success = transferCode == 0 && httpCode == 200;
  if (!success) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Error Response code : " << httpCode;
    if (httpCode == 404 && http) RemoveCallNamedIn(http->GetUrl());
  }
  CompleteHangup(std::move(callId), AnswerResult(success, httpCode, transferCode, http, kCtiWhere));
}

void CTICallControlManager::CompleteHangup(std::wstring callId, OperationResult result) {
  // Its late answer, if any, reaches nobody.
  hangups_.erase(callId);
  result.callId = std::move(callId);
  operations_[HangupCallKind].Complete(result, !hangups_.empty());
}

void CTICallControlManager::WatchFirstQueued() {
  if (queued_.empty() || watched_ == queued_.front().sequence) return;
  const Kind kind = queued_.front().kind;
  watched_ = queued_.front().sequence;
  deadlines_[kind] = timers_.StartOneShot(kRequestTimeoutSeconds * 1000, [this, kind] { OnTimedOut(kind); });
}

void CTICallControlManager::OnTimedOut(Kind kind) {
  BLOG_WARNING(brisol::log_channel::engine) << L"CTI call control: no answer to request " << static_cast<int>(kind)
                                            << L" within " << kRequestTimeoutSeconds << L" s; dropped";
  // Dropped, it lets the queue go on; its late answer reaches nobody.
  operations_[kind].Abandon();
  OperationResult result;
  result.transferCode = kTransferTimedOut;
  result.code = L"TIMEOUT";
  result.description = L"The server did not answer in time";
  operations_[kind].Complete(result);
  AfterCompleted(kind);
}

void CTICallControlManager::Wait(Request request) {
  const Kind kind = request.kind;
  request.announced = true;
  waiting_ = std::move(request);
  operations_[kind].Pending();
}

bool CTICallControlManager::CancelWaiting(Kind kind) {
  if (!waiting_ || waiting_->kind != kind) return false;
  waiting_.reset();
  BLOG_DEBUG(brisol::log_channel::engine) << L"A waiting request was undone before it was sent";
  OperationResult result;
  result.code = L"SUPERSEDED";
  result.description = L"The opposite was asked before it was sent";
  operations_[kind].Complete(result);
  return true;
}

void CTICallControlManager::OnCompleted(Kind kind, long httpCode, long transferCode,
                                        const boost::shared_ptr<IHttpRequest>& http) {
  bool success = transferCode == 0 && httpCode == 200;
  if (transferCode == 0 && kind == MakeCallKind) success = httpCode >= 200 && httpCode <= 299;
  if (transferCode == 0 && kind == AddToConferenceKind) success = httpCode >= 200 && httpCode <= 298;
  if (transferCode == 0 && kind == PickupCallKind) success = httpCode == 200 || httpCode == 202;
  if (success) {
    if (kind == AddToConferenceKind) {
      BLOG_INFO(brisol::log_channel::engine)
          << L"OnHttpAddConfRequestSuccess: \n"
          << brisol::MaskCredentials(brisol::Utf8ToWide(http ? http->GetResponse() : std::string()));
    } else if (kind == MoveCallKind) {
      BLOG_INFO(brisol::log_channel::engine) << L"Move call successfull";
    } else if (kind == SendDtmfKind) {
      BLOG_INFO(brisol::log_channel::engine) << L"DTMF digit Send successfull";
    }
  } else if (kind == MoveCallKind) {
    BLOG_INFO(brisol::log_channel::engine) << L"Move call failed with response code: " << httpCode;
  } else if (kind == SendDtmfKind) {
    BLOG_ERROR(brisol::log_channel::engine) << L"DTMF digit Send failed with error code " << httpCode;
  }
  operations_[kind].Finish(success, httpCode, transferCode, http, kCtiWhere);
  AfterCompleted(kind);
}

void CTICallControlManager::AfterCompleted(Kind kind) {
  deadlines_[kind].reset();
  std::erase_if(queued_, [kind](const Queued& q) { return q.kind == kind; });
  WatchFirstQueued();
  if ((kind == HoldCallKind || kind == ResumeCallKind) && waiting_ && waiting_->kind != kind) {
    Request next = std::move(*waiting_);
    waiting_.reset();
    Send(std::move(next));
  }
}

void CTICallControlManager::RemoveCallNamedIn(const std::string& url) {
  ICTICallManager* calls = account_.GetCTICallManager();
  if (!calls) return;
  const std::wstring text = brisol::Utf8ToWide(url);
  for (const ICTICallManager::ChannelPtr& call : calls->GetCTICalls()) {
    if (!call) continue;
    const std::wstring id = call->GetCTICallId();
    if (text.find(L"/" + UrlPart(id) + L"?") != std::wstring::npos) {
      calls->OnCTICallRemoved(id);
      return;
    }
  }
}

void CTICallControlManager::MakeCall(const std::wstring& server, const std::wstring& domain,
                                     const std::wstring& userId, const std::wstring& deviceId,
                                     const std::wstring& ticket, const MakeCallExtension& extension) {
  if (!SelectedDeviceControls(MakeCallKind, L"The selected device doesn't support call control. Not making call. This indicates a "
                              L"programming error, the device doesn't support CTI")) {
    return;
  }
  std::vector<std::pair<std::string, std::wstring>> members{{"destination", BodyDestination(extension.destination)}};
  if (!extension.type.empty()) members.emplace_back("type", extension.type);
  Send({MakeCallKind, ControlPath(server, L"make", domain, userId) + UrlPart(deviceId) + TicketQuery(ticket), kJson,
        Body(members), kJsonUtf8});
}

void CTICallControlManager::AnswerCall(const std::wstring& server, const std::wstring& domain,
                                       const std::wstring& userId, const std::wstring& callId,
                                       const std::wstring& answerDeviceId, const std::wstring& ticket) {
  Send(callId, {AnswerCallKind,
                ControlPath(server, L"answer", domain, userId) + UrlPart(callId) + L"/" + UrlPart(answerDeviceId) +
                    TicketQuery(ticket),
                kJson, Body({}), kJsonUtf8});
}

void CTICallControlManager::HangupCall(const std::wstring& server, const std::wstring& domain,
                                       const std::wstring& userId, const std::wstring& ticket,
                                       const std::wstring& callId) {
  if (callId == kPendingCallId) {
    // The server has not reported the call yet: there is nothing to ask it.
    if (ICTICallManager* calls = account_.GetCTICallManager()) calls->OnCTICallRemoved(callId);
    return;
  }
  Request request{HangupCallKind, ControlPath(server, L"delete", domain, userId) + UrlPart(callId) + TicketQuery(ticket),
                  kJson, std::string(), nullptr};
  request.isDelete = true;
  request.callId = callId;
  Send(std::move(request));
}

void CTICallControlManager::ParkCall(const std::wstring& server, const std::wstring& domain,
                                     const std::wstring& userId, const std::wstring& ticket,
                                     const std::wstring& callId, const std::wstring& stateToken) {
  Send(callId, {ParkCallKind, ControlPath(server, L"park", domain, userId) + UrlPart(callId) + TicketQuery(ticket),
                kJson, Body({{"stateToken", stateToken}}), kJsonUtf8});
}

void CTICallControlManager::PickupCall(const std::wstring& server, const std::wstring& domain,
                                       const std::wstring& userId, const std::wstring& deviceId,
                                       const std::wstring& ticket, const PickupCallExtension& extension) {
  Send({PickupCallKind, ControlPath(server, L"pickup", domain, userId) + UrlPart(deviceId) + TicketQuery(ticket), kJson,
        Body({{"callId", extension.callId},
              {"toTag", extension.toTag},
              {"fromTag", extension.fromTag},
              {"earlyOnly", extension.earlyOnly ? L"true" : L"false"}}),
        kJsonUtf8});
}

void CTICallControlManager::TransferCall(const std::wstring& server, const std::wstring& domain,
                                         const std::wstring& userId, const std::wstring& ticket,
                                         const std::wstring& callId, const TransferCallExtension& extension) {
  if (!SelectedDeviceControls(SingleStepTransferKind, L"The selected device doesn't support Transfer call control. This indicates a "
                              L"programming error, the device doesnt support CTI")) {
    return;
  }
  Send(callId,
       {SingleStepTransferKind,
        ControlPath(server, L"singlesteptransfer", domain, userId) + UrlPart(callId) + TicketQuery(ticket), kJson,
        Body({{"stateToken", extension.stateToken},
              {"destination", BodyDestination(extension.destination)},
              {"type", extension.type},
              {"blind", extension.blind ? L"true" : L"false"}}),
        kJsonUtf8});
}

void CTICallControlManager::TransferCall(const std::wstring& server, const std::wstring& domain,
                                         const std::wstring& userId, const std::wstring& ticket,
                                         const std::wstring& callId, const std::wstring& targetCallId) {
  if (!SelectedDeviceControls(ConsultativeTransferKind, L"The selected device doesn't support transfer call control. This indicates a "
                              L"programming error, the device doesnt support CTI")) {
    return;
  }
  Send(callId, {ConsultativeTransferKind,
                ControlPath(server, L"transfer", domain, userId) + UrlPart(callId) + TicketQuery(ticket), kJson,
                Body({{"targetCallId", targetCallId}}), kJsonUtf8});
}

void CTICallControlManager::HoldCall(const std::wstring& server, const std::wstring& domain,
                                     const std::wstring& userId, const std::wstring& ticket,
                                     const std::wstring& callId, const std::wstring& stateToken) {
  // A resume waiting for this hold's predecessor is undone by it: the
  // hold already on its way is what the user wants now.
  if (CancelWaiting(ResumeCallKind)) return;
  if (GetHoldCallStatus() == RequestStatus::Pending) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Local hold is progress, hence ignoring now";
    return;
  }
  Request hold{HoldCallKind, ControlPath(server, L"hold", domain, userId) + UrlPart(callId) + TicketQuery(ticket),
               kJsonUtf8, Body({{"stateToken", stateToken}}), kJsonUtf8};
  hold.callId = callId;
  if (GetResumeCallStatus() == RequestStatus::Pending) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Resume call is in progress, hence holdcall waits for its answer";
    Wait(std::move(hold));
    return;
  }
  Send(std::move(hold));
}

void CTICallControlManager::ResumeCall(const std::wstring& server, const std::wstring& domain,
                                       const std::wstring& userId, const std::wstring& ticket,
                                       const std::wstring& callId, const std::wstring& stateToken) {
  if (CancelWaiting(HoldCallKind)) return;
  Request resume{ResumeCallKind, ControlPath(server, L"resume", domain, userId) + UrlPart(callId) + TicketQuery(ticket),
                 kJsonUtf8, Body({{"stateToken", stateToken}}), kJsonUtf8};
  resume.callId = callId;
  if (GetHoldCallStatus() == RequestStatus::Pending) {
    BLOG_INFO(brisol::log_channel::engine) << L"Hold call is in progress, hence resumecall waits for its answer";
    Wait(std::move(resume));
    return;
  }
  Send(std::move(resume));
}

void CTICallControlManager::MoveCall(const std::wstring& server, const std::wstring& domain,
                                     const std::wstring& userId, const std::wstring& ticket,
                                     const std::wstring& callId, const RegisteredDevice& device) {
  Send(callId, {MoveCallKind,
                ControlPath(server, L"move", domain, userId) + UrlPart(callId) + L"/" + UrlPart(device.id) +
                    TicketQuery(ticket),
                kJsonUtf8, Body({}), kJsonUtf8});
}

void CTICallControlManager::AddCallToAdhocConf(const std::wstring& server, const std::wstring& domain,
                                               const std::wstring& userId, const std::wstring& ticket,
                                               const std::wstring& callId,
                                               const AdhocConfCallExtension& extension) {
  if (operations_[AddToConferenceKind].Status() == RequestStatus::Pending) {
    BLOG_INFO(brisol::log_channel::engine)
        << L"Previous add call to adhoc request is still in progress. Hence ignoring this request";
    return;
  }
  Send(callId, {AddToConferenceKind,
                ControlPath(server, L"addtoconference", domain, userId) + UrlPart(callId) + TicketQuery(ticket),
                kJsonUtf8, Body({{"targetCallId", extension.targetCallId}}), kJsonUtf8});
}

void CTICallControlManager::RemoveCallFromAdhocConf(const std::wstring& server, const std::wstring& domain,
                                                    const std::wstring& userId, const std::wstring& ticket,
                                                    const std::wstring& callId, const std::wstring& participantId,
                                                    const std::wstring&) {
  Send(callId, {RemoveFromConferenceKind,
                ControlPath(server, L"removefromconference", domain, userId) + UrlPart(callId) + L"/" +
                    UrlPart(participantId) + TicketQuery(ticket),
                kJsonUtf8, Body({}), kJsonUtf8});
}

void CTICallControlManager::LeaveAdhocConf(const std::wstring& server, const std::wstring& domain,
                                           const std::wstring& userId, const std::wstring& ticket,
                                           const std::wstring& callId, const std::wstring&) {
  Send(callId, {LeaveConferenceKind,
                ControlPath(server, L"leaveconference", domain, userId) + UrlPart(callId) + TicketQuery(ticket),
                kJsonUtf8, Body({}), kJsonUtf8});
}

void CTICallControlManager::StartRecording(const std::wstring& server, const std::wstring& domain,
                                           const std::wstring& userId, const std::wstring& ticket,
                                           const std::wstring& callId, const std::wstring& stateToken) {
  StartStopRecording(true, server, domain, userId, ticket, callId, stateToken);
}

void CTICallControlManager::StopRecording(const std::wstring& server, const std::wstring& domain,
                                          const std::wstring& userId, const std::wstring& ticket,
                                          const std::wstring& callId, const std::wstring& stateToken) {
  StartStopRecording(false, server, domain, userId, ticket, callId, stateToken);
}

void CTICallControlManager::StartStopRecording(bool start, const std::wstring& server, const std::wstring& domain,
                                               const std::wstring& userId, const std::wstring& ticket,
                                               const std::wstring& callId, const std::wstring& stateToken) {
  recording_ = start;
  Send(callId, {RecordingKind,
                server + L"/api/call/recording/v1/" + (start ? L"start" : L"stop") + L"/" + UrlPart(domain) + L"/" +
                    UrlPart(userId) + L"/" + UrlPart(callId) + TicketQuery(ticket),
                kJson, Body({{"stateToken", stateToken}}), kJson});
}

void CTICallControlManager::RecordingAction(const std::wstring& server, const std::wstring& domain,
                                            const std::wstring& userId, const std::wstring& ticket,
                                            const std::wstring& callId, const std::wstring& stateToken,
                                            const std::wstring& action) {
  Send(callId, {RecordingActionKind,
                server + L"/api/call/recording/v1/" + UrlPart(action) + L"/" + UrlPart(domain) + L"/" +
                    UrlPart(userId) + L"/" + UrlPart(callId) + TicketQuery(ticket),
                kJson, Body({{"stateToken", stateToken}}), kJson});
}

void CTICallControlManager::SendDTMF(const std::wstring& server, const std::wstring& domain,
                                     const std::wstring& userId, const std::wstring& ticket,
                                     const std::wstring& callId, SendDTMFExtension extension) {
  Send(callId, {SendDtmfKind, ControlPath(server, L"senddtmf", domain, userId) + UrlPart(callId) + TicketQuery(ticket),
                kJson, Body({{"stateToken", extension.stateToken}, {"digits", extension.digits}}), kJsonUtf8});
}

#define CTI_OPERATION(Name, kind)                                                                              \
  ICallControlManager::StatusSignal::Connection CTICallControlManager::ConnectOn##Name##StatusChanged(         \
      const StatusSignal::Slot& slot) {                                                                         \
    return operations_[kind].Connect(slot);                                                                     \
  }
#define CTI_STATUS(Name, kind) \
  RequestStatus CTICallControlManager::Get##Name##Status() const { return operations_[kind].Status(); }

CTI_OPERATION(MakeCall, MakeCallKind)
CTI_STATUS(MakeCall, MakeCallKind)
CTI_OPERATION(AnswerCall, AnswerCallKind)
CTI_STATUS(AnswerCall, AnswerCallKind)
CTI_OPERATION(HangupCall, HangupCallKind)
CTI_STATUS(HangupCall, HangupCallKind)
CTI_OPERATION(ParkCall, ParkCallKind)
CTI_STATUS(ParkCall, ParkCallKind)
CTI_OPERATION(ResumeParkedCall, PickupCallKind)
CTI_STATUS(ResumeParkedCall, PickupCallKind)
CTI_OPERATION(TransferCall, SingleStepTransferKind)
CTI_STATUS(TransferCall, SingleStepTransferKind)
CTI_OPERATION(MoveCall, MoveCallKind)
CTI_STATUS(MoveCall, MoveCallKind)
CTI_OPERATION(HoldCall, HoldCallKind)
CTI_STATUS(HoldCall, HoldCallKind)
CTI_OPERATION(ResumeCall, ResumeCallKind)
CTI_STATUS(ResumeCall, ResumeCallKind)
CTI_OPERATION(AddCallToAdhocConf, AddToConferenceKind)
CTI_OPERATION(RemoveCallFromAdhocConf, RemoveFromConferenceKind)
CTI_OPERATION(LeaveAdhocConf, LeaveConferenceKind)
CTI_OPERATION(Recording, RecordingKind)
CTI_STATUS(Recording, RecordingKind)
CTI_OPERATION(RecordingAction, RecordingActionKind)
CTI_STATUS(RecordingAction, RecordingActionKind)
CTI_OPERATION(SendDTMF, SendDtmfKind)

#undef CTI_OPERATION
#undef CTI_STATUS

}  // namespace mdl::callcontrol
