/*
 * Subscribes to queue statistics and wraps each subscription in a usage of its own.
 */
#include "engine/subscription/queue_uac.h"

#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/queue_subscription.h"
#include "resip/sip_message.h"
#include "sip_manager/bodies/queue_contents.h"

namespace mdl {

QueueUac::QueueUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                   const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUac(L"brisol-queue-statistics", dum, timers), centre_(centre) {
  // Done before a SUBSCRIBE can go out, so the body type is set up when the first NOTIFY arrives.
  QueueContents::init();
}

// Delegates, so the set-up of the body type runs on this path too.
QueueUac::QueueUac(resip::DialogUsageManager& dum) : QueueUac(dum, GlibTimerSource(), NotificationCentre::Instance()) {}

QueueUac::~QueueUac() = default;

std::unique_ptr<QueueSubscription> QueueUac::CreateQueueSubscription(
    const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) {
  return std::make_unique<QueueSubscription>(Subscribe(resource, profile), centre_);
}

void QueueUac::AdornSubscribe(resip::SipMessage& subscribe) {
  // Appended, so types already in the Accept header stay.
  subscribe.header(resip::h_Accepts).push_back(QueueContents::getStaticType());
}

}  // namespace mdl
