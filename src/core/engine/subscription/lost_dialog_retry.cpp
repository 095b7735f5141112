/*
 * Arms one retry at a time: a new timer takes the place of the one held in retry_.
 */
#include "engine/subscription/lost_dialog_retry.h"

#include "engine/subscription/subscription_usage_base.h"

namespace mdl {

unsigned LostDialogRetry::After(long code, const boost::function<void()>& again) {
  if (!IsServiceNodeRestart(code)) return 0;
  const unsigned delay = backOff_.Next();
  retry_ = timers_.StartOneShot(delay, again);
  return delay;
}

}  // namespace mdl
