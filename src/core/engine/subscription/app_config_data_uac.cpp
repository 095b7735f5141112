/*
 * Creates app-config-data usages: the base class sends the SUBSCRIBE for the given address, and
 * the subscription it returns goes into a new usage that the caller owns.
 */
#include "engine/subscription/app_config_data_uac.h"

#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/app_config_data_subscription.h"
#include "resip/mime.h"
#include "resip/sip_message.h"

namespace mdl {

AppConfigDataUac::AppConfigDataUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                                   const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUac(L"app-config-data", dum, timers), centre_(centre) {}

// Delegates with the GLib timers and the program-wide notification centre.
AppConfigDataUac::AppConfigDataUac(resip::DialogUsageManager& dum)
    : AppConfigDataUac(dum, GlibTimerSource(), NotificationCentre::Instance()) {}

AppConfigDataUac::~AppConfigDataUac() = default;

std::unique_ptr<AppConfigDataSubscription> AppConfigDataUac::CreateAppConfigDataSubscription(
    const resip::Uri& aor, const resip::SharedPtr<resip::UserProfile>& profile) {
  return std::make_unique<AppConfigDataSubscription>(Subscribe(aor, profile), centre_);
}

void AppConfigDataUac::AdornSubscribe(resip::SipMessage& subscribe) {
  // Only tells the server what is accepted; AppConfigDataSubscription does not check the type of a
  // body that arrives.
  subscribe.header(resip::h_Accepts).push_back(resip::Mime("application", "app-config-data"));
}

}  // namespace mdl
