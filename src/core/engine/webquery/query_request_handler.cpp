/*
 * Serves a page query that arrives over HTTP: it checks the content type, reads and parses the
 * body, gets a result and turns that into a status and a JSON body. Each failing step sends its
 * own response and ends the request, so one response goes out per request.
 */
#include "engine/webquery/query_request_handler.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/thread_switcher.h"
#include "engine/rest/account_service_events.h"
#include "engine/webquery/query_router.h"

namespace mdl {

namespace {

using webserver::ContentType;

std::string Failure(std::int32_t code, const std::wstring& message) {
  boost::property_tree::wptree tree;
  tree.put(L"errorCode", std::to_wstring(code));
  tree.put(L"message", message);
  return brisol::WideToUtf8(sdk::rest::AccountServiceEvents::ToJson(tree));
}

}  // namespace

QueryRequestHandler::QueryRequestHandler(QueryRouter& router, AnswerHere answerHere)
    : router_(router), answerHere_(std::move(answerHere)) {}

bool QueryRequestHandler::HandlePost(mg_connection* connection) {
  webserver::IHttpServer* const server = &webserver::ServerOf(connection);
  // Only the start is compared, in any letter case, so "application/json; charset=utf-8" passes.
  if (!boost::istarts_with(webserver::RequestHeader(connection, "Content-Type"), "application/json")) {
    server->SendResponse(connection, 415, ContentType::ApplicationJson, Failure(1, L"Expected a JSON body"));
    return true;
  }
  const webserver::RequestBody body = webserver::ReadRequestBody(connection);
  if (body.status != 0) {
    server->SendResponse(connection, body.status, ContentType::ApplicationJson, Failure(1, L"Invalid request body"));
    return true;
  }
  const std::wstring text = brisol::Utf8ToWide(body.bytes);
  boost::property_tree::wptree query;
  try {
    query = brisol::ReadJsonTree(text);
  } catch (const std::exception&) {
    server->SendResponse(connection, 400, ContentType::ApplicationJson,
                         Failure(1, L"Got json parse exception for doc: " + EchoOf(text)));
    return true;
  }
  JavascriptQueryResult result;
  // An empty result here means "not mine", and the query goes on to the router.
  std::optional<JavascriptQueryResult> here = answerHere_ ? answerHere_(query) : std::nullopt;
  if (here) {
    result = std::move(*here);
  } else {
    try {
      // The lambda uses the locals `query` and `result` by reference, which works only because
      // this call waits for it. Dispatch already answers a handler's exception, so one caught here
      // is taken as the switch to the other thread failing.
      ExecuteAndWait(server->GetThreadSwitcher(), [&] { result = router_.Dispatch(query); });
    } catch (const std::exception&) {
      server->SendResponse(connection, 503, ContentType::ApplicationJson, Failure(1, L"The program is stopping"));
      return true;
    }
  }
  // Must be tested before the error code: an unanswered result also has errorCode 0 and would go
  // out as a 200.
  if (!result.handled) {
    server->SendResponse(connection, 404, ContentType::ApplicationJson,
                         Failure(1, L"Dont know how to handle: " + EchoOf(query.get<std::wstring>(L"eventType", L""))));
  } else if (result.errorCode != 0) {
    server->SendResponse(connection, 400, ContentType::ApplicationJson, Failure(result.errorCode, result.text));
  } else {
    server->SendResponse(connection, 200, ContentType::ApplicationJson, brisol::WideToUtf8(result.text));
  }
  return true;
}

}  // namespace mdl
