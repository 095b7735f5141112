#include "engine/callcontrol/call_control_manager.h"

#include <cwctype>
#include <exception>

#include <json/value.h>
#include <json/writer.h>

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/api_request_queue.h"

namespace mdl::callcontrol {

namespace {

using boost::property_tree::wptree;

constexpr wchar_t kJsonType[] = L"application/json; charset=utf-8";
constexpr wchar_t kWhere[] = L"CallControlManager::";

std::wstring Lowered(const std::wstring& text) {
  std::wstring lower;
  for (wchar_t c : text) lower.push_back(static_cast<wchar_t>(std::towlower(c)));
  return lower;
}

std::wstring Base(const std::wstring& server, const std::wstring& domain, const std::wstring& userId) {
  return server + L"/api/call/remote/" + UrlPart(domain) + L"/" + UrlPart(userId) + L"/";
}

std::wstring Ticket(const std::wstring& ticket) { return L"t=" + UrlPart(ticket); }

void LogParseError(const wchar_t* reader, const std::exception& e, const std::wstring& text) {
  BLOG_ERROR(brisol::log_channel::engine) << kWhere << reader << L"(, Got JSONException: "
                                          << brisol::Utf8ToWide(e.what()) << L"\nWhen parsing:\n"
                                          << brisol::MaskCredentials(text);
}

// Each element of an array, or the members of one object, as the server
// sends a list of one: `element` takes an array element (its members must
// all be there), `member` one member of the single object.
template <class Element, class Member>
void ReadList(const wptree& list, Element element, Member member) {
  for (const auto& [key, value] : list) {
    if (key.empty()) {
      element(value);
    } else {
      member(key, value.data());
    }
  }
}

// The body of a call from the selected device: {"call": "", "parameters":
// [{"key": k, "value": "true"|"false"}]}, every value a text.
std::string MakeCallBody(const std::map<std::wstring, bool>& parameters) {
  Json::Value body(Json::objectValue);
  body["call"] = "";
  if (!parameters.empty()) {
    Json::Value list(Json::arrayValue);
    for (const auto& [key, value] : parameters) {
      Json::Value entry(Json::objectValue);
      entry["key"] = brisol::WideToUtf8(key);
      entry["value"] = value ? "true" : "false";
      list.append(entry);
    }
    body["parameters"] = list;
  }
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  return Json::writeString(builder, body) + "\n";
}

}  // namespace

ICallControlManager::RegisteredDevices ParseRegisteredDevicesDocument(const std::string& answer, bool* readable) {
  ICallControlManager::RegisteredDevices devices;
  const std::wstring text = brisol::Utf8ToWide(answer);
  ICallControlManager::RegisteredDevice single;
  bool singleSeen = false;
  try {
    const wptree tree = brisol::ReadJsonTree(text);
    ReadList(
        tree.get_child(L"devices").get_child(L"device"),
        [&](const wptree& element) {
          devices.push_back({element.get<std::wstring>(L"id"), Lowered(element.get<std::wstring>(L"deviceType")),
                             element.get<std::wstring>(L"subType")});
        },
        [&](const std::wstring& key, const std::wstring& value) {
          singleSeen = true;
          if (key == L"id") single.id = value;
          if (key == L"deviceType") single.deviceType = Lowered(value);
          if (key == L"subType") single.subType = value;
        });
    if (readable) *readable = true;
  } catch (const std::exception& e) {
    LogParseError(L"ParseRegisteredDevicesDocument", e, text);
    if (readable) *readable = false;
  }
  if (singleSeen && !single.id.empty() && !single.deviceType.empty()) devices.push_back(single);
  return devices;
}

ParkedCalls ParseParkedCallsDocument(const std::string& answer, bool* readable) {
  ParkedCalls calls;
  const std::wstring text = brisol::Utf8ToWide(answer);
  std::wstring parkId, user, timestamp;
  bool singleSeen = false;
  try {
    const wptree tree = brisol::ReadJsonTree(text);
    ReadList(
        tree.get_child(L"calls").get_child(L"call"),
        [&](const wptree& element) {
          // The first of a park id stays.
          calls.emplace(element.get<std::wstring>(L"parkId"),
                        std::make_pair(element.get<std::wstring>(L"username"),
                                       element.get<std::wstring>(L"timestamp")));
        },
        [&](const std::wstring& key, const std::wstring& value) {
          singleSeen = true;
          if (key == L"parkId") parkId = value;
          if (key == L"username") user = value;
          if (key == L"timestamp") timestamp = value;
        });
    if (readable) *readable = true;
  } catch (const std::exception& e) {
    LogParseError(L"ParseParkedCallsDocument", e, text);
    if (readable) *readable = false;
  }
  if (singleSeen && !parkId.empty() && !user.empty()) calls.emplace(parkId, std::make_pair(user, timestamp));
  return calls;
}

CallDetails ParseCallDetails(const std::string& answer, bool* readable) {
  CallDetails details;
  const std::wstring text = brisol::Utf8ToWide(answer);
  try {
    const wptree tree = brisol::ReadJsonTree(text);
    for (const auto& member : tree.get_child(L"call")) details.first = member.second.data();
    if (readable) *readable = true;
  } catch (const std::exception& e) {
    LogParseError(L"ParseCallDetails", e, text);
    if (readable) *readable = false;
  }
  return details;
}

boost::shared_ptr<CallControlManager> CallControlManager::Create(const boost::weak_ptr<IHttpManager>& httpManager) {
  return boost::shared_ptr<CallControlManager>(
      new CallControlManager(orvelapi::ApiRequestQueue::Create(httpManager), 0));
}

boost::shared_ptr<CallControlManager> CallControlManager::Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                                                 IUserTicketManager& tickets,
                                                                 std::int32_t ticketType, ITimerSource& timers) {
  return boost::shared_ptr<CallControlManager>(
      new CallControlManager(orvelapi::ApiRequestQueue::Create(httpManager, &tickets, timers), ticketType));
}

