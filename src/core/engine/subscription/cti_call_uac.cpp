/*
 * Opens a "call" subscription for an address and wraps it in a usage that the caller owns. The
 * usage shares the notification centre held here.
 */
#include "engine/subscription/cti_call_uac.h"

#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/cti_call_subscription.h"
#include "resip/mime.h"
#include "resip/sip_message.h"
#include "sip_manager/bodies/cti_call_info_contents.h"

namespace mdl {

CTICallUac::CTICallUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                       const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUac(L"call", dum, timers), centre_(centre) {
  // Runs in the constructor, so it is done before this object can subscribe or name the type in a
  // request.
  CTICallInfoContents::init();
}

CTICallUac::CTICallUac(resip::DialogUsageManager& dum)
    : CTICallUac(dum, GlibTimerSource(), NotificationCentre::Instance()) {}

CTICallUac::~CTICallUac() = default;

std::unique_ptr<ICTICallSubscription> CTICallUac::CreateCTICallSubscription(
    const resip::Uri& aor, const resip::SharedPtr<resip::UserProfile>& profile) {
  return std::make_unique<CTICallSubscription>(Subscribe(aor, profile), centre_);
}

void CTICallUac::AdornSubscribe(resip::SipMessage& subscribe) {
  // Appends to the Accept header, so types already listed there stay.
  subscribe.header(resip::h_Accepts).push_back(CTICallInfoContents::getStaticType());
}

}  // namespace mdl
