#include "engine/callrouting/call_routing_manager.h"

#include <exception>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/callrouting/outbound_call_routing_entry.h"
#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/api_request_queue.h"

namespace mdl::callrouting {

namespace {

constexpr wchar_t kJsonType[] = L"application/json; charset=utf-8";

std::wstring LinesUrl(const std::wstring& server, const std::wstring& domain, const std::wstring& userId) {
  // Escaped, so that a value cannot reshape the path or the query.
  return server + L"/api/user/line/" + brisol::UrlEscape(domain, true) + L"/" + brisol::UrlEscape(userId, true);
}

std::wstring TicketQuery(const std::wstring& ticket) { return L"?t=" + brisol::UrlEscape(ticket, true); }

void ReadLine(const boost::property_tree::wptree& line, bool allRequired, OutboundCallRoutingEntry& entry) {
  if (allRequired) {
    entry.SetGroupId(line.get<std::wstring>(L"groupId"));
    entry.SetTypeFromText(line.get<std::wstring>(L"type"));
    entry.SetNumber(line.get<std::wstring>(L"number"));
    entry.SetName(line.get<std::wstring>(L"name"));
    entry.SetActive(line.get<bool>(L"active"));
    return;
  }
  if (auto v = line.get_optional<std::wstring>(L"groupId")) entry.SetGroupId(*v);
  if (auto v = line.get_optional<std::wstring>(L"type")) entry.SetTypeFromText(*v);
  if (auto v = line.get_optional<std::wstring>(L"number")) entry.SetNumber(*v);
  if (auto v = line.get_optional<std::wstring>(L"name")) entry.SetName(*v);
  if (auto v = line.get_optional<bool>(L"active")) entry.SetActive(*v);
}

}  // namespace

CallRoutingTargets ParseCallRoutingTargetsJson(const std::string& body, bool* readable) {
  CallRoutingTargets targets;
  const std::wstring text = brisol::Utf8ToWide(body);
  try {
    const boost::property_tree::wptree tree = brisol::ReadJsonTree(text);
    const boost::property_tree::wptree& lines = tree.get_child(L"line");
    const bool isArray = !lines.empty() && lines.front().first.empty();
    if (isArray) {
      for (const auto& element : lines) {
        OutboundCallRoutingEntry entry;
        ReadLine(element.second, true, entry);
        targets.push_back(boost::make_shared<OutboundCallRoutingEntry>(entry));
      }
    } else if (!lines.empty()) {
      OutboundCallRoutingEntry entry;
      ReadLine(lines, false, entry);
      targets.push_back(boost::make_shared<OutboundCallRoutingEntry>(entry));
    }
    if (readable) *readable = true;
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::engine)
        << L"CallRoutingManager::ParseCallRoutingTargetsJSON(, Got JSONException: " << brisol::Utf8ToWide(e.what())
        << L"\nWhen parsing:\n" << text;
    if (readable) *readable = false;
  }
  return targets;
}

boost::shared_ptr<CallRoutingManager> CallRoutingManager::Create(const boost::weak_ptr<IHttpManager>& httpManager) {
  return boost::shared_ptr<CallRoutingManager>(new CallRoutingManager(httpManager));
}

CallRoutingManager::CallRoutingManager(const boost::weak_ptr<IHttpManager>& httpManager)
    : queue_(orvelapi::ApiRequestQueue::Create(httpManager)) {}

CallRoutingManager::~CallRoutingManager() {
  queryRequest_.reset();
  getRequest_.reset();
  setRequest_.reset();
}

boost::shared_ptr<orvelapi::IApiRequest> CallRoutingManager::Start(const std::wstring& url, Kind kind) {
  const boost::shared_ptr<orvelapi::IApiRequest> request = queue_->CreateRequest(url);
  request->ConnectCompleted([this, kind](const orvelapi::ApiRequestPtr&, long httpCode, long transferCode,
                                         const boost::shared_ptr<IHttpRequest>& http) {
    Completed(kind, httpCode, transferCode, http && httpCode == 200 ? http->GetResponse() : std::string());
  });
  request->AddHeader(L"Accept", kJsonType);
  return request;
}

