#pragma once

#include <cstdint>
#include <memory>

#include "brisolutils/timer_source.h"
#include "platform/idle_detector.h"

// Where the detector reads the time of the user's last input from: both
// readings on one 32-bit millisecond counter that wraps like an uptime tick.
class IIdleClock {
 public:
  virtual ~IIdleClock() = default;

  // The counter's value at the last keyboard or mouse input; false when that
  // cannot be told now (no display to ask, say).
  virtual bool LastInputTime(std::uint32_t& tickMs) = 0;
  virtual std::uint32_t TickCount() = 0;
};

// Each look at the clock is a round trip to the X server, so the detector
// looks only when the answer can have changed: while the user is active, not
// before the threshold could be reached (the threshold less the input-free
// time so far, input meanwhile only pushes that further out); while idle, or
// while the clock cannot answer, every poll interval, to notice the return.
class IdleDetectorImpl : public IdleDetector {
 public:
  static constexpr int kMinPollIntervalMs = 50;

  IdleDetectorImpl(int pollIntervalMs, int idleThresholdMs, std::unique_ptr<IIdleClock> clock,
                   mdl::ITimerSource& timers);
  ~IdleDetectorImpl() override;

  bool IsIdle() override { return isIdle_; }

 private:
  void Look();
  void LookIn(std::uint32_t delayMs);

  // Declared before the timer: the timer goes first, so no look sees a clock
  // that is gone.
  std::unique_ptr<IIdleClock> clock_;
  mdl::ITimerSource& timers_;
  bool isIdle_ = false;
  std::uint32_t pollIntervalMs_;
  std::uint32_t idleThresholdMs_;
  std::unique_ptr<mdl::IOneShotTimer> nextLook_;
};
