#include "engine/subscription/ad_hoc_conf_subscription.h"

#include <boost/throw_exception.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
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
  // A subscription made anew numbers its documents afresh.
  version_.reset();
  SubscriptionUsageBase::OnTerminated(code, reason);
}

void AdHocConfSubscription::OnUpdated(const resip::Contents* body) {
  const auto* document = dynamic_cast<const AdHocConfEvent*>(body);
  if (!document) BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
  // A focus that sends its documents from more than one place can have an
  // older one overtake a newer on the way: taken, it would put back what
  // the newer said (a recording the focus has stopped shown as running).
  const std::optional<std::int32_t> version = document->GetVersion();
  if (version && version_ && *version <= *version_) {
    BLOG_INFO(brisol::log_channel::subscription)
        << L"Conference document " << *version << L" dropped: " << *version_ << L" came before it";
    return;
  }
  if (version) version_ = version;
  SubscriptionUsageBase::OnUpdated(body);
  confUpdated_(*this, *document);
}

}  // namespace mdl
