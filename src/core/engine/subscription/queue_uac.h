/*
 * Starts queue statistics subscriptions, each handed out as a separate usage, with one
 * notification centre shared among them.
 */
#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/subscription/iqueue_uac.h"
#include "engine/subscription/subscription_uac.h"

namespace mdl {

class INotificationCentre;

// The factory and client handler of "brisol-queue-statistics" (Accept
// application/brisol-queue-statistics+xml, no SUBSCRIBE body).
class QueueUac : public SubscriptionUac, public IQueueUac {
 public:
  QueueUac(resip::DialogUsageManager& dum, ITimerSource& timers,
           const boost::shared_ptr<INotificationCentre>& centre);
  explicit QueueUac(resip::DialogUsageManager& dum);
  ~QueueUac() override;

  // Each call makes a new usage, even for a resource asked for before; the caller owns it.
  std::unique_ptr<QueueSubscription> CreateQueueSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) override;

 protected:
  void AdornSubscribe(resip::SipMessage& subscribe) override;

 private:
  // Const, so usages made early and late get the same centre.
  const boost::shared_ptr<INotificationCentre> centre_;
};

}  // namespace mdl
