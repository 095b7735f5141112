#pragma once

#include <memory>

#include <boost/shared_ptr.hpp>

#include "engine/subscription/subscription_uac.h"

namespace mdl {

class AppConfigDataSubscription;
class INotificationCentre;

// The factory and client handler of "app-config-data" (Accept
// application/app-config-data, no SUBSCRIBE body).
class AppConfigDataUac : public SubscriptionUac {
 public:
  AppConfigDataUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                   const boost::shared_ptr<INotificationCentre>& centre);
  explicit AppConfigDataUac(resip::DialogUsageManager& dum);
  ~AppConfigDataUac() override;

  // A usage for `aor` (the account's own address), its SUBSCRIBE sent; the
  // caller alone owns it.
  std::unique_ptr<AppConfigDataSubscription> CreateAppConfigDataSubscription(
      const resip::Uri& aor, const resip::SharedPtr<resip::UserProfile>& profile);

 protected:
  void AdornSubscribe(resip::SipMessage& subscribe) override;

 private:
  const boost::shared_ptr<INotificationCentre> centre_;
};

}  // namespace mdl
