/*
 * Logs the end and the updates of an app-config-data subscription, then leaves the handling to the
 * base class.
 */
#include "engine/subscription/app_config_data_subscription.h"

namespace mdl {

AppConfigDataSubscription::AppConfigDataSubscription(const boost::shared_ptr<ISubscription>& subscription,
                                                     const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUsageBase(subscription, centre) {}

AppConfigDataSubscription::~AppConfigDataSubscription() = default;

void AppConfigDataSubscription::OnTerminated(long code, const std::wstring& reason) {
  BLOG_INFO(brisol::log_channel::subscription) << L"AppConfigDataSubscription::OnTerminated, Firing OnTerminated signal";
  // Called after the log record, so that record precedes whatever the listeners write.
  SubscriptionUsageBase::OnTerminated(code, reason);
}

void AppConfigDataSubscription::OnUpdated(const resip::Contents* body) {
  BLOG_INFO_PER_MESSAGE(brisol::log_channel::subscription)
      << L"AppConfigDataSubscription::OnUpdated, Firing OnUpdated signal";
  // The body goes on unchecked and may be null, so listeners must allow for that.
  SubscriptionUsageBase::OnUpdated(body);
}

}  // namespace mdl
