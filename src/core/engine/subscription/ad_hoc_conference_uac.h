/*
 * Declares the client side of conference subscriptions, which creates usages on request and adds
 * the accepted body type to their SUBSCRIBE.
 */
#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/subscription/iad_hoc_conference_uac.h"
#include "engine/subscription/subscription_uac.h"

namespace mdl {

class INotificationCentre;

// The factory and client handler of "conference" (Accept
// application/conference-info+xml, no SUBSCRIBE body).
class AdHocConferenceUac : public IAdHocConferenceUac, public SubscriptionUac {
 public:
  // Takes the timers and the centre from the caller, so they can be replaced; the other
  // constructor delegates here with the program's own.
  AdHocConferenceUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                     const boost::shared_ptr<INotificationCentre>& centre);
  explicit AdHocConferenceUac(resip::DialogUsageManager& dum);
  ~AdHocConferenceUac() override;

  std::unique_ptr<AdHocConfSubscription> CreateAdHocConfSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) override;

 protected:
  void AdornSubscribe(resip::SipMessage& subscribe) override;

 private:
  // Handed to each usage created here.
  const boost::shared_ptr<INotificationCentre> centre_;
};

}  // namespace mdl
