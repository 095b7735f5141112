#pragma once

#include <cstdint>
#include <optional>

#include "brisolutils/signal.h"
#include "engine/subscription/isubscription_usage.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

class AdHocConfEvent;

// The usage of one "conference" dialog: every conference-info document the
// focus sends goes to the listeners whole, while its NOTIFY is handled (the
// document belongs to the NOTIFY: a listener that needs it later copies it),
// unless it is no newer than one they had: its version is not above theirs.
class AdHocConfSubscription : public SubscriptionUsageBase<ISubscriptionUsage> {
 public:
  using ConfSignal = Signal<void(const AdHocConfSubscription&, const AdHocConfEvent&)>;

  AdHocConfSubscription(const boost::shared_ptr<ISubscription>& subscription,
                        const boost::shared_ptr<INotificationCentre>& centre);
  ~AdHocConfSubscription() override;

  ConfSignal::Connection ConnectOnConfUpdated(const ConfSignal::Slot& slot);

 protected:
  void OnTerminated(long code, const std::wstring& reason) override;
  // Any other body than conference-info throws
  // ISubscription::UnknownMediaTypeException before a signal fires; a
  // document that cannot be read throws from the listener's first getter.
  void OnUpdated(const resip::Contents* body) override;

 private:
  ConfSignal confUpdated_;
  std::optional<std::int32_t> version_;
};

}  // namespace mdl
