#pragma once

#include "brisolutils/signal.h"

// The machine's power events as the engine sees them: it is going to sleep
// (suspend), it has woken up after such a sleep (resume), and the session is
// about to end (query end session). The engine creates one on the GUI thread
// and every user account connects to it; slots run on the GUI thread.
class IPowerMonitor {
 public:
  typedef Signal<void()> PowerSignal;

  virtual ~IPowerMonitor() = default;

  virtual void FireOnSuspend() { suspend_(); }
  virtual void FireOnResume() { resume_(); }
  virtual void FireOnQueryEndSession() { queryEndSession_(); }

  virtual PowerSignal::Connection ConnectOnSuspend(const PowerSignal::Slot& slot) {
    return suspend_.Connect(slot);
  }
  virtual PowerSignal::Connection ConnectOnResume(const PowerSignal::Slot& slot) {
    return resume_.Connect(slot);
  }
  virtual PowerSignal::Connection ConnectOnQueryEndSession(const PowerSignal::Slot& slot) {
    return queryEndSession_.Connect(slot);
  }

  virtual bool DefaultQuery() { return false; }

 private:
  PowerSignal suspend_;
  PowerSignal resume_;
  PowerSignal queryEndSession_;
};
