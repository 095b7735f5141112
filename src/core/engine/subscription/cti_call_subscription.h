#pragma once

#include "engine/subscription/cti_calls.h"
#include "engine/subscription/icti_call_subscription.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

// The usage of one "call" dialog: each application/call+json document newer
// than the last one applied goes into the call list (CTICalls), whose
// signals then tell the owner. Any other body is refused. The list stays
// when the subscription ends; the next dialog's first document applies
// whatever its number.
class CTICallSubscription : public SubscriptionUsageBase<ICTICallSubscription>, public CTICalls {
 public:
  CTICallSubscription(const boost::shared_ptr<ISubscription>& subscription,
                      const boost::shared_ptr<INotificationCentre>& centre);
  ~CTICallSubscription() override;

  CallSignal::Connection ConnectOnCallAdded(const CallSignal::Slot& slot) override {
    return CTICalls::ConnectOnCallAdded(slot);
  }
  CallSignal::Connection ConnectOnCallUpdated(const CallSignal::Slot& slot) override {
    return CTICalls::ConnectOnCallUpdated(slot);
  }
  RemovedSignal::Connection ConnectOnCallRemoved(const RemovedSignal::Slot& slot) override {
    return CTICalls::ConnectOnCallRemoved(slot);
  }

 protected:
  void OnTerminated(long code, const std::wstring& reason) override;
  void OnUpdated(const resip::Contents* body) override;
};

}  // namespace mdl
