#pragma once

#include "engine/subscription/isubscription_usage.h"
#include "engine/subscription/presentity.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

// The usage of one "presence" dialog for one address: a presentity fed by
// the dialog's NOTIFYs. It keeps its last document across a restart of the
// dialog; after a termination its owner decides whether to subscribe again.
class PresentitySubscription : public Presentity, public SubscriptionUsageBase<ISubscriptionUsage> {
 public:
  PresentitySubscription(const boost::shared_ptr<ISubscription>& subscription,
                         const boost::shared_ptr<INotificationCentre>& centre);
  ~PresentitySubscription() override;

  // The presentity's end and the usage's are the same event.
  using Presentity::ConnectOnTerminated;

 protected:
  void OnTerminated(long code, const std::wstring& reason) override;
  // Another body type throws ISubscription::UnknownMediaTypeException (the
  // NOTIFY came, so its deadline is off); a document that does not read
  // throws its reader's exception; the last good document stays in both.
  void OnUpdated(const resip::Contents* body) override;
};

}  // namespace mdl
