#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace resip {

// A thread with a cooperative stop: the body (`thread`) polls `isShutdown`
// and returns when it is set. The object owns its thread; destroying a
// running ThreadIf asks it to stop and joins it, so no thread ever outlives
// the object whose members it uses. A subclass whose body touches its own
// members must still call `shutdown` and `join` in its destructor, because
// those members are gone by the time this base destructor runs.
class ThreadIf {
 public:
  ThreadIf() = default;
  virtual ~ThreadIf();
  ThreadIf(const ThreadIf&) = delete;
  ThreadIf& operator=(const ThreadIf&) = delete;

  // Starts the thread; a second call while it runs does nothing.
  virtual void run();
  // Waits for the body to return; does nothing when no thread runs or when
  // called from the thread itself.
  void join();
  void detach();

  // Asks the body to stop and wakes a `waitForShutdown`.
  virtual void shutdown();
  // Waits up to `ms` for a shutdown request; true when one was made.
  bool waitForShutdown(int ms) const;
  bool isShutdown() const;

  // The thread's body.
  virtual void thread() = 0;

 protected:
  bool isRunningOnThisThread() const;

 private:
  std::thread thread_;
  mutable std::mutex shutdownMutex_;
  mutable std::condition_variable shutdownCondition_;
  bool shutdown_ = false;
};

}  // namespace resip
