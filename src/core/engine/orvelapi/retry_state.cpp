/*
 * Counts refusals and retries together, with a one-shot timer between them.
 */
#include "engine/orvelapi/retry_state.h"

namespace mdl {
namespace orvelapi {
namespace {

const unsigned kBaseDelayMs = 5000;

}  // namespace

RetryState::RetryState(ITimerSource& timers, const boost::function<void(int)>& action, int limit)
    : timers_(timers), action_(action), limit_(limit) {}

bool RetryState::Schedule() {
  if (timer_) return true;
  ++attempts_;
  if (attempts_ >= limit_) {
    timer_.reset();
    return false;
  }
  // With the limit of 3, attempt 1 waits 2 * 5000 ms = 10 s, Fire makes it 2, and the next
  // Schedule reaches 3 and gives up.
  timer_ = timers_.StartOneShot((1u << attempts_) * kBaseDelayMs, [this] { Fire(); });
  return true;
}

void RetryState::Reset() {
  attempts_ = 0;
  timer_.reset();
}

void RetryState::Fire() {
  // Cleared first, or the next Schedule would take this timer for a pending retry and start none.
  timer_.reset();
  ++attempts_;
  action_(limit_ - attempts_);
}

}  // namespace orvelapi
}  // namespace mdl
