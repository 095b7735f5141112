#pragma once

#include <boost/shared_ptr.hpp>

#include "engine/subscription/idialog_uac.h"
#include "engine/subscription/subscription_uac.h"

namespace mdl {

class INotificationCentre;

// The factory of dialog subscriptions (Accept application/dialog-info+xml,
// no SUBSCRIBE body) and the client handler of "dialog", for dialog lists
// too. A NOTIFY with a Subscription-State it does not know is taken as an
// active one.
class DialogUac : public SubscriptionUac, public IDialogUac {
 public:
  DialogUac(resip::DialogUsageManager& dum, ITimerSource& timers, const boost::shared_ptr<INotificationCentre>& centre);
  explicit DialogUac(resip::DialogUsageManager& dum);
  ~DialogUac() override;

  std::unique_ptr<DialogSubscription> CreateDialogSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) override;

  void onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool outOfOrder) override;

 protected:
  void AdornSubscribe(resip::SipMessage& subscribe) override;

 private:
  const boost::shared_ptr<INotificationCentre> centre_;
};

}  // namespace mdl
