/*
 * Starts presence subscriptions for single addresses: CreatePresentitySubscription wraps what
 * Subscribe returns in a PresentitySubscription that the caller owns, and AdornSubscribe names the
 * document type to accept.
 */
#include "engine/subscription/presence_uac.h"

#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/presentity_subscription.h"
#include "resip/sip_message.h"
#include "sip_manager/bodies/pidf_contents.h"

namespace mdl {

PresenceUac::PresenceUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                         const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUac(L"presence", dum, timers), centre_(centre) {}

PresenceUac::PresenceUac(resip::DialogUsageManager& dum)
    : PresenceUac(dum, GlibTimerSource(), NotificationCentre::Instance()) {}

PresenceUac::~PresenceUac() = default;

std::unique_ptr<PresentitySubscription> PresenceUac::CreatePresentitySubscription(
    const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) {
  return std::make_unique<PresentitySubscription>(Subscribe(resource, profile), centre_);
}

void PresenceUac::AdornSubscribe(resip::SipMessage& subscribe) {
  // Only the plain document type is added: unlike the list factories, this one does not announce
  // "eventlist", so it asks for no list.
  subscribe.header(resip::h_Accepts).push_back(PidfContents::getStaticType());
}

}  // namespace mdl
