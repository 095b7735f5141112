#pragma once

#include <vector>

#include "brisolutils/signal.h"
#include "sip_manager/bodies/queue_info.h"

namespace mdl {

// The queues the user belongs to. GUI thread.
class IQueueManager {
 public:
  typedef Signal<void()> QueuesSignal;
  typedef std::vector<QueueInfo> Queues;

  virtual ~IQueueManager() = default;
  virtual const Queues& GetQueues() const = 0;
  virtual QueuesSignal::Connection ConnectOnQueuesChanged(const QueuesSignal::Slot& slot) = 0;
};

}  // namespace mdl
