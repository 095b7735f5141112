#pragma once

#include <memory>

#include "engine/subscription/imwi_subscription.h"
#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

class MwiContents;

// The usage of "message-summary": keeps a copy of the last summary the
// server sent and answers from it. A body of another type, or a summary
// that cannot be read, is refused before anything is stored or signalled:
// the summary read before stays, and so do the counts it gave.
class MwiSubscription : public SubscriptionUsageBase<IMwiSubscription> {
 public:
  MwiSubscription(const boost::shared_ptr<ISubscription>& subscription,
                  const boost::shared_ptr<INotificationCentre>& centre);
  ~MwiSubscription() override;

  // Before the first summary: no messages waiting, no class.
  bool HasMessagesWaiting() const override;
  bool GetVoiceMessages(MessageSummary& out) const override;
  bool GetFaxMessages(MessageSummary& out) const override;
  bool GetMissedCallsMessages(MessageSummary& out) const override;
  bool GetCallRecordingMessages(MessageSummary& out) const override;

 protected:
  void OnUpdated(const resip::Contents* body) override;

 private:
  std::unique_ptr<MwiContents> summary_;
};

}  // namespace mdl
