/*
 * Runs a virtual body on an owned std::thread and lets other threads ask it to stop. The stop flag
 * is guarded by a mutex and paired with a condition variable, so a waiting body wakes as soon as a
 * request arrives.
 */
#include "resip/thread_if.h"

namespace resip {

ThreadIf::~ThreadIf() {
  shutdown();
  join();
}

void ThreadIf::run() {
  if (thread_.joinable()) return;
  {
    // Clears an earlier request before the thread starts, so that an object can run again after a
    // join.
    std::lock_guard<std::mutex> lock(shutdownMutex_);
    shutdown_ = false;
  }
  thread_ = std::thread([this] { thread(); });
}

void ThreadIf::join() {
  if (!thread_.joinable() || isRunningOnThisThread()) return;
  thread_.join();
}

void ThreadIf::detach() {
  if (thread_.joinable()) thread_.detach();
}

void ThreadIf::shutdown() {
  {
    std::lock_guard<std::mutex> lock(shutdownMutex_);
    shutdown_ = true;
  }
  shutdownCondition_.notify_all();
}

bool ThreadIf::waitForShutdown(int ms) const {
  std::unique_lock<std::mutex> lock(shutdownMutex_);
  // The predicate covers spurious wake-ups and a request made before the wait began.
  return shutdownCondition_.wait_for(lock, std::chrono::milliseconds(ms),
                                     [this] { return shutdown_; });
}

bool ThreadIf::isShutdown() const {
  std::lock_guard<std::mutex> lock(shutdownMutex_);
  return shutdown_;
}

bool ThreadIf::isRunningOnThisThread() const {
  return thread_.get_id() == std::this_thread::get_id();
}

}  // namespace resip
