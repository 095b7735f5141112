#pragma once

#include <string>

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

namespace mdl {
class IHttpRequest;
}

namespace mdl {
namespace orvelapi {

// One call of the telephony server's REST API, sent by its queue when its
// turn comes. It reports once per exchange through its completion signal:
// the request, the HTTP status (0 when none was read), the transfer code (0
// when the transfer worked) and the HTTP exchange, whose answer the slot
// reads. The creator keeps the request until its slot has run; releasing it
// earlier cancels it. GUI thread.
class IApiRequest {
 public:
  typedef boost::signals2::signal<void(const boost::shared_ptr<IApiRequest>&, long responseCode, long transferCode,
                                       const boost::shared_ptr<IHttpRequest>&)>
      CompletedSignal;

  virtual ~IApiRequest() = default;

  // The body, and a "Content-Type" header with the type (again at each call).
  virtual void SetBody(const std::wstring& contentType, const std::string& body) = 0;
  // The same with the body sent as UTF-8.
  virtual void SetBody(const std::wstring& contentType, const std::wstring& body) = 0;
  virtual void AddHeader(const std::wstring& name, const std::wstring& value) = 0;
  // The longest one exchange may take, connection included, from the next
  // send on; 0 leaves the HTTP layer's own limit.
  virtual void SetTimeout(long seconds) = 0;
  // Queue the request with its method; a request already waiting stays where
  // it is. A request that has reported may be queued again.
  virtual void Get() = 0;
  virtual void Put() = 0;
  virtual void Post() = 0;
  virtual void Delete() = 0;
  // A slot connected later runs before those connected earlier. The
  // connection does not disconnect when dropped.
  virtual boost::signals2::connection ConnectCompleted(const CompletedSignal::slot_type& slot) = 0;
  // Leaves the queue, letting the next request go; an exchange under way
  // still reports.
  virtual void RemoveFromQueue() = 0;
  virtual void SetUserData(const boost::any& data) = 0;
  virtual boost::any GetUserData() = 0;
};

typedef boost::shared_ptr<IApiRequest> ApiRequestPtr;

}  // namespace orvelapi
}  // namespace mdl
