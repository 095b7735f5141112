#pragma once

#include <memory>

#include "engine/subscription/iqueue_subscription.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

class QueueContents;

// The usage of "brisol-queue-statistics": keeps a copy of the last queue
// document the server sent and answers from it. A body of another type,
// or a document that cannot be read, is refused before anything is stored
// or signalled: the document read before stays.
class QueueSubscription : public SubscriptionUsageBase<IQueueSubscription> {
 public:
  QueueSubscription(const boost::shared_ptr<ISubscription>& subscription,
                    const boost::shared_ptr<INotificationCentre>& centre);
  ~QueueSubscription() override;

  // Before the first document: empty.
  std::wstring GetTimestamp() const override;
  std::vector<QueueInfo> GetQueues() const override;

 protected:
  void OnUpdated(const resip::Contents* body) override;

 private:
  std::unique_ptr<QueueContents> statistics_;
};

}  // namespace mdl
