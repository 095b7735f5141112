#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/iapi_request.h"
#include "engine/orvelapi/retry_state.h"

namespace mdl {

class IHttpManager;

namespace orvelapi {

class ApiRequestQueue;

// A request of an ApiRequestQueue. A 403 answer is retried once after 10 s;
// refused again, a request with a ticket source has the tickets fetched anew
// and is sent once more when they have come (a fetch that fails reports its
// status and transfer code; a source that starts no fetch has the 403
// reported at once). It reports only the final outcome, and always reports.
class ApiRequest : private boost::noncopyable,
                   public boost::enable_shared_from_this<ApiRequest>,
                   public IApiRequest {
 public:
  // Without a ticket source the URL is sent as it is.
  ApiRequest(const boost::shared_ptr<ApiRequestQueue>& queue, const boost::weak_ptr<IHttpManager>& httpManager,
             IUserTicketManager* ticketSource, const std::wstring& url, std::int32_t ticketType, ITimerSource& timers);
  // Leaves the queue: a request destroyed in flight lets the next one go.
  ~ApiRequest() override;

  void SetBody(const std::wstring& contentType, const std::string& body) override;
  void SetBody(const std::wstring& contentType, const std::wstring& body) override;
  void AddHeader(const std::wstring& name, const std::wstring& value) override;
  void SetTimeout(long seconds) override { timeoutSeconds_ = seconds; }
  void Get() override;
  void Put() override;
  void Post() override;
  void Delete() override;
  boost::signals2::connection ConnectCompleted(const CompletedSignal::slot_type& slot) override;
  void RemoveFromQueue() override;
  void SetUserData(const boost::any& data) override;
  boost::any GetUserData() override;

  // Starts an exchange with a fresh HTTP request and a fresh ticket.
  void Send();

 private:
  void Queue(const wchar_t* method);
  void OnSuccess(long responseCode);
  void OnFailure(int transferCode, long responseCode);
  void OnTicketsFetched(long status, long transferCode);
  // Leaves the queue, then tells the slots.
  void Report(long responseCode, long transferCode);

  const boost::weak_ptr<ApiRequestQueue> queue_;
  const boost::weak_ptr<IHttpManager> httpManager_;
  IUserTicketManager* const ticketSource_;
  const std::wstring url_;
  const std::int32_t ticketType_;
  CompletedSignal completed_;
  std::string body_;
  std::wstring method_;
  std::vector<std::wstring> headers_;
  long timeoutSeconds_ = 0;
  boost::any userData_;
  IHttpRequest::SuccessSignal::Connection successConnection_;
  IHttpRequest::FailureSignal::Connection failureConnection_;
  IUserTicketManager::TicketsFetchedSignal::Connection ticketsConnection_;
  HttpRequestPtr httpRequest_;
  // The 403 back-off of this exchange (counted afresh when it reports).
  RetryState retry_;
  // This exchange has asked for new tickets once (cleared when it reports, so
  // a request queued again may ask again)...
  bool ticketRefreshRequested_ = false;
  // ...and waits for them now. Fetches that other requests cause while it is
  // in flight or after it has reported never send it again.
  bool waitingForTickets_ = false;
  // Tickets were fetched after a refusal: the fresh ticket replaces one the
  // URL carries.
  bool ticketsRenewed_ = false;
};

}  // namespace orvelapi
}  // namespace mdl
