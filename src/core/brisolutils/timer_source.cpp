#include "brisolutils/timer_source.h"

#include <climits>

#include <glib.h>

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
  // GLib's timeouts run by this clock too.
  std::uint64_t ElapsedMs() const override { return static_cast<std::uint64_t>(g_get_monotonic_time() / 1000); }
};

}  // namespace

ITimerSource& GlibTimerSource() {
  static GlibTimers timers;
  return timers;
}

}  // namespace mdl
