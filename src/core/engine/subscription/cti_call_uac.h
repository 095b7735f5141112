/*
 * Declares the maker of call subscriptions, which hands each one out as a unique_ptr, so the
 * caller decides how long it lives.
 */
#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/subscription/icti_call_subscription.h"
#include "engine/subscription/subscription_uac.h"

namespace mdl {

// A forward declaration is enough, as the class is used here only through a shared_ptr.
class INotificationCentre;

// The factory and client handler of "call" (Accept application/call+json,
// no SUBSCRIBE body).
class CTICallUac : public SubscriptionUac, public ICTICallUac {
 public:
  CTICallUac(resip::DialogUsageManager& dum, ITimerSource& timers,
             const boost::shared_ptr<INotificationCentre>& centre);
  explicit CTICallUac(resip::DialogUsageManager& dum);
  ~CTICallUac() override;

  std::unique_ptr<ICTICallSubscription> CreateCTICallSubscription(
      const resip::Uri& aor, const resip::SharedPtr<resip::UserProfile>& profile) override;

 protected:
  void AdornSubscribe(resip::SipMessage& subscribe) override;

 private:
  // Passed to each subscription created, which is why it is kept beyond the constructor.
  const boost::shared_ptr<INotificationCentre> centre_;
};

}  // namespace mdl