CallControlManager::CallControlManager(boost::shared_ptr<orvelapi::IApiRequestQueue> queue, std::int32_t ticketType)
    : queue_(std::move(queue)), ticketType_(ticketType) {}

CallControlManager::~CallControlManager() = default;

void CallControlManager::SetSelectedDevice(const std::wstring& deviceType) { selectedDevice_ = Lowered(deviceType); }

std::wstring CallControlManager::GetLastCallDetail(const std::wstring& callId) const {
  return callId == callDetails_.first ? callDetails_.second : std::wstring();
}

std::vector<std::wstring> CallControlManager::GetParkedCallsOfUser(const std::wstring& userName) const {
  std::vector<std::wstring> ids;
  for (const auto& [parkId, call] : parkedCalls_) {
    if (call.first == userName) ids.push_back(parkId);
  }
  return ids;
}

void CallControlManager::Send(Kind kind, const std::wstring& url, bool get, const std::string* body) {
  Operation& operation = operations_[kind];
  orvelapi::IApiRequest& request =
      operation.Start(*queue_, url, kJsonType,
                      [this, kind](long httpCode, long transferCode, const boost::shared_ptr<IHttpRequest>& http) {
                        OnCompleted(kind, httpCode, transferCode, http);
                      },
                      ticketType_);
  if (body) request.SetBody(kJsonType, *body);
  if (get) {
    request.Get();
  } else {
    request.Post();
  }
  operation.Pending();
}

void CallControlManager::OnCompleted(Kind kind, long httpCode, long transferCode,
                                     const boost::shared_ptr<IHttpRequest>& http) {
  const bool success = httpCode == 200 && transferCode == 0;
  if (success) {
    const std::string answer = http ? http->GetResponse() : std::string();
    bool readable = true;
    if (kind == QueryDevicesKind) {
      RegisteredDevices devices = ParseRegisteredDevicesDocument(answer, &readable);
      // An answer that cannot be read keeps the list the user sees.
      if (readable && devices != devices_) {
        devices_ = std::move(devices);
        devicesSignal_(devices_);
      }
    } else if (kind == QueryParkedCallsKind) {
      ParkedCalls calls = ParseParkedCallsDocument(answer, &readable);
      if (readable && calls != parkedCalls_) {
        parkedCalls_ = std::move(calls);
        parkedCallsSignal_(parkedCalls_);
      }
    } else if (kind == MakeCallKind || kind == ResumeParkedCallKind) {
      CallDetails details = ParseCallDetails(answer, &readable);
      if (readable && details != callDetails_) {
        callDetails_ = std::move(details);
        callDetailsSignal_(callDetails_);
      }
    }
  }
  operations_[kind].Finish(success, httpCode, transferCode, http, kWhere);
}

void CallControlManager::QueryDevices(const std::wstring& server, const std::wstring& domain,
                                      const std::wstring& userId, const std::wstring& ticket) {
  Send(QueryDevicesKind, Base(server, domain, userId) + L"list?" + Ticket(ticket), true);
}

