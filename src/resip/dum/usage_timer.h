#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace resip {
namespace dum {

// Where the usages' timers run when not on GLib: a clock the manager was
// given (DialogUsageManager::setTimerQueue), which tests move by hand so
// that a deadline of 32 s or 180 s takes no time at all.
class TimerQueue {
 public:
  // One run to come; destroying it cancels the run.
  class Pending {
   public:
    virtual ~Pending() = default;
  };
  virtual ~TimerQueue() = default;
  // Runs `action` once, `delay` from now, on the calling thread. The action
  // may destroy the Pending that runs it.
  virtual std::unique_ptr<Pending> start(std::chrono::milliseconds delay, std::function<void()> action) = 0;
};

// A one-shot timer for the usages' own deadlines (retries after N seconds,
// subscription expiry, a NOTIFY that does not come), on the manager's timer
// queue, or on the default GLib main context (the thread that runs the
// dialog usage manager) when it has none. Starting it again replaces the
// pending run; destroying it cancels it, so a usage that owns one is never
// called after it is gone.
class UsageTimer {
 public:
  explicit UsageTimer(TimerQueue* queue = nullptr) : queue_(queue) {}
  ~UsageTimer();
  UsageTimer(const UsageTimer&) = delete;
  UsageTimer& operator=(const UsageTimer&) = delete;

  void start(std::chrono::milliseconds delay, std::function<void()> action);
  void cancel();
  bool pending() const { return source_ != 0 || queued_ != nullptr; }

 private:
  static int Fire(void* data);
  void run();

  TimerQueue* const queue_;
  unsigned source_ = 0;
  std::unique_ptr<TimerQueue::Pending> queued_;
  std::function<void()> action_;
};

// Carries out a handler's answer to onRequestRetry: 0 sends again now, N > 0
// after N seconds on `timer`. False for any other answer (give up).
bool RetryAsAsked(int retry, UsageTimer& timer, const std::function<void()>& send);

}  // namespace dum
}  // namespace resip
