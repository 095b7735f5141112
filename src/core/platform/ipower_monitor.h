#pragma once

#include <memory>

#include "brisolutils/signal.h"

// The machine's power events as the engine sees them: it is going to sleep
// (suspend), it has woken up after such a sleep (resume), and the session is
// about to end (query end session). The engine creates one on the GUI thread
// and every user account connects to it; slots run on the GUI thread.
class IPowerMonitor {
 public:
  typedef Signal<void()> PowerSignal;
  // Held by whoever must finish something before the machine goes on.
  typedef std::shared_ptr<void> ReadyDelay;

  // How long the system waits at most for the delays taken on one event.
  static constexpr unsigned kReadyTimeoutMs = 3000;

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

  // Called inside a slot of suspend or of query end session by a subscriber
  // that finishes later (an account that signs out asynchronously): the
  // system does not go on to sleep or shut down until every delay taken on
  // the event has been dropped, or kReadyTimeoutMs have passed. Drop it on the
  // GUI thread. Outside those slots, and where the system does not wait, it is
  // empty and delays nothing.
  virtual ReadyDelay DelayUntilReady() { return nullptr; }

 private:
  PowerSignal suspend_;
  PowerSignal resume_;
  PowerSignal queryEndSession_;
};
