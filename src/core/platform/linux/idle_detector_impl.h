#pragma once

#include <cstdint>
#include <memory>

#include "brisolutils/async_exec.h"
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

class IdleDetectorImpl : public IdleDetector {
 public:
  static constexpr int kMinPollIntervalMs = 50;

  IdleDetectorImpl(int pollIntervalMs, int idleThresholdMs, std::unique_ptr<IIdleClock> clock);
  ~IdleDetectorImpl() override;

  bool IsIdle() override { return isIdle_; }

 private:
  void Poll();

  // Declared before the timer: the timer goes first, so no poll sees a clock
  // that is gone.
  std::unique_ptr<IIdleClock> clock_;
  bool isIdle_ = false;
  std::uint32_t idleThresholdMs_;
  std::unique_ptr<mdl::AsyncExec> pollTimer_;
};
