#include "engine/subscription/queue_subscription.h"

#include <boost/throw_exception.hpp>

#include "sip_manager/bodies/queue_contents.h"

namespace mdl {

QueueSubscription::QueueSubscription(const boost::shared_ptr<ISubscription>& subscription,
                                     const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUsageBase(subscription, centre) {}

// The document goes before the base's members (its dialog and timers).
QueueSubscription::~QueueSubscription() { statistics_.reset(); }

std::wstring QueueSubscription::GetTimestamp() const {
  return statistics_ ? statistics_->GetTimestamp() : std::wstring();
}

std::vector<QueueInfo> QueueSubscription::GetQueues() const {
  return statistics_ ? statistics_->GetQueues() : std::vector<QueueInfo>();
}

void QueueSubscription::OnUpdated(const resip::Contents* body) {
  const auto* statistics = dynamic_cast<const QueueContents*>(body);
  if (!statistics) {
    BLOG_DEBUG(brisol::log_channel::subscription)
        << L"QueueSubscription::OnUpdated, the NOTIFY carries no queue statistics";
    BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
  }
  auto copy = std::make_unique<QueueContents>(*statistics);
  // Read now: a document that cannot be read throws here, while the one
  // before is still the usage's.
  copy->GetTimestamp();
  statistics_ = std::move(copy);
  SubscriptionUsageBase::OnUpdated(body);
}

}  // namespace mdl
