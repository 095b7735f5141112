/*
 * Builds the presence-list and dialog-list subscriptions. Each Create method passes what Subscribe
 * returns, together with centre_, to a new subscription object that the caller owns. The two
 * AdornSubscribe overrides differ only in the document type they name; one shared helper writes
 * the headers for both.
 */
#include "engine/subscription/list_uacs.h"

#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "engine/subscription/dialog_list_subscription.h"
#include "engine/subscription/presence_list_subscription.h"
#include "resip/sip_message.h"
#include "sip_manager/bodies/pidf_contents.h"

namespace mdl {

namespace {

// `documents` is the type of the single members' documents; the two types added after it are the
// same for every list.
void AdornListSubscribe(resip::SipMessage& subscribe, const resip::Mime& documents) {
  // RFC 4662 lets a server answer with a list only when the subscriber names this option.
  subscribe.header(resip::h_Supporteds).push_back(resip::Token("eventlist"));
  subscribe.header(resip::h_Accepts).push_back(documents);
  subscribe.header(resip::h_Accepts).push_back(ResourceListContents::getStaticType());
  // A list NOTIFY is a multipart/related body: the resource list is its root and the members'
  // documents are its other parts, so all three types have to be accepted.
  subscribe.header(resip::h_Accepts).push_back(resip::MultipartRelatedContents::getStaticType());
}

}  // namespace

PresenceListUac::PresenceListUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                                 const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUac(L"presence", dum, timers), centre_(centre) {}

// Delegates with the shared timer source and notification centre; the longer constructor lets a
// caller supply its own.
PresenceListUac::PresenceListUac(resip::DialogUsageManager& dum)
    : PresenceListUac(dum, GlibTimerSource(), NotificationCentre::Instance()) {}

PresenceListUac::~PresenceListUac() = default;

std::unique_ptr<PresenceListSubscription> PresenceListUac::CreatePresenceListSubscription(
    const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) {
  return std::make_unique<PresenceListSubscription>(Subscribe(resource, profile), centre_);
}

void PresenceListUac::AdornSubscribe(resip::SipMessage& subscribe) {
  AdornListSubscribe(subscribe, PidfContents::getStaticType());
}

DialogListUac::DialogListUac(resip::DialogUsageManager& dum, ITimerSource& timers,
                             const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUac(L"dialog", dum, timers), centre_(centre) {}

DialogListUac::DialogListUac(resip::DialogUsageManager& dum)
    : DialogListUac(dum, GlibTimerSource(), NotificationCentre::Instance()) {}

DialogListUac::~DialogListUac() = default;

std::unique_ptr<DialogListSubscription> DialogListUac::CreateDialogListSubscription(
    const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) {
  return std::make_unique<DialogListSubscription>(Subscribe(resource, profile), centre_);
}

void DialogListUac::AdornSubscribe(resip::SipMessage& subscribe) {
  // The list's documents as RFC 4662's dialog lists name them.
  AdornListSubscribe(subscribe, resip::Mime("application", "dialog+xml"));
}

}  // namespace mdl
