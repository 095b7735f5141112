#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "resip/dum/app_dialog_set.h"

namespace mdl {

class Subscription;

// The dialog set of one SUBSCRIBE: how the client handler finds the
// subscription of a callback. It refers to the subscription only weakly;
// the usage owns it.
class SubscriptionClientAppDialogSet : public resip::AppDialogSet {
 public:
  SubscriptionClientAppDialogSet(resip::DialogUsageManager& dum, const boost::shared_ptr<Subscription>& subscription);
  ~SubscriptionClientAppDialogSet() override;

  // Null once the usage has let the subscription go. The caller keeps the
  // subscription alive for the callback it forwards, which may end with the
  // owner deleting the usage.
  boost::shared_ptr<Subscription> GetSubscription() const { return subscription_.lock(); }

  std::unique_ptr<resip::AppDialog> createAppDialog(const resip::SipMessage& msg) override;

 private:
  boost::weak_ptr<Subscription> subscription_;
  const unsigned long id_;
};

}  // namespace mdl
