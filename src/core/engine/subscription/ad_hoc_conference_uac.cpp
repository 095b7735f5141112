/*
 * Turns a conference address and a user profile into a live usage: the base class sends the
 * SUBSCRIBE, and the subscription it returns is wrapped together with the shared notification
 * centre.
 */
#include "engine/subscription/ad_hoc_conference_uac.h"

#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/ad_hoc_conf_subscription.h"
#include "resip/mime.h"
#include "resip/sip_message.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"

namespace mdl {

AdHocConferenceUac::AdHocConferenceUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                                       const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUac(L"conference", dum, timers), centre_(centre) {
  // Done before a SUBSCRIBE can leave, as AdHocConfSubscription::OnUpdated rejects a body that is
  // not an AdHocConfEvent.
  AdHocConfEvent::init();
}

AdHocConferenceUac::AdHocConferenceUac(resip::DialogUsageManager& dum)
    : AdHocConferenceUac(dum, GlibTimerSource(), NotificationCentre::Instance()) {}

AdHocConferenceUac::~AdHocConferenceUac() = default;

std::unique_ptr<AdHocConfSubscription> AdHocConferenceUac::CreateAdHocConfSubscription(
    const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) {
  return std::make_unique<AdHocConfSubscription>(Subscribe(resource, profile), centre_);
}

void AdHocConferenceUac::AdornSubscribe(resip::SipMessage& subscribe) {
  // Taken from the body class, so the type offered to the server follows the one that class
  // declares.
  subscribe.header(resip::h_Accepts).push_back(AdHocConfEvent::getStaticType());
}

}  // namespace mdl
