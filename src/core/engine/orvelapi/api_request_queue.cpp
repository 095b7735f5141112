/*
 * Keeps requests in order and lets one go at a time. Enqueue sends at once when nothing is
 * current; otherwise the request waits until RemoveRequest, called by a request that reports or is
 * destroyed, moves on to the front of the list. With A, B and C queued, A's report sends B, and
 * B's sends C.
 */
#include "engine/orvelapi/api_request_queue.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "brisolutils/timer_source.h"
#include "engine/orvelapi/api_request.h"

namespace mdl {
namespace orvelapi {

boost::shared_ptr<IApiRequestQueue> ApiRequestQueue::Create(const boost::weak_ptr<IHttpManager>& httpManager) {
  return Create(httpManager, nullptr);
}

boost::shared_ptr<IApiRequestQueue> ApiRequestQueue::Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                                            IUserTicketManager* ticketSource) {
  return Create(httpManager, ticketSource, GlibTimerSource());
}

boost::shared_ptr<IApiRequestQueue> ApiRequestQueue::Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                                            IUserTicketManager* ticketSource, ITimerSource& timers) {
  return boost::shared_ptr<ApiRequestQueue>(new ApiRequestQueue(httpManager, ticketSource, timers));
}

ApiRequestQueue::ApiRequestQueue(const boost::weak_ptr<IHttpManager>& httpManager, IUserTicketManager* ticketSource,
                                 ITimerSource& timers)
    : httpManager_(httpManager), ticketSource_(ticketSource), timers_(timers) {}

ApiRequestPtr ApiRequestQueue::CreateRequest(const std::wstring& url) { return Make(url, nullptr, 0); }

ApiRequestPtr ApiRequestQueue::CreateRequest(const std::wstring& url, std::int32_t ticketType) {
  return Make(url, ticketSource_, ticketType);
}

ApiRequestPtr ApiRequestQueue::Make(const std::wstring& url, IUserTicketManager* ticketSource,
                                    std::int32_t ticketType) {
  // shared_from_this needs a queue already owned by a shared_ptr, which the private constructor
  // and Create ensure.
  return boost::make_shared<ApiRequest>(shared_from_this(), httpManager_, ticketSource, url, ticketType, timers_);
}

void ApiRequestQueue::Enqueue(const boost::weak_ptr<ApiRequest>& weak) {
  const boost::shared_ptr<ApiRequest> request = weak.lock();
  if (!request) return;
  IApiRequest* const address = request.get();
  // The request in flight is still in pending_, so queuing it again before it reports does
  // nothing.
  if (std::any_of(pending_.begin(), pending_.end(), [address](const Entry& e) { return e.address == address; })) {
    return;
  }
  pending_.push_back(Entry{address, weak});
  if (current_.request.lock()) return;
  // current_ is set before Send, which can report at once and come back into RemoveRequest.
  current_ = pending_.back();
  request->Send();
}

void ApiRequestQueue::RemoveRequest(IApiRequest* request) {
  const auto found =
      std::find_if(pending_.begin(), pending_.end(), [request](const Entry& e) { return e.address == request; });
  if (found != pending_.end()) pending_.erase(found);
  if (current_.address == request) current_ = Entry();
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Entry& e) { return e.request.expired(); }),
                 pending_.end());
  // Taking out a waiting request starts nothing while another is in flight.
  if (current_.request.lock() || pending_.empty()) return;
  current_ = pending_.front();
  if (const boost::shared_ptr<ApiRequest> next = current_.request.lock()) next->Send();
}

void ApiRequestQueue::Clear() {
  // If A is in flight here, a B queued next is sent at once; A's later report finds B current and
  // leaves it alone.
  pending_.clear();
  current_ = Entry();
}

}  // namespace orvelapi
}  // namespace mdl
