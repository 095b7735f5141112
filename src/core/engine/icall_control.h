#pragma once

#include "brisolutils/signal.h"

namespace mdl {

// What every kind of call (local, CTI, server-placed) offers the windows and
// managers that act on it. The call-control operations join as the call
// channels are built; the terminated signal is what application-wide state
// follows.
class ICallControl {
 public:
  // The channel, the reason it ended and a detail code.
  typedef Signal<void(ICallControl&, int, int)> TerminatedSignal;

  virtual ~ICallControl() = default;

  virtual TerminatedSignal::Connection ConnectOnTerminated(const TerminatedSignal::Slot& slot) = 0;
};

}  // namespace mdl