void CallControlManager::MakeCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                                  const std::wstring& ticket, const std::wstring& destination,
                                  const std::map<std::wstring, bool>& parameters) {
  if (!IsCallControlSupported(GetSelectedDevice())) {
    BLOG_ERROR(brisol::log_channel::engine)
        << L"CallControlManager::MakeCall: The selected device doesnt support call control. Not making call. This "
           L"indicates a programming error, the device doesnt support CTI";
    return;
  }
  const std::string body = MakeCallBody(parameters);
  Send(MakeCallKind,
       Base(server, domain, userId) + UrlPart(selectedDevice_) + L"/call?" + Ticket(ticket) + L"&destination=" +
           UrlPart(destination),
       false, &body);
}

void CallControlManager::HangupCall(const std::wstring& server, const std::wstring& domain,
                                    const std::wstring& userId, const std::wstring& ticket,
                                    const std::wstring& callId) {
  Send(HangupCallKind, Base(server, domain, userId) + L"hangup/" + UrlPart(callId) + L"?" + Ticket(ticket), false);
}

void CallControlManager::ParkCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                                  const std::wstring& ticket, const std::wstring& callId) {
  Send(ParkCallKind, Base(server, domain, userId) + L"park/" + UrlPart(callId) + L"?" + Ticket(ticket), false);
}

void CallControlManager::ResumeParkedCall(const std::wstring& server, const std::wstring& domain,
                                          const std::wstring& userId, const std::wstring& ticket,
                                          const RegisteredDevice& device, const std::wstring& parkId) {
  Send(ResumeParkedCallKind,
       Base(server, domain, userId) + L"resume/park/" + UrlPart(device.deviceType) + L"/" + UrlPart(parkId) + L"?" +
           Ticket(ticket),
       false);
}

void CallControlManager::QueryParkedCalls(const std::wstring& server, const std::wstring& domain,
                                          const std::wstring& userId, const std::wstring& ticket) {
  Send(QueryParkedCallsKind, Base(server, domain, userId) + L"park?" + Ticket(ticket), true);
}

void CallControlManager::TransferCall(const std::wstring& server, const std::wstring& domain,
                                      const std::wstring& userId, const std::wstring& ticket,
                                      const std::wstring& callId, const std::wstring& destination) {
  Send(TransferCallKind,
       Base(server, domain, userId) + L"transfer/" + UrlPart(callId) + L"?destination=" + UrlPart(destination) + L"&" +
           Ticket(ticket),
       false);
}

void CallControlManager::MoveCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                                  const std::wstring& ticket, const std::wstring& callId,
                                  const RegisteredDevice& device) {
  Send(MoveCallKind,
       Base(server, domain, userId) + L"move/" + UrlPart(device.deviceType) + L"/" + UrlPart(device.id) + L"/" +
           UrlPart(callId) + L"?" + Ticket(ticket),
       false);
}

void CallControlManager::HoldCall(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                                  const std::wstring& ticket, const std::wstring& callId) {
  Send(HoldCallKind, Base(server, domain, userId) + L"hold/" + UrlPart(callId) + L"?" + Ticket(ticket), false);
}

void CallControlManager::ResumeCall(const std::wstring& server, const std::wstring& domain,
                                    const std::wstring& userId, const std::wstring& ticket,
                                    const std::wstring& callId) {
  Send(ResumeCallKind, Base(server, domain, userId) + L"resume/hold/" + UrlPart(callId) + L"?" + Ticket(ticket),
       false);
}

#define CALL_CONTROL_OPERATION(Name, kind)                                                                    \
  ICallControlManager::StatusSignal::Connection CallControlManager::ConnectOn##Name##StatusChanged(          \
      const StatusSignal::Slot& slot) {                                                                        \
    return operations_[kind].Connect(slot);                                                                    \
  }                                                                                                            \
  RequestStatus CallControlManager::Get##Name##Status() const { return operations_[kind].Status(); }

CALL_CONTROL_OPERATION(QueryDevices, QueryDevicesKind)
CALL_CONTROL_OPERATION(MakeCall, MakeCallKind)
CALL_CONTROL_OPERATION(HangupCall, HangupCallKind)
CALL_CONTROL_OPERATION(ParkCall, ParkCallKind)
CALL_CONTROL_OPERATION(ResumeParkedCall, ResumeParkedCallKind)
CALL_CONTROL_OPERATION(QueryParkedCalls, QueryParkedCallsKind)
CALL_CONTROL_OPERATION(TransferCall, TransferCallKind)
CALL_CONTROL_OPERATION(MoveCall, MoveCallKind)
CALL_CONTROL_OPERATION(HoldCall, HoldCallKind)
CALL_CONTROL_OPERATION(ResumeCall, ResumeCallKind)

#undef CALL_CONTROL_OPERATION

}  // namespace mdl::callcontrol
