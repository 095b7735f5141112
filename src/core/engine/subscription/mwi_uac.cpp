/*
 * Starts "message-summary" subscriptions: CreateMwiSubscription wraps what Subscribe returns in a
 * MwiSubscription owned by the caller, and AdornSubscribe names the one body type this class adds
 * to the Accept header.
 */
#include "engine/subscription/mwi_uac.h"

#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/mwi_subscription.h"
#include "resip/sip_message.h"
#include "sip_manager/bodies/mwi_contents.h"

namespace mdl {

MwiUac::MwiUac(resip::DialogUsageManager& dum, ITimerSource& timers,
               const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUac(L"message-summary", dum, timers), centre_(centre) {
  // Done in the constructor, so it has run before this object can create a subscription that
  // expects MwiContents bodies.
  MwiContents::init();
}

MwiUac::MwiUac(resip::DialogUsageManager& dum) : MwiUac(dum, GlibTimerSource(), NotificationCentre::Instance()) {}

MwiUac::~MwiUac() = default;

std::unique_ptr<MwiSubscription> MwiUac::CreateMwiSubscription(const resip::Uri& resource,
                                                               const resip::SharedPtr<resip::UserProfile>& profile) {
  return std::make_unique<MwiSubscription>(Subscribe(resource, profile), centre_);
}

void MwiUac::AdornSubscribe(resip::SipMessage& subscribe) {
  subscribe.header(resip::h_Accepts).push_back(MwiContents::getStaticType());
}

}  // namespace mdl
