#pragma once

#include <string>
#include <vector>

#include "engine/subscription/isubscription_usage.h"
#include "sip_manager/bodies/queue_info.h"

namespace mdl {

// A "brisol-queue-statistics" subscription as its owner reads it: the
// queues of the last document the server sent.
class IQueueSubscription : public ISubscriptionUsage {
 public:
  // The "timestamp" of the document's "queues" element.
  virtual std::wstring GetTimestamp() const = 0;
  // The document's queues, in document order.
  virtual std::vector<QueueInfo> GetQueues() const = 0;
};

}  // namespace mdl
