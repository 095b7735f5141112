#include "sip_manager/refer_uac.h"

#include <boost/shared_ptr.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "resip/dum/app_dialog_set.h"
#include "sip_manager/guarded_call.h"
#include "sip_manager/invite_app_dialog_set.h"
#include "sip_manager/session.h"

namespace mdl {

void ReferUac::onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) {
  if (h.isValid()) h->acceptUpdate(200);
}

void ReferUac::onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) {
  if (boost::shared_ptr<Session> session = SessionOfUsage(h)) {
    GuardedCall(L"ReferUac::onUpdateActive", [&] { session->OnReferNotify(h, notify, outOfOrder); });
  } else {
    BLOG_WARNING(brisol::log_channel::session) << L"ReferUac::onUpdateActive, can't find relevant session.";
  }
  if (h.isValid()) h->acceptUpdate(200);
}

void ReferUac::onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) {
  if (h.isValid()) h->acceptUpdate(200);
}

int ReferUac::onRequestRetry(resip::ClientSubscriptionHandle, int, const resip::SipMessage&) { return -1; }

void ReferUac::onTerminated(resip::ClientSubscriptionHandle h, const resip::SipMessage* msg) {
  if (boost::shared_ptr<Session> session = SessionOfUsage(h)) {
    GuardedCall(L"ReferUac::onTerminated", [&] { session->OnReferSubscriptionTerminated(h, msg); });
  } else {
    BLOG_WARNING(brisol::log_channel::session) << L"ReferUac::onTerminated, can't find relevant session.";
  }
  if (h.isValid()) h->end(true);
}

void ReferUac::onNewSubscription(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify) {
  if (boost::shared_ptr<Session> session = SessionOfUsage(h)) {
    GuardedCall(L"ReferUac::onNewSubscription", [&] { session->OnReferSubscriptionNew(h, notify); });
  } else {
    BLOG_WARNING(brisol::log_channel::session) << L"ReferUac::onNewSubscription, can't find relevant session.";
  }
}

}  // namespace mdl
