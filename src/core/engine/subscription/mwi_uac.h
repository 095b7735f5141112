/*
 * Declares the maker of message-waiting subscriptions, which is a SubscriptionUac and can also be
 * held through IMwiUac.
 */
#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/subscription/imwi_uac.h"
#include "engine/subscription/subscription_uac.h"

namespace mdl {

class INotificationCentre;

// The factory and client handler of "message-summary" (Accept
// application/simple-message-summary, no SUBSCRIBE body).
class MwiUac : public SubscriptionUac, public IMwiUac {
 public:
  MwiUac(resip::DialogUsageManager& dum, ITimerSource& timers, const boost::shared_ptr<INotificationCentre>& centre);
  // Uses the shared timer source and notification centre.
  explicit MwiUac(resip::DialogUsageManager& dum);
  ~MwiUac() override;

  std::unique_ptr<MwiSubscription> CreateMwiSubscription(const resip::Uri& resource,
                                                         const resip::SharedPtr<resip::UserProfile>& profile) override;

 protected:
  void AdornSubscribe(resip::SipMessage& subscribe) override;

 private:
  // Handed to each subscription created here; const, so they all get the same centre.
  const boost::shared_ptr<INotificationCentre> centre_;
};

}  // namespace mdl
