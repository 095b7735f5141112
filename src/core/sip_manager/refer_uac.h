#pragma once

#include "resip/dum/client_subscription.h"

namespace mdl {

// The "refer" subscriptions of the REFERs this client sent in a call: each
// NOTIFY is answered, and the subscription's events go to the call's
// session, whose owner reads the transfer's progress from them.
class ReferUac : public resip::ClientSubscriptionHandler {
 public:
  void onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) override;
  void onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) override;
  // An unknown Subscription-State: answered, nothing reported.
  void onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) override;
  // Gives up: a REFER's subscription is never asked for again.
  int onRequestRetry(resip::ClientSubscriptionHandle h, int retrySeconds, const resip::SipMessage& response) override;
  void onTerminated(resip::ClientSubscriptionHandle h, const resip::SipMessage* msg) override;
  void onNewSubscription(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify) override;
};

}  // namespace mdl
