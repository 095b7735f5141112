/*
 * Moves a ManualTimerSource forward by hand and checks which callbacks ran, and in what order,
 * from what they recorded.
 */
#include "support/manual_timer_source.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ManualTimerSourceTest, FiresWhatFallsDueInOrderAndNothingCancelled) {
  // Declared before the timer handles, so it is destroyed after them.
  testsupport::ManualTimerSource timers;
  std::vector<std::string> fired;
  std::unique_ptr<mdl::IOneShotTimer> chained;
  const auto late = timers.StartOneShot(300, [&] { fired.push_back("late"); });
  const auto early = timers.StartOneShot(100, [&] {
    fired.push_back("early");
    chained = timers.StartOneShot(50, [&] { fired.push_back("chained"); });
  });
  auto cancelled = timers.StartOneShot(200, [&] { fired.push_back("cancelled"); });
  cancelled.reset();
  EXPECT_EQ(100u, timers.NextDueIn());
  // A later timer is found behind a sooner one; a cancelled one is gone.
  EXPECT_TRUE(timers.DueIn(300));
  EXPECT_FALSE(timers.DueIn(200));
  EXPECT_FALSE(timers.DueIn(301));

  timers.Advance(99);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(timers.DueIn(1));
  EXPECT_TRUE(timers.DueIn(201));
  // 99 + 201 reaches 300. The early timer runs at 100 and starts the chained one for 150, which
  // falls due within this same call and so comes before the late one.
  timers.Advance(201);
  EXPECT_EQ((std::vector<std::string>{"early", "chained", "late"}), fired);
  EXPECT_EQ(0u, timers.Pending());
  EXPECT_FALSE(timers.NextDueIn());
}

TEST(ManualTimerSourceTest, ATimerMayDestroyItselfWhileItRuns) {
  testsupport::ManualTimerSource timers;
  std::unique_ptr<mdl::IOneShotTimer> timer;
  int runs = 0;
  timer = timers.StartOneShot(10, [&] {
    ++runs;
    // Destroys the timer whose callback is still running, so the source must cope with its going
    // away in mid-call.
    timer.reset();
  });
  timers.Advance(10);
  EXPECT_EQ(1, runs);
  EXPECT_FALSE(timer);
}

}  // namespace
