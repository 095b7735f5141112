#include "engine/subscription/ad_hoc_conf_subscription.h"

#include <boost/throw_exception.hpp>

#include "sip_manager/bodies/ad_hoc_conf_event.h"

namespace mdl {

AdHocConfSubscription::AdHocConfSubscription(const boost::shared_ptr<ISubscription>& subscription,
                                             const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUsageBase(subscription, centre) {}

AdHocConfSubscription::~AdHocConfSubscription() = default;

AdHocConfSubscription::ConfSignal::Connection AdHocConfSubscription::ConnectOnConfUpdated(
    const ConfSignal::Slot& slot) {
  return confUpdated_.Connect(slot);
}

void AdHocConfSubscription::OnTerminated(long code, const std::wstring& reason) {
  SubscriptionUsageBase::OnTerminated(code, reason);
}

void AdHocConfSubscription::OnUpdated(const resip::Contents* body) {
  const auto* document = dynamic_cast<const AdHocConfEvent*>(body);
  if (!document) BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
  SubscriptionUsageBase::OnUpdated(body);
  confUpdated_(*this, *document);
}

}  // namespace mdl
