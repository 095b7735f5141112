#pragma once

#include <functional>
#include <memory>

#include "brisolutils/timer_source.h"
#include "engine/subscription/retry_back_off.h"

namespace mdl {

// When an owner that wants its subscription for good (a contact list, the
// busy lamps, the user's calls on all devices) subscribes again after it
// ended, whatever the code: silence, a dialog the server lost, a refusal, a
// busy server. One SUBSCRIBE a step, 30 s and doubling up to 10 min; once
// the server has answered and the subscription stayed up as long as the
// longest step, the steps start over. Restarting more than the one
// subscription for it (the account's services) signed the user out and in
// at every end, and a server that never notified did so in a loop. GUI
// thread; the timers are the owner's.
class EndedSubscriptionRetry {
 public:
  static constexpr unsigned kFirstMs = 30000;
  static constexpr unsigned kLastMs = 600000;
  static constexpr unsigned kStableMs = kLastMs;

  explicit EndedSubscriptionRetry(ITimerSource& timers) : timers_(timers), steps_(kFirstMs, kLastMs) {}

  // The subscription ended: `again` runs after the next step, which is
  // returned. A retry already waiting is replaced.
  unsigned Ended(std::function<void()> again);
  // The server answered (a NOTIFY): the steps start over once the
  // subscription has stayed up for kStableMs.
  void Answered();
  // No retry and no watch; the steps go on (the retry's own restart).
  void Cancel();
  // Cancel, and the steps start over (a stop of the account's services).
  void Reset();
  bool IsWaiting() const { return retry_ != nullptr; }

 private:
  ITimerSource& timers_;
  RetryBackOff steps_;
  std::unique_ptr<IOneShotTimer> retry_;
  std::unique_ptr<IOneShotTimer> stable_;
};

}  // namespace mdl
