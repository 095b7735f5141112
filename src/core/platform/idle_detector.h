#pragma once

#include <memory>

#include "brisolutils/signal.h"

// Tells whether the user has left keyboard and mouse alone for at least a
// threshold, and announces every change between active and idle.
class IdleDetector {
 public:
  typedef Signal<void(bool)> IdleStateSignal;

  // Polls every pollIntervalMs (at least 50) on the calling thread, which must
  // run the default GLib main context (the GUI thread); slots run there, inside
  // the poll. A negative threshold counts as 0. Starts active.
  static std::unique_ptr<IdleDetector> Create(int pollIntervalMs, int idleThresholdMs);

  virtual ~IdleDetector() = default;

  // As last computed: false until a poll finds the user idle.
  virtual bool IsIdle() = 0;

  // The slot receives true on the change to idle, false on the change back.
  virtual IdleStateSignal::Connection ConnectOnIdleStateChanged(const IdleStateSignal::Slot& slot) {
    return idleStateChanged_.Connect(slot);
  }

 protected:
  IdleStateSignal idleStateChanged_;
};
