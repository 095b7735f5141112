#include "engine/callcontrol/call_control_support.h"

#include <exception>

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/ihttp_manager.h"
#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/iapi_request.h"
#include "engine/orvelapi/iapi_request_queue.h"

namespace mdl::callcontrol {

Operation::~Operation() {
  // Released first, so that no answer reaches an operation that is going.
  request_.reset();
}

orvelapi::IApiRequest& Operation::Start(orvelapi::IApiRequestQueue& queue, const std::wstring& url,
                                        const wchar_t* accept, Completion completion, std::int32_t ticketType) {
  const boost::shared_ptr<orvelapi::IApiRequest> earlier = std::move(request_);
  request_ = ticketType ? queue.CreateRequest(url, ticketType) : queue.CreateRequest(url);
  request_->ConnectCompleted([this, done = std::move(completion)](const orvelapi::ApiRequestPtr& request,
                                                                   long httpCode, long transferCode,
                                                                   const boost::shared_ptr<IHttpRequest>& http) {
    // A request that was dropped for a newer one has reported already.
    if (request != request_) return;
    answered_ = true;
    done(httpCode, transferCode, http);
  });
  request_->AddHeader(L"Accept", accept);
  if (earlier && !answered_) {
    answered_ = true;
    OperationResult dropped;
    dropped.transferCode = kHttpTransferDropped;
    dropped.description = L"dropped for a newer request";
    Complete(dropped);
  }
  answered_ = false;
  return *request_;
}

void Operation::Abandon() {
  request_.reset();
  answered_ = true;
}

void Operation::Pending() {
  status_ = RequestStatus::Pending;
  signal_(RequestStatus::Pending, OperationResult());
}

void Operation::Complete(const OperationResult& result, bool othersPending) {
  status_ = othersPending ? RequestStatus::Pending : RequestStatus::Completed;
  signal_(RequestStatus::Completed, result);
}

void Operation::Finish(bool success, long httpCode, long transferCode, const boost::shared_ptr<IHttpRequest>& http,
                       const wchar_t* where) {
  Complete(AnswerResult(success, httpCode, transferCode, http, where));
}

OperationResult AnswerResult(bool success, long httpCode, long transferCode,
                             const boost::shared_ptr<IHttpRequest>& http, const wchar_t* where) {
  OperationResult result;
  if (success) {
    result.httpCode = 200;
  } else {
    result = ParseErrorResponse(http ? http->GetResponse() : std::string(), where);
    result.transferCode = static_cast<int>(transferCode);
    result.httpCode = httpCode;
  }
  return result;
}

std::wstring UrlPart(const std::wstring& value) { return brisol::UrlEscape(value, true); }

OperationResult ParseErrorResponse(const std::string& answer, const wchar_t* where) {
  OperationResult result;
  const std::wstring text = brisol::Utf8ToWide(answer);
  BLOG_ERROR(brisol::log_channel::engine) << where << L"ParseErrorResponse, Error string "
                                          << brisol::MaskCredentials(text);
  if (text.empty()) return result;
  try {
    const boost::property_tree::wptree tree = brisol::ReadJsonTree(text);
    for (const auto& [key, value] : tree.get_child(L"validationResult").get_child(L"field")) {
      if (key == L"fieldName") {
        result.fieldName = value.data();
      } else if (key == L"code") {
        result.code = value.data();
      } else if (key == L"description") {
        result.description = value.data();
      } else if (key == L"name") {
        result.name = value.data();
      }
    }
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::engine)
        << where << L"ParseErrorResponse, Got JSONException: " << brisol::Utf8ToWide(e.what())
        << L"\nWhen parsing:\n" << brisol::MaskCredentials(text);
  }
  return result;
}

}  // namespace mdl::callcontrol
