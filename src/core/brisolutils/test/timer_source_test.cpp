/*
 * Starts two one-shot timers, resets the handle of one before the loop runs, and checks that only
 * the other fires, once.
 */
#include "brisolutils/timer_source.h"

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "support/glib_loop.h"

namespace {

TEST(GlibTimerSourceTest, RunsOnceOnTheLoopUnlessDestroyedFirst) {
  int fired = 0;
  int cancelledFired = 0;
  const auto timer = mdl::GlibTimerSource().StartOneShot(20, [&fired] { ++fired; });
  auto cancelled = mdl::GlibTimerSource().StartOneShot(20, [&cancelledFired] { ++cancelledFired; });
  cancelled.reset();
  EXPECT_EQ(0, fired);
  EXPECT_TRUE(testsupport::RunLoopUntil([&fired] { return fired == 1; }));
  // Three further periods give a repeat or the cancelled timer time to show up.
  testsupport::RunLoopFor(std::chrono::milliseconds(60));
  EXPECT_EQ(1, fired);
  EXPECT_EQ(0, cancelledFired);
}

}  // namespace
