#pragma once

#include "brisolutils/timer_source.h"

namespace pellwick {

// Timers on the mail client's own loop (the default GLib context of its
// GUI thread). The module cannot use the program's timer library: it lives
// inside another program.
class GlibTimeoutSource : public mdl::ITimerSource {
 public:
  std::unique_ptr<mdl::IOneShotTimer> StartOneShot(unsigned delayMs, const boost::function<void()>& function) override;
  std::uint64_t ElapsedMs() const override;
};

}  // namespace pellwick
