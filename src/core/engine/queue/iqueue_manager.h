#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brisolutils/signal.h"
#include "sip_manager/bodies/queue_info.h"

namespace mdl {

// The call-centre queues the user belongs to, with their statistics, as the
// server's queue-statistics subscription last described them. GUI thread.
class IQueueManager {
 public:
  typedef Signal<void()> QueuesSignal;
  // The response code with which the subscription ended (0 without one).
  typedef Signal<void(std::int32_t)> TerminatedSignal;
  typedef std::vector<QueueInfo> Queues;

  virtual ~IQueueManager() = default;
  // Stays valid while the manager lives; its content changes with each
  // document and at a stop.
  virtual const Queues& GetQueues() const = 0;
  // The last document's time stamp; empty before the first.
  virtual std::wstring GetTimestamp() const { return std::wstring(); }
  // After each document, and at a stop (the list is then empty).
  virtual QueuesSignal::Connection ConnectOnQueuesChanged(const QueuesSignal::Slot& slot) = 0;
  // The subscription ended; the last list stays readable.
  virtual TerminatedSignal::Connection ConnectOnQueuesTerminated(const TerminatedSignal::Slot&) {
    return TerminatedSignal::Connection();
  }
};

}  // namespace mdl
