#pragma once

#include <memory>

#include <boost/function.hpp>

#include "brisolutils/timer_source.h"
#include "engine/subscription/retry_back_off.h"

namespace mdl {

// When an owner subscribes again after its subscription ended: only when
// the server lost the dialog (0, 481, 504: a restart, a lost connection, a
// NOTIFY that never came), after a delay that starts at firstMs and
// doubles up to capMs until a document comes (Succeeded). A refusal gets
// no retry. GUI thread.
class LostDialogRetry {
 public:
  LostDialogRetry(ITimerSource& timers, unsigned firstMs, unsigned capMs) : timers_(timers), backOff_(firstMs, capMs) {}

  // After an end with `code`: arms `again` when the server lost the dialog
  // and returns its delay; 0, and nothing armed, otherwise.
  unsigned After(long code, const boost::function<void()>& again);
  // A document came: the next retry waits the first delay again.
  void Succeeded() { backOff_.Reset(); }
  // Drops a pending retry (a new subscription or a stop).
  void Cancel() { retry_.reset(); }
  // Cancel, and the waits start over.
  void Reset() {
    retry_.reset();
    backOff_.Reset();
  }

 private:
  ITimerSource& timers_;
  RetryBackOff backOff_;
  std::unique_ptr<IOneShotTimer> retry_;
};

}  // namespace mdl
