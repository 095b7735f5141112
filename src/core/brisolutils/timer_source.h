#pragma once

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
};

// The program's timers: mdl::AsyncExec on the calling thread's GLib loop
// (the GUI thread's). Lives until exit.
ITimerSource& GlibTimerSource();

}  // namespace mdl
