#pragma once
// What the three event senders share: each event becomes one task on the
// client's queue, and the task writes the one-way message there, timed in
// the log under the operation's name.

#include <cstdint>
#include <utility>

#include "brisolutils/execution_time_logger.h"
#include "rpc/events/asynceventqueue.h"
#include "rpc/events/rpc_log.h"

namespace api {

class EventSender {
 protected:
  EventSender(AsyncEventQueue& queue, std::uint32_t id) : id_(id), queue_(queue) {}

  // `function` is the operation's own signature text, which names the log lines.
  template <typename Send>
  void queue(const char* function, Send send) {
    queue_.push([function, send = std::move(send)] {
      brisol::logging::ExecutionTimeLogger timing(function, __FILE__, __LINE__, brisol::logging::trace, RpcLog(),
                                                  "[=]{}");
      send();
    });
  }

  const std::uint32_t id_;
  AsyncEventQueue& queue_;
};

}  // namespace api
