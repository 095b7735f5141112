#pragma once

#include "engine/subscription/isubscription_usage.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

// The usage of "app-config-data": the server's word that the user's
// configuration or device data changed. It passes each NOTIFY body on; its
// owner reads it. Nothing refreshes it but the SIP layer, so the deadline
// armed at creation is its only watch for a NOTIFY.
class AppConfigDataSubscription : public SubscriptionUsageBase<ISubscriptionUsage> {
 public:
  AppConfigDataSubscription(const boost::shared_ptr<ISubscription>& subscription,
                            const boost::shared_ptr<INotificationCentre>& centre);
  ~AppConfigDataSubscription() override;

 protected:
  void OnTerminated(long code, const std::wstring& reason) override;
  void OnUpdated(const resip::Contents* body) override;
};

}  // namespace mdl
