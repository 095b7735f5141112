/*
 * Turns a resource and a user profile into a running "dialog" subscription: the base class makes
 * the SUBSCRIBE dialog, and the usage wrapped around it shares this object's notification centre.
 */
#include "engine/subscription/dialog_uac.h"

#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/dialog_subscription.h"
#include "resip/sip_message.h"
#include "sip_manager/bodies/dialog_info_contents.h"

namespace mdl {

DialogUac::DialogUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                     const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUac(L"dialog", dum, timers), centre_(centre) {}

// Delegates, so both constructors register the same event name; only the timers and the centre are
// defaulted.
DialogUac::DialogUac(resip::DialogUsageManager& dum) : DialogUac(dum, GlibTimerSource(), NotificationCentre::Instance()) {}

DialogUac::~DialogUac() = default;

std::unique_ptr<DialogSubscription> DialogUac::CreateDialogSubscription(
    const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) {
  return std::make_unique<DialogSubscription>(Subscribe(resource, profile), centre_);
}

void DialogUac::onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify,
                                  bool outOfOrder) {
  // The out-of-order flag passes through unchanged, leaving that decision to the active handler.
  onUpdateActive(h, notify, outOfOrder);
}

void DialogUac::AdornSubscribe(resip::SipMessage& subscribe) {
  // Appends, so Accept types already in the message stay.
  subscribe.header(resip::h_Accepts).push_back(DialogInfoContents::getStaticType());
}

}  // namespace mdl
