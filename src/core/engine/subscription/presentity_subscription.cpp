/*
 * Passes each event of the dialog first to the usage base and then to the presentity, so both
 * halves of the object follow the same dialog.
 */
#include "engine/subscription/presentity_subscription.h"

namespace mdl {

PresentitySubscription::PresentitySubscription(const boost::shared_ptr<ISubscription>& subscription,
                                               const boost::shared_ptr<INotificationCentre>& centre)
    : Presentity(subscription->GetResourceUri()), SubscriptionUsageBase(subscription, centre) {}

PresentitySubscription::~PresentitySubscription() = default;

void PresentitySubscription::OnTerminated(long code, const std::wstring& reason) {
  SubscriptionUsageBase::OnTerminated(code, reason);
  Terminate(code, reason);
}

void PresentitySubscription::OnUpdated(const resip::Contents* body) {
  SubscriptionUsageBase::OnUpdated(body);
  // Comes second because it may throw: the base has had the NOTIFY by then.
  Update(body);
}

}  // namespace mdl
