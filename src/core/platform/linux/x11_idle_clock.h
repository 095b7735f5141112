#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/idle_detector_impl.h"

// The user's idle time as the X server counts it (the MIT-SCREEN-SAVER
// extension), on a connection of its own. The tick counter is the monotonic
// clock in milliseconds, cut to 32 bits.
//
// Without a display, or without the extension, no last input time is ever
// known, so a detector on this clock never reports idle; why is logged once,
// when the clock is made.
class X11IdleClock : public IIdleClock {
 public:
  // An empty name means the display that $DISPLAY names.
  explicit X11IdleClock(const std::string& displayName = std::string());
  ~X11IdleClock() override;

  bool LastInputTime(std::uint32_t& tickMs) override;
  std::uint32_t TickCount() override;

  bool IsAvailable() const { return impl_ != nullptr; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
