/*
 * Tests how ThreadIf starts, stops and joins, using a subclass whose body counts its passes until
 * shutdown is requested. The tests take that subclass through different orders of run, shutdown,
 * join and destruction.
 */
#include "resip/thread_if.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class CountingThread : public resip::ThreadIf {
 public:
  ~CountingThread() override {
    shutdown();
    join();
  }
  void thread() override {
    while (!isShutdown()) {
      ++passes;
      waitForShutdown(1);
    }
    finished = true;
  }
  std::atomic<int> passes{0};
  std::atomic<bool> finished{false};
};

TEST(ThreadIfTest, TheBodyRunsUntilShutdownAndJoinWaitsForIt) {
  CountingThread t;
  t.run();
  while (t.passes == 0) std::this_thread::yield();
  EXPECT_FALSE(t.isShutdown());
  t.shutdown();
  t.join();
  // The body sets finished as its last act, so seeing it here proves that join waited.
  EXPECT_TRUE(t.finished);
  EXPECT_TRUE(t.isShutdown());
}

TEST(ThreadIfTest, WaitForShutdownTimesOutWithoutARequestAndReturnsAtOnceAfterOne) {
  CountingThread t;
  EXPECT_FALSE(t.waitForShutdown(5));
  t.shutdown();
  // The request is already recorded, so the long limit is not waited out.
  EXPECT_TRUE(t.waitForShutdown(60000));
}

TEST(ThreadIfTest, DestroyingARunningThreadStopsIt) {
  auto t = std::make_unique<CountingThread>();
  t->run();
  t.reset();  // must not hang or terminate
  SUCCEED();
}

TEST(ThreadIfTest, JoinWithoutRunIsHarmless) {
  CountingThread t;
  t.join();
  t.shutdown();
  t.join();
  SUCCEED();
}

}  // namespace
