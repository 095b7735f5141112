#include "brisolutils/timer_source.h"

#include <climits>

#include "brisolutils/async_exec.h"

namespace mdl {
namespace {

class AsyncExecTimer : public IOneShotTimer {
 public:
  AsyncExecTimer(unsigned delayMs, const boost::function<void()>& function)
      : exec_(function, delayMs > INT_MAX ? INT_MAX : static_cast<int>(delayMs), true) {}

 private:
  AsyncExec exec_;
};

class GlibTimers : public ITimerSource {
 public:
  std::unique_ptr<IOneShotTimer> StartOneShot(unsigned delayMs, const boost::function<void()>& function) override {
    return std::make_unique<AsyncExecTimer>(delayMs, function);
  }
};

}  // namespace

ITimerSource& GlibTimerSource() {
  static GlibTimers timers;
  return timers;
}

}  // namespace mdl
