#pragma once

#include <climits>
#include <cstdint>
#include <memory>

#include <boost/function.hpp>

namespace mdl {

// A timer that runs its function once; destroying it first cancels it. The
// function may destroy the timer that runs it.
class IOneShotTimer {
 public:
  virtual ~IOneShotTimer() = default;
};

// Where a component that waits gets its timers, so that tests can run the
// clock by hand instead of waiting.
class ITimerSource {
 public:
  virtual ~ITimerSource() = default;

  // Runs the function once, `delayMs` from now, on the calling thread.
  virtual std::unique_ptr<IOneShotTimer> StartOneShot(unsigned delayMs, const boost::function<void()>& function) = 0;
  // Milliseconds since an arbitrary start on the clock the timers run by:
  // what a span (a call's length) is measured with, as the wall clock jumps
  // when it is set and local time an hour at each summer-time change.
  virtual std::uint64_t ElapsedMs() const = 0;
};

// A span on a timer source's clock (a call's length): unmoved when the wall
// clock is set or local time changes, and moved by a test's hand-run clock.
class Stopwatch {
 public:
  explicit Stopwatch(const ITimerSource& timers) : timers_(timers) {}
  // From now, or from `agoMs` before now (a call that began elsewhere).
  void Start(std::int64_t agoMs = 0) { startMs_ = Now() - agoMs; }
  void Reset() { startMs_ = kStopped; }
  bool Running() const { return startMs_ != kStopped; }
  // 0 when not started.
  std::int64_t ElapsedMs() const { return Running() ? Now() - startMs_ : 0; }

 private:
  static constexpr std::int64_t kStopped = INT64_MIN;
  std::int64_t Now() const { return static_cast<std::int64_t>(timers_.ElapsedMs()); }

  const ITimerSource& timers_;
  std::int64_t startMs_ = kStopped;
};

// The program's timers: mdl::AsyncExec on the calling thread's GLib loop
// (the GUI thread's). Lives until exit.
ITimerSource& GlibTimerSource();

}  // namespace mdl
