#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/subscription/ipresence_uac.h"
#include "engine/subscription/subscription_uac.h"

namespace mdl {

class INotificationCentre;

// The factory of presence subscriptions (Accept application/pidf+xml, no
// SUBSCRIBE body) and the client handler of "presence", for presence lists
// too.
class PresenceUac : public IPresenceUac, public SubscriptionUac {
 public:
  PresenceUac(resip::DialogUsageManager& dum, ITimerSource& timers,
              const boost::shared_ptr<INotificationCentre>& centre);
  explicit PresenceUac(resip::DialogUsageManager& dum);
  ~PresenceUac() override;

  std::unique_ptr<PresentitySubscription> CreatePresentitySubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) override;

 protected:
  void AdornSubscribe(resip::SipMessage& subscribe) override;

 private:
  const boost::shared_ptr<INotificationCentre> centre_;
};

}  // namespace mdl
