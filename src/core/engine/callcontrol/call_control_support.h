#pragma once
// What both call-control services share: an operation's request, status
// and signal, URL parts from outside values, and the server's error answers.

#include <cstdint>
#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/callcontrol/icall_control_manager.h"

namespace mdl {
class IHttpRequest;
namespace orvelapi {
class IApiRequest;
class IApiRequestQueue;
}  // namespace orvelapi
}  // namespace mdl

namespace mdl::callcontrol {

// One request operation: its latest request (the only owner: dropping it
// cancels the request), its status and its signal.
class Operation {
 public:
  using Completion = std::function<void(long httpCode, long transferCode, const boost::shared_ptr<IHttpRequest>&)>;

  ~Operation();

  // A new request for the URL with that Accept value, whose answer goes to
  // `completion`. A request of this operation still unanswered is dropped
  // and reported Completed with the transfer code kHttpTransferDropped and
  // no status, so that every Pending ends in exactly one Completed.
  // With a ticket type the queue's ticket source names the ticket (and
  // renews it when the server refuses it).
  orvelapi::IApiRequest& Start(orvelapi::IApiRequestQueue& queue, const std::wstring& url, const wchar_t* accept,
                               Completion completion, std::int32_t ticketType = 0);
  // Drops the request under way without a word: its answer is never heard.
  void Abandon();
  // Sets the status and fires the signal.
  void Pending();
  // With `othersPending`, the status stays Pending: another request of
  // this operation is still unanswered.
  void Complete(const OperationResult& result, bool othersPending = false);
  // Completed by the answer: the result of a success or of a failure.
  void Finish(bool success, long httpCode, long transferCode, const boost::shared_ptr<IHttpRequest>& http,
              const wchar_t* where);

  RequestStatus Status() const { return status_; }
  ICallControlManager::StatusSignal& Signal() { return signal_; }
  ICallControlManager::StatusSignal::Connection Connect(const ICallControlManager::StatusSignal::Slot& slot) {
    return signal_.Connect(slot);
  }

 private:
  RequestStatus status_ = RequestStatus::Idle;
  ICallControlManager::StatusSignal signal_;
  boost::shared_ptr<orvelapi::IApiRequest> request_;
  bool answered_ = true;
};

// What an answer tells: the result of a success (httpCode 200) or of a
// failure (the server's words, its status and the transfer code).
OperationResult AnswerResult(bool success, long httpCode, long transferCode,
                             const boost::shared_ptr<IHttpRequest>& http, const wchar_t* where);

// A value of outside origin as one URL path segment or query value
// (percent-encoded UTF-8): a call id, a destination or a user id cannot
// reshape the path or the query, and a "+" is not read as a space.
std::wstring UrlPart(const std::wstring& value);

// The texts of the server's error answer {"validationResult": {"field":
// {"fieldName", "code", "description", "name"}}}; what could not be read
// stays empty (logged with `where`). `answer` is UTF-8.
OperationResult ParseErrorResponse(const std::string& answer, const wchar_t* where);

}  // namespace mdl::callcontrol
