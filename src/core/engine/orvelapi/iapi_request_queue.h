#pragma once

#include <cstdint>
#include <string>

#include "engine/orvelapi/iapi_request.h"

namespace mdl {
namespace orvelapi {

// Sends its REST requests one at a time, in the order they were queued.
// Requests of different queues run side by side. GUI thread.
class IApiRequestQueue {
 public:
  virtual ~IApiRequestQueue() = default;

  // A request whose URL is sent as it is.
  virtual ApiRequestPtr CreateRequest(const std::wstring& url) = 0;
  // A request that carries the user's ticket of that type (a TicketType) as
  // the query parameter "t", unless its URL has one; a queue without a ticket
  // source sends the URL as it is.
  virtual ApiRequestPtr CreateRequest(const std::wstring& url, std::int32_t ticketType) = 0;
  // Takes the request out of the queue and sends the next one when none is
  // in flight.
  virtual void RemoveRequest(IApiRequest* request) = 0;
  // Forgets every request; one in flight still reports, and nothing else is
  // sent until a request is queued again.
  virtual void Clear() = 0;
};

}  // namespace orvelapi
}  // namespace mdl
