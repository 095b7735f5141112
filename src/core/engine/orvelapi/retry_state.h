#pragma once

#include <memory>

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>

#include "brisolutils/timer_source.h"

namespace mdl {
namespace orvelapi {

// The back-off of a request the server refused: each retry waits twice as
// long as the one before (10 s, 20 s, ...), and attempts run out at the limit.
// With the limit of 3 a first refusal is retried once, 10 s later.
class RetryState : private boost::noncopyable {
 public:
  // The action runs at each retry with the number of attempts left.
  RetryState(ITimerSource& timers, const boost::function<void(int)>& action, int limit = 3);

  // True when a retry is waiting now (a new one or one already pending);
  // false when the attempts have run out.
  bool Schedule();
  // Starts counting afresh and drops a pending retry.
  void Reset();

 private:
  void Fire();

  ITimerSource& timers_;
  const boost::function<void(int)> action_;
  const int limit_;
  int attempts_ = 0;
  std::unique_ptr<IOneShotTimer> timer_;
};

}  // namespace orvelapi
}  // namespace mdl
