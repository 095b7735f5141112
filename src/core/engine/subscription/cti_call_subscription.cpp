/*
 * Feeds one subscription's bodies into the call list. A body is checked for its type, then its
 * number, and the base class is called last, when the list has already changed.
 */
#include "engine/subscription/cti_call_subscription.h"

#include <boost/throw_exception.hpp>

#include "sip_manager/bodies/cti_call_info_contents.h"

namespace mdl {

CTICallSubscription::CTICallSubscription(const boost::shared_ptr<ISubscription>& subscription,
                                         const boost::shared_ptr<INotificationCentre>& centre)
    : SubscriptionUsageBase(subscription, centre) {}

CTICallSubscription::~CTICallSubscription() = default;

void CTICallSubscription::OnTerminated(long code, const std::wstring& reason) {
  // With -1 as the last number, even a document numbered 0 passes IsNewer.
  SetLastVersion(-1);
  SubscriptionUsageBase::OnTerminated(code, reason);
}

void CTICallSubscription::OnUpdated(const resip::Contents* body) {
  const auto* document = dynamic_cast<const CTICallInfoContents*>(body);
  if (!document) BOOST_THROW_EXCEPTION(ISubscription::UnknownMediaTypeException());
  const std::int32_t version = document->GetVersion();
  if (IsNewer(version)) {
    // After 7, an unnumbered document (-1) applies but leaves 7 in place, so a repeated 7 is still
    // skipped.
    if (version >= 0) SetLastVersion(version);
    Process(*document);
  }
  SubscriptionUsageBase::OnUpdated(body);
}

}  // namespace mdl
