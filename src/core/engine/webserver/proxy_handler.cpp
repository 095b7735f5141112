/*
 * Takes a page's JSON description of an outgoing HTTP request, has it sent through the engine's
 * HTTP manager and pushes the outcome to the notification channels. HandlePost runs on a server
 * worker, turns away what it can there, then has Enqueue run through the thread switcher and
 * answers with a request id. The id only says that the request is queued: status, curl code and
 * contents follow in an httpResponse event carrying the same id. Transfers run one at a time, in
 * order of arrival, since StartNext starts one only while pending_ is empty and Completed calls it
 * again after each report.
 */
#include "engine/webserver/proxy_handler.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/thread_switcher.h"
#include "engine/http/ihttp_manager.h"
#include "engine/rest/account_service_events.h"
#include "engine/webserver/notification_channel.h"

namespace sdk::rest {

namespace {

brisol::LogChannel s_log(L"httpserver");

using mdl::webserver::ContentType;

// The key is a property tree path, so a dot in it would nest the value instead of naming one
// member.
std::string Document(const char* key, const std::string& value) {
  boost::property_tree::wptree tree;
  tree.put(brisol::Utf8ToWide(key), brisol::Utf8ToWide(value));
  return brisol::WideToUtf8(AccountServiceEvents::ToJson(tree));
}

// What a page asked for, read on the worker so that a refusal needs no GUI
// thread.
struct ProxyRequest {
  std::string url;
  std::string method;
  std::string body;
  std::string contentType;
  std::string accepts;
};

ProxyRequest ReadRequest(const std::string& text) {
  const boost::property_tree::wptree tree = brisol::ReadJsonTree(brisol::Utf8ToWide(text));
  ProxyRequest request;
  // url and method are required: get without a default throws when the key is absent, which
  // HandlePost answers with 400. The other three fall back to an empty string.
  request.url = brisol::WideToUtf8(tree.get<std::wstring>(L"url"));
  request.method = brisol::WideToUtf8(tree.get<std::wstring>(L"method"));
  request.body = brisol::WideToUtf8(tree.get<std::wstring>(L"body", L""));
  request.contentType = brisol::WideToUtf8(tree.get<std::wstring>(L"contentType", L""));
  request.accepts = brisol::WideToUtf8(tree.get<std::wstring>(L"accepts", L""));
  return request;
}

// The comparison is case-sensitive, so "get" is refused. StartNext relies on this check, as it
// sends whatever is not GET, POST or PUT as a DELETE.
bool IsKnownMethod(const std::string& method) {
  return method == "GET" || method == "POST" || method == "PUT" || method == "DELETE";
}

// A header value from the page must not start another header line.
bool IsHeaderValue(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

}  // namespace

ApiRequestProxyHandler::ApiRequestProxyHandler(boost::weak_ptr<mdl::IHttpManager> http,
                                               mdl::webserver::ProxyTargetPolicy policy)
    : http_(std::move(http)), policy_(std::move(policy)) {}

ApiRequestProxyHandler::~ApiRequestProxyHandler() = default;

bool ApiRequestProxyHandler::HandlePost(mg_connection* connection) {
  mdl::webserver::IHttpServer* const server = &mdl::webserver::ServerOf(connection);
  // A prefix match without regard to case, so "Application/JSON; charset=utf-8" passes too.
  if (!boost::istarts_with(mdl::webserver::RequestHeader(connection, "Content-Type"), "application/json")) {
    server->SendResponse(connection, 415, ContentType::ApplicationJson, Document("error", "Expected a JSON body"));
    return true;
  }
  const mdl::webserver::RequestBody body = mdl::webserver::ReadRequestBody(connection);
  if (body.status == 413) {
    server->SendResponse(connection, 413, ContentType::ApplicationJson, Document("error", "Request too large"));
    return true;
  }
  if (body.status != 0 || body.bytes.empty()) {
    server->SendResponse(connection, 503, ContentType::ApplicationJson, Document("error", "Missing JSON obj"));
    return true;
  }
  std::string refusal;
  try {
    const ProxyRequest request = ReadRequest(body.bytes);
    if (!IsKnownMethod(request.method)) {
      refusal = "Unsupported method";
    } else if (!IsHeaderValue(request.contentType) || !IsHeaderValue(request.accepts)) {
      refusal = "Couldnt parse JSON obj or missing required params";
    } else {
      // The reason goes to the log only; the page gets a fixed text that does not tell it which
      // rule refused the target.
      const std::string why = policy_.Check(request.url);
      if (!why.empty()) {
        BLOG_INFO(s_log) << L"Proxy request refused: " << brisol::Utf8ToWide(why);
        refusal = "Target not allowed";
      }
    }
  } catch (const std::exception&) {
    refusal = "Couldnt parse JSON obj or missing required params";
  }
  if (!refusal.empty()) {
    // The text also selects the status, so it must stay identical to the one assigned above: a
    // refused target gets 403, every other refusal 400.
    server->SendResponse(connection, refusal == "Target not allowed" ? 403 : 400, ContentType::ApplicationJson,
                         Document("error", refusal));
    return true;
  }
  std::string id;
  try {
    // Enqueue changes counter_, queued_ and pending_ without a lock, hence the hop to the GUI
    // thread. The lambda may capture locals by reference only because this call waits for it.
    ExecuteAndWait(server->GetThreadSwitcher(), [&] { id = Enqueue(body.bytes); });
  } catch (const std::exception&) {
    server->SendResponse(connection, 503, ContentType::ApplicationJson, Document("error", "Server is stopping"));
    return true;
  }
  server->SendResponse(connection, 200, ContentType::ApplicationJson, Document("requestId", id));
  return true;
}

std::string ApiRequestProxyHandler::Enqueue(const std::string& text) {
  const ProxyRequest request = ReadRequest(text);
  // The handler holds the manager weakly, so it can be gone by now; the throw comes before
  // anything is queued or a number is used up.
  const boost::shared_ptr<mdl::IHttpManager> http = http_.lock();
  if (!http) throw std::runtime_error("no HTTP transport");
  Pending pending;
  pending.id = std::to_string(++counter_);
  pending.method = request.method;
  pending.request = http->CreateRequest(brisol::Utf8ToWide(request.url));
  // The policy checked only the URL the page gave; a followed redirect could lead to a host it
  // never saw.
  pending.request->SetFollowRedirects(false);
  pending.request->SetBody(request.body);
  pending.request->AddHeader(L"Content-Type: " + brisol::Utf8ToWide(request.contentType));
  if (!request.accepts.empty()) pending.request->AddHeader(L"Accept: " + brisol::Utf8ToWide(request.accepts));
  const std::string id = pending.id;
  queued_.push_back(std::move(pending));
  // With a transfer under way the new entry just waits, and Completed picks it up.
  if (pending_.empty()) StartNext();
  return id;
}

void ApiRequestProxyHandler::StartNext() {
  while (pending_.empty() && !queued_.empty()) {
    Pending next = std::move(queued_.front());
    queued_.pop_front();
    // The id, request and method are copied out because next is moved into pending_ before the
    // transfer starts. The entry must be there first, since Completed ignores an id it cannot
    // find.
    const std::string id = next.id;
    next.success = next.request->ConnectOnSuccess([this, id](long status) { Completed(id, status, 0); });
    next.failure = next.request->ConnectOnFailure([this, id](int curl, long status) { Completed(id, status, curl); });
    mdl::HttpRequestPtr request = next.request;
    const std::string method = next.method;
    pending_.emplace(id, std::move(next));
    try {
      if (method == "GET") {
        request->Get();
      } else if (method == "POST") {
        request->Post();
      } else if (method == "PUT") {
        request->Put();
      } else {
        request->Delete();
      }
    } catch (const std::exception& e) {
      BLOG_ERROR(s_log) << L"Proxy request " << brisol::Utf8ToWide(id)
                        << L" could not start: " << brisol::Utf8ToWide(e.what());
      // A failed start is reported like any other outcome, with response code 0. Completed calls
      // StartNext itself: if A fails to start and B is waiting, the inner call starts B, and this
      // loop then ends because pending_ holds B.
      Completed(id, 0, mdl::kHttpTransferNotStarted);
    }
  }
}

void ApiRequestProxyHandler::Completed(const std::string& id, long responseCode, int curlCode) {
  const auto found = pending_.find(id);
  // An id is reported once; a second signal for it finds no entry and ends here.
  if (found == pending_.end()) return;
  // This copy keeps the request alive past the erase below, as Completed may be running inside
  // that request's own callback.
  const mdl::HttpRequestPtr request = found->second.request;
  boost::property_tree::wptree tree;
  tree.put(L"eventType", L"httpResponse");
  tree.put(L"requestId", brisol::Utf8ToWide(id));
  tree.put(L"responseCode", std::to_wstring(responseCode));
  tree.put(L"curlCode", std::to_wstring(curlCode));
  tree.put(L"contents", brisol::Utf8ToWide(request->GetResponse()));
  // The request is released after its own report has returned.
  pending_.erase(found);
  // Reaches only channels that accept this type; a web server left with an empty notification
  // filter passes just searchResult. The entry is already erased, so StartNext below finds
  // pending_ empty and can go on.
  mdl::notifchannel::NotificationChannelManager::Instance()->Broadcast(
      "httpResponse", brisol::WideToUtf8(AccountServiceEvents::ToJson(tree)));
  StartNext();
}

}  // namespace sdk::rest
