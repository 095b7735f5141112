/*
 * Carries one REST call from the moment it is queued to its final report. A verb stores the method
 * and hands the request to its queue, which calls Send when the turn comes; the exchange ends in
 * OnSuccess or OnFailure, and both lead to Report unless a 403 starts a back-off or a ticket
 * fetch. During those waits the request stays the queue's current one, so nothing behind it is
 * sent. Body, headers and slots belong before the verb, because an idle queue sends within that
 * call.
 */
#include "engine/orvelapi/api_request.h"

#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/bind/bind.hpp>
#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "engine/http/ihttp_manager.h"
#include "engine/orvelapi/api_request_queue.h"

namespace mdl {
namespace orvelapi {

using boost::placeholders::_1;
using boost::placeholders::_2;

ApiRequest::ApiRequest(const boost::shared_ptr<ApiRequestQueue>& queue,
                       const boost::weak_ptr<IHttpManager>& httpManager, IUserTicketManager* ticketSource,
                       const std::wstring& url, std::int32_t ticketType, ITimerSource& timers)
    : queue_(queue),
      httpManager_(httpManager),
      ticketSource_(ticketSource),
      url_(url),
      ticketType_(ticketType),
      retry_(timers, [this](int) { Send(); }) {
  if (ticketSource_) {
    ticketsConnection_ = ticketSource_->ConnectTicketsFetched(boost::bind(&ApiRequest::OnTicketsFetched, this, _1, _2));
  }
}

ApiRequest::~ApiRequest() {
  // Weak references to this request have expired by now, so the queue finds it by its address. The
  // next request may be sent from inside this destructor.
  if (const boost::shared_ptr<ApiRequestQueue> queue = queue_.lock()) queue->RemoveRequest(this);
}

void ApiRequest::SetBody(const std::wstring& contentType, const std::string& body) {
  body_ = body;
  AddHeader(L"Content-Type", contentType);
}

void ApiRequest::SetBody(const std::wstring& contentType, const std::wstring& body) {
  SetBody(contentType, brisol::WideToUtf8(body));
}

void ApiRequest::AddHeader(const std::wstring& name, const std::wstring& value) {
  // Headers are only ever added: a request queued again sends all of them again, and the same name
  // added twice goes out twice.
  headers_.push_back(name + L": " + value);
}

void ApiRequest::Get() { Queue(L"GET"); }
void ApiRequest::Put() { Queue(L"PUT"); }
void ApiRequest::Post() { Queue(L"POST"); }
void ApiRequest::Delete() { Queue(L"DELETE"); }

void ApiRequest::Queue(const wchar_t* method) {
  const boost::shared_ptr<ApiRequestQueue> queue = queue_.lock();
  if (!queue) throw std::logic_error("ApiRequest: its queue is gone");
  // Set before Enqueue, which may send at once. On a request still waiting, a second verb changes
  // the method but not the place: Get() and then Put() goes out once, as PUT.
  method_ = method;
  queue->Enqueue(weak_from_this());
}

boost::signals2::connection ApiRequest::ConnectCompleted(const CompletedSignal::slot_type& slot) {
  return completed_.connect(slot, boost::signals2::at_front);
}

void ApiRequest::RemoveFromQueue() {
  if (const boost::shared_ptr<ApiRequestQueue> queue = queue_.lock()) queue->RemoveRequest(this);
}

void ApiRequest::SetUserData(const boost::any& data) { userData_ = data; }

boost::any ApiRequest::GetUserData() { return userData_; }

void ApiRequest::Send() {
  std::wstring url = url_;
  if (ticketSource_) {
    url_builder builder(url_);
    // A maker's own ticket in the URL stands, until the server refused it
    // and tickets were fetched anew: then the fetched one goes.
    const std::wstring ticket = brisol::UrlEscape(ticketSource_->GetTicket(ticketType_), true);
    if (ticketsRenewed_) {
      builder.set_parameter(L"t", ticket);
    } else {
      builder.add_parameter(L"t", ticket);
    }
    url = builder.str();
  }
  const boost::shared_ptr<IHttpManager> manager = httpManager_.lock();
  if (!manager) {
    BLOG_ERROR(brisol::log_channel::httpmanager)
        << L"ApiRequest: no HTTP manager for " << brisol::MaskCredentials(url_builder(url_).base());
    // Runs the slots right here, so on an idle queue they are called before the verb has returned.
    Report(0, kHttpTransferNotStarted);
    return;
  }
  // Each send needs a new HTTP request, so the body, headers and timeout kept in this object are
  // applied again every time.
  httpRequest_ = manager->CreateRequest(url);
  httpRequest_->SetBody(body_);
  successConnection_ = httpRequest_->ConnectOnSuccess(boost::bind(&ApiRequest::OnSuccess, this, _1));
  failureConnection_ = httpRequest_->ConnectOnFailure(boost::bind(&ApiRequest::OnFailure, this, _1, _2));
  for (const std::wstring& header : headers_) httpRequest_->AddHeader(header);
  if (timeoutSeconds_ > 0) httpRequest_->SetTimeout(timeoutSeconds_);
  if (boost::algorithm::iequals(method_, L"GET")) {
    httpRequest_->Get();
  } else if (boost::algorithm::iequals(method_, L"PUT")) {
    httpRequest_->Put();
  } else if (boost::algorithm::iequals(method_, L"DELETE")) {
    httpRequest_->Delete();
  } else if (boost::algorithm::iequals(method_, L"POST")) {
    httpRequest_->Post();
  }
}

void ApiRequest::OnSuccess(long responseCode) { Report(responseCode, 0); }

// The transfer code comes first here but second in Report. With a ticket source that does fetch, a
// request refused every time is sent four times: at once, 10 s later, after the new tickets, and
// 10 s after that; the fourth 403 is reported.
void ApiRequest::OnFailure(int transferCode, long responseCode) {
  if (responseCode == 403) {
    if (retry_.Schedule()) return;
    if (ticketSource_ && !ticketRefreshRequested_) {
      ticketRefreshRequested_ = true;
      ticketSource_->FetchTickets();
      // A source that fetches nothing (an activated device's ticket is the
      // only one) tells no end either: the refusal stands now.
      if (ticketSource_->IsFetching()) {
        waitingForTickets_ = true;
        return;
      }
    }
  }
  Report(responseCode, transferCode);
}

void ApiRequest::OnTicketsFetched(long status, long transferCode) {
  if (!waitingForTickets_) return;
  waitingForTickets_ = false;
  if (status == 200) {
    // Without this the count would still stand at its limit, and a 403 to the new ticket would get
    // no back-off.
    retry_.Reset();
    ticketsRenewed_ = true;
    Send();
  } else {
    Report(status, transferCode);
  }
}

void ApiRequest::Report(long responseCode, long transferCode) {
  // A slot may release this request; it lives until the report is over.
  const boost::shared_ptr<ApiRequest> self = shared_from_this();
  // Queued again, the request starts afresh: its back-off and its one ticket
  // refresh are its own again.
  ticketRefreshRequested_ = false;
  ticketsRenewed_ = false;
  retry_.Reset();
  // The queue sends the next request in here, before this one's slots run. The flags are cleared
  // earlier so that a slot can queue this request again.
  RemoveFromQueue();
  // A slot that queues the request again may replace httpRequest_ through Send; this copy keeps
  // the answered exchange for the remaining slots.
  const HttpRequestPtr httpRequest = httpRequest_;
  try {
    completed_(self, responseCode, transferCode, httpRequest);
  } catch (...) {
    // The answer may carry credentials and the query a ticket: neither is logged.
    BLOG_ERROR(brisol::log_channel::engine)
        << L"Unhandled exception in ApiRequest: " << brisol::MaskCredentials(url_builder(url_).base()) << L": "
        << brisol::Utf8ToWide(boost::current_exception_diagnostic_information());
  }
}

}  // namespace orvelapi
}  // namespace mdl
