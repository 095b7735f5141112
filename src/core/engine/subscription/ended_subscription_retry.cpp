#include "engine/subscription/ended_subscription_retry.h"

namespace mdl {

unsigned EndedSubscriptionRetry::Ended(std::function<void()> again) {
  stable_.reset();
  const unsigned delay = steps_.Next();
  retry_ = timers_.StartOneShot(delay, [this, again = std::move(again)] {
    // Gone before the owner subscribes again: a retry is no longer waiting.
    const std::unique_ptr<IOneShotTimer> done = std::move(retry_);
    again();
  });
  return delay;
}

void EndedSubscriptionRetry::Answered() {
  if (stable_) return;
  stable_ = timers_.StartOneShot(kStableMs, [this] { steps_.Reset(); });
}

void EndedSubscriptionRetry::Cancel() {
  retry_.reset();
  stable_.reset();
}

void EndedSubscriptionRetry::Reset() {
  Cancel();
  steps_.Reset();
}

}  // namespace mdl
