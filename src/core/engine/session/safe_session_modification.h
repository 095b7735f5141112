#pragma once

#include <memory>

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>

#include "brisolutils/timer_source.h"

namespace mdl {

// Runs a change of an established INVITE session (a re-offer for hold or
// resume) at once and, while the dialog usage refuses it because of the
// session's state, again after 200, 400, … 25600 ms. After the eighth retry
// it gives up and runs the failure action, and so it does when a retry
// fails in any other way (any exception, std or not). Keep the object until the change is done or
// given up: destroying it cancels a pending retry. GUI thread only.
class SafeSessionModification : private boost::noncopyable {
 public:
  typedef boost::function<void()> Function;

  static constexpr int kMaxRetries = 8;

  // Makes the first attempt. An exception other than the dialog usage's
  // refusal (calling an empty modification too) reaches the caller.
  // Retries run on timers of `timers`, which must outlive the object.
  SafeSessionModification(const Function& modification, const Function& failureAction,
                          ITimerSource& timers = GlibTimerSource());
  ~SafeSessionModification();

 private:
  void ScheduleRetry();
  void OnTimer();

  Function modification_;
  Function failureAction_;
  int retryCount_ = 0;
  std::unique_ptr<IOneShotTimer> retryTimer_;
  ITimerSource& timers_;
};

}  // namespace mdl