void CallRoutingManager::Report(Kind kind, const OperationResult& result) {
  const RequestStatus status = RequestStatus::Completed;
  switch (kind) {
    case Kind::Query: queryStatus_ = status; queryStatusSignal_(status, result); break;
    case Kind::Get: getStatus_ = status; getStatusSignal_(status, result); break;
    case Kind::Set: setStatus_ = status; setStatusSignal_(status, result); break;
  }
}

void CallRoutingManager::QueryCallRouting(const std::wstring& server, const std::wstring& domain,
                                          const std::wstring& userId, const std::wstring& ticket) {
  queryRequest_ = Start(LinesUrl(server, domain, userId) + TicketQuery(ticket), Kind::Query);
  queryRequest_->Get();
  queryStatus_ = RequestStatus::Sent;
  queryStatusSignal_(RequestStatus::Sent, OperationResult{});
}

void CallRoutingManager::GetCallRouting(const std::wstring& server, const std::wstring& domain,
                                        const std::wstring& userId, const std::wstring& ticket) {
  getRequest_ = Start(LinesUrl(server, domain, userId) + L"/status" + TicketQuery(ticket), Kind::Get);
  getRequest_->Get();
  getStatus_ = RequestStatus::Sent;
  getStatusSignal_(RequestStatus::Sent, OperationResult{});
}

void CallRoutingManager::SetCallRouting(const std::wstring& server, const std::wstring& domain,
                                        const std::wstring& userId, const std::wstring& ticket,
                                        boost::shared_ptr<IOutboundCallRoutingEntry> entry) {
  setRequest_ = Start(LinesUrl(server, domain, userId) + L"/status" + TicketQuery(ticket), Kind::Set);
  const OutboundCallRoutingEntry copy = entry ? OutboundCallRoutingEntry(*entry) : OutboundCallRoutingEntry();
  setRequest_->SetBody(kJsonType, copy.ToJson());
  setRequest_->Put();
  setStatus_ = RequestStatus::Sent;
  setStatusSignal_(RequestStatus::Sent, OperationResult{});
}

void CallRoutingManager::Completed(Kind kind, long httpCode, long transferCode, const std::string& body) {
  if (httpCode != 200) {
    Report(kind, OperationResult{static_cast<int>(transferCode), static_cast<int>(httpCode)});
    return;
  }
  if (kind == Kind::Query) {
    bool readable = true;
    CallRoutingTargets lines = ParseCallRoutingTargetsJson(body, &readable);
    // Entries are new objects: any non-empty answer counts as a change.
    if (readable && (lines.size() != targets_.size() || !lines.empty())) {
      targets_ = std::move(lines);
      targetsSignal_(targets_);
    }
  } else if (kind == Kind::Get) {
    OutboundCallRoutingEntry line;
    const std::wstring text = brisol::Utf8ToWide(body);
    try {
      const boost::property_tree::wptree tree = brisol::ReadJsonTree(text);
      line.SetName(tree.get<std::wstring>(L"name"));
      line.SetNumber(tree.get<std::wstring>(L"number"));
      line.SetTypeFromText(tree.get<std::wstring>(L"type"));
      line.SetGroupId(tree.get<std::wstring>(L"groupId"));
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::engine)
          << L"CallRoutingManager::ParseCurrentCallRoutingJSON(, Got JSONException: " << brisol::Utf8ToWide(e.what())
          << L"\nWhen parsing:\n" << text;
    }
    line.SetActive(true);
    const auto* stored = dynamic_cast<const OutboundCallRoutingEntry*>(current_.get());
    if (!stored || !(*stored == line)) {
      current_ = boost::make_shared<OutboundCallRoutingEntry>(line);
      currentSignal_(current_);
    }
  }
  Report(kind, OperationResult{0, 200});
}

}  // namespace mdl::callrouting
