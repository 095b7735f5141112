#include "brisolutils/async_exec.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "support/glib_loop.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::HasSubstr;

milliseconds Since(steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
}

TEST(AsyncExecTest, IntervalsBelowOneMillisecondBecomeTen) {
  for (const int interval : {0, -5, 1, 30}) {
    const auto start = steady_clock::now();
    milliseconds firedAfter{-1};
    mdl::AsyncExec timer([&] { firedAfter = Since(start); }, interval, true);
    EXPECT_EQ(firedAfter, milliseconds{-1}) << "never from inside the constructor";
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return firedAfter >= milliseconds{0}; })) << interval;
    EXPECT_GE(firedAfter, milliseconds{interval < 1 ? 9 : interval - 1}) << interval;
  }
}

TEST(AsyncExecTest, OneShotRunsOnceAndIsThenDisarmed) {
  int runs = 0;
  mdl::AsyncExec timer([&] { ++runs; }, 5, true);
  EXPECT_TRUE(timer.IsArmed());
  testsupport::RunLoopFor(milliseconds{60});
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(timer.IsArmed());
}

TEST(AsyncExecTest, DestroyingBeforeTheIntervalCancels) {
  int runs = 0;
  auto timer = std::make_unique<mdl::AsyncExec>([&] { ++runs; }, 20, true);
  testsupport::RunLoopFor(milliseconds{5});
  timer.reset();
  testsupport::RunLoopFor(milliseconds{50});
  EXPECT_EQ(runs, 0);
}

TEST(AsyncExecTest, RepeatingTimerKeepsFiringAfterItsFunctionThrows) {
  testsupport::LogCapture capture;
  int runs = 0;
  auto timer = std::make_unique<mdl::AsyncExec>(
      [&] {
        ++runs;
        throw std::runtime_error("tick failed");
      },
      5, false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return runs >= 3; }));
  timer.reset();
  const int runsWhenDestroyed = runs;
  testsupport::RunLoopFor(milliseconds{30});
  EXPECT_EQ(runs, runsWhenDestroyed);

  const std::vector<std::string> lines = capture.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_THAT(lines[0], HasSubstr("[0] |engine|"));
  EXPECT_THAT(lines[0], HasSubstr("|A CATCH_ALL exception occurred: "));
  EXPECT_THAT(lines[0], HasSubstr("tick failed"));
}

TEST(AsyncExecTest, FailuresOfAnyKindAreLoggedNotPropagated) {
  struct Case {
    mdl::AsyncExec::Function function;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {[] { throw 42; }, "A CATCH_ALL exception occurred: No diagnostic information available."},
      {mdl::AsyncExec::Function(), "call to empty boost::function"},
  };
  for (const Case& c : cases) {
    testsupport::LogCapture capture;
    bool after = false;
    mdl::AsyncExec failing(c.function, 1, true);
    mdl::AsyncExec later([&] { after = true; }, 20, true);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return after; }));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_THAT(capture.Lines()[0], HasSubstr(c.logged));
  }
}

TEST(AsyncExecTest, FunctionMayDestroyItsOwnTimer) {
  for (const bool oneShot : {true, false}) {
    int runs = 0;
    bool keptWhileRunning = false;
    std::unique_ptr<mdl::AsyncExec> timer;
    // What the function holds lives until it returns, also once its timer is
    // gone: a search's give-up read its query after stopping its own timer.
    auto held = std::make_shared<std::wstring>(L"carol");
    const std::weak_ptr<std::wstring> watch = held;
    timer = std::make_unique<mdl::AsyncExec>(
        [&, held = std::move(held)] {
          ++runs;
          timer.reset();
          keptWhileRunning = !watch.expired() && *held == L"carol";
        },
        5, oneShot);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return timer == nullptr; }));
    testsupport::RunLoopFor(milliseconds{30});
    EXPECT_EQ(runs, 1) << "oneShot=" << oneShot;
    EXPECT_TRUE(keptWhileRunning) << "oneShot=" << oneShot;
  }
}

TEST(AsyncExecTest, OneShotFunctionMayArmTheNextTimer) {
  std::vector<int> order;
  std::unique_ptr<mdl::AsyncExec> next;
  mdl::AsyncExec first(
      [&] {
        order.push_back(1);
        next = std::make_unique<mdl::AsyncExec>([&] { order.push_back(2); }, 5, true);
      },
      5, true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return order.size() == 2; }));
  testsupport::RunLoopFor(milliseconds{20});
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(AsyncExecTest, BoundArgumentReachesTheFunction) {
  std::wstring received;
  mdl::AsyncExec1<std::wstring> timer([&](std::wstring reason) { received = reason; }, L"signed out", 0, true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received, L"signed out");
}

}  // namespace
