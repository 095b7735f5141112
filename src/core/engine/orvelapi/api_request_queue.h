#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/orvelapi/iapi_request_queue.h"

namespace mdl {

class IHttpManager;
class ITimerSource;
class IUserTicketManager;

namespace orvelapi {

class ApiRequest;

// The queue holds its requests weakly: a request lives as long as its
// creator holds it. The HTTP manager and the ticket source must outlive the
// queue's work.
class ApiRequestQueue : private boost::noncopyable,
                        public IApiRequestQueue,
                        public boost::enable_shared_from_this<ApiRequestQueue> {
 public:
  static boost::shared_ptr<IApiRequestQueue> Create(const boost::weak_ptr<IHttpManager>& httpManager);
  static boost::shared_ptr<IApiRequestQueue> Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                                    IUserTicketManager* ticketSource);
  // With the timers of the 403 back-off taken from `timers`, which must
  // outlive the queue's requests.
  static boost::shared_ptr<IApiRequestQueue> Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                                    IUserTicketManager* ticketSource, ITimerSource& timers);

  ApiRequestPtr CreateRequest(const std::wstring& url) override;
  ApiRequestPtr CreateRequest(const std::wstring& url, std::int32_t ticketType) override;
  void RemoveRequest(IApiRequest* request) override;
  void Clear() override;

  // For the requests' verbs.
  virtual void Enqueue(const boost::weak_ptr<ApiRequest>& request);

 private:
  // The address names a request also while it is being destroyed, when its
  // weak reference has expired already.
  struct Entry {
    IApiRequest* address = nullptr;
    boost::weak_ptr<ApiRequest> request;
  };

  ApiRequestQueue(const boost::weak_ptr<IHttpManager>& httpManager, IUserTicketManager* ticketSource,
                  ITimerSource& timers);

  ApiRequestPtr Make(const std::wstring& url, IUserTicketManager* ticketSource, std::int32_t ticketType);

  const boost::weak_ptr<IHttpManager> httpManager_;
  IUserTicketManager* const ticketSource_;
  ITimerSource& timers_;
  // In the order queued, the one in flight included.
  std::vector<Entry> pending_;
  Entry current_;
};

}  // namespace orvelapi
}  // namespace mdl
