#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/idle_detector_impl.h"

// The user's idle time as the X server counts it (the MIT-SCREEN-SAVER
// extension), on a connection of its own. The tick counter is the monotonic
// clock in milliseconds, cut to 32 bits. Use it on one thread (the GUI
// thread's polls).
//
// Without a display, or without the extension, no last input time is ever
// known, so a detector on this clock never turns idle; why is logged once,
// when the clock is made. A connection that breaks (the X server, Xwayland
// say, ends or crashes) leaves the process running: the idle time is unknown
// from then on, which is logged once, and a new connection is tried at the
// first reading after every retry interval until one is made.
class X11IdleClock : public IIdleClock {
 public:
  static constexpr std::chrono::milliseconds kRetryInterval{10000};

  // An empty name means the display that $DISPLAY names.
  explicit X11IdleClock(const std::string& displayName = std::string(),
                        std::chrono::milliseconds retryInterval = kRetryInterval);
  ~X11IdleClock() override;

  bool LastInputTime(std::uint32_t& tickMs) override;
  std::uint32_t TickCount() override;

  // Whether a connection to the display is open now.
  bool IsAvailable() const { return connection_ != nullptr; }

 private:
  struct Connection;
  enum class Opened { Yes, NoDisplay, NoExtension };

  Opened Open();
  void Drop();

  const std::string displayName_;
  // What XOpenDisplay uses, for the log.
  const std::string shownName_;
  const std::chrono::milliseconds retryInterval_;
  std::unique_ptr<Connection> connection_;
  // Only a display that may come (back) is tried again: not one without the extension.
  bool retry_ = false;
  std::chrono::steady_clock::time_point nextTry_;
};
