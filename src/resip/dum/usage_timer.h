#pragma once

#include <chrono>
#include <functional>

namespace resip {
namespace dum {

// A one-shot timer on the default GLib main context (the thread that runs
// the dialog usage manager), for the usages' own deadlines: retries after
// N seconds, subscription expiry, a NOTIFY that does not come. Starting it
// again replaces the pending run; destroying it cancels it, so a usage that
// owns one is never called after it is gone.
class UsageTimer {
 public:
  UsageTimer() = default;
  ~UsageTimer();
  UsageTimer(const UsageTimer&) = delete;
  UsageTimer& operator=(const UsageTimer&) = delete;

  void start(std::chrono::milliseconds delay, std::function<void()> action);
  void cancel();
  bool pending() const { return source_ != 0; }

 private:
  static int Fire(void* data);

  unsigned source_ = 0;
  std::function<void()> action_;
};

// Carries out a handler's answer to onRequestRetry: 0 sends again now, N > 0
// after N seconds on `timer`. False for any other answer (give up).
bool RetryAsAsked(int retry, UsageTimer& timer, const std::function<void()>& send);

}  // namespace dum
}  // namespace resip
