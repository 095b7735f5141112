/*
 * Checks that a UsageTimer does not fire early when its wait exceeds 32 bits of milliseconds, and
 * that an exception thrown by its action does not stop the glib loop.
 */
#include "resip/dum/usage_timer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;

TEST(UsageTimerTest, AWaitBeyondGlibsRangeIsCutNotWrappedIntoAShortOne) {
  // 2^32 ms and a little: wrapped into 32 bits this would be 5 ms.
  resip::dum::UsageTimer timer;
  bool fired = false;
  timer.start(std::chrono::milliseconds((1LL << 32) + 5), [&] { fired = true; });
  testsupport::RunLoopFor(50ms);
  EXPECT_FALSE(fired);
  EXPECT_TRUE(timer.pending());
}

TEST(UsageTimerTest, AnActionThatThrowsStopsAtTheTimerAndTheLoopGoesOn) {
  resip::dum::UsageTimer failing;
  resip::dum::UsageTimer next;
  bool ran = false;
  failing.start(0ms, [] { throw std::runtime_error("handler failed"); });
  // Due 5 ms after the throwing action, so that its run shows the loop survived.
  next.start(5ms, [&] { ran = true; });
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return ran; }, 2s));
  EXPECT_FALSE(failing.pending());
}

}  // namespace
