// A suite that hangs on purpose: its main thread waits for a thread that
// waits for a lock the main thread holds, and a child process of the suite
// waits for a signal nobody sends. Registered with a short bound, it passes
// only when the suite watchdog's report names both waits (their functions
// in the stacks of both processes) and ends it; alone it would hang.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

std::mutex heldByTheMainThread;

// Out of line, with names of their own, so a stack shows them.
extern "C" __attribute__((noinline)) void WatchdogFixtureThreadWaitsForTheLock() {
  const std::lock_guard<std::mutex> never(heldByTheMainThread);
}

extern "C" __attribute__((noinline)) void WatchdogFixtureChildWaitsForASignal() {
  for (;;) pause();
}

TEST(HangOnPurpose, ThreadAndChildWaitForEver) {
  const std::lock_guard<std::mutex> held(heldByTheMainThread);
  if (fork() == 0) {
    WatchdogFixtureChildWaitsForASignal();
  }
  std::thread waiter(WatchdogFixtureThreadWaitsForTheLock);
  waiter.join();
}
