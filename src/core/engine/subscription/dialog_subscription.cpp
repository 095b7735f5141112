/*
 * Joins one subscription to the dialog state of its address: bodies, the end and a restart reach
 * the state first and the base class second.
 */
#include "engine/subscription/dialog_subscription.h"

namespace mdl {

// The subscription must not be null, since its resource address is read here.
DialogSubscription::DialogSubscription(const boost::shared_ptr<ISubscription>& subscription,
                                       const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUsageBase(subscription, centre), Dialogs(subscription->GetResourceUri()) {}

DialogSubscription::~DialogSubscription() = default;

void DialogSubscription::OnTerminated(long code, const std::wstring& reason) {
  Terminate(code, reason);
  SubscriptionUsageBase::OnTerminated(code, reason);
}

void DialogSubscription::OnUpdated(const resip::Contents* body) {
  try {
    Update(body);
  } catch (const DialogInvalidVersionException&) {
    BLOG_INFO(brisol::log_channel::subscription)
        << L"DialogSubscription::OnUpdated, versions were missed: asking for the full state";
    if (const boost::shared_ptr<ISubscription> subscription = GetSubscription()) subscription->RequestRefresh();
    // The base class is not told of a document that was not applied. Other exceptions from Update
    // pass on to the caller.
    return;
  }
  SubscriptionUsageBase::OnUpdated(body);
}

void DialogSubscription::Restart() {
  ForgetVersion();
  SubscriptionUsageBase::Restart();
}

}  // namespace mdl
