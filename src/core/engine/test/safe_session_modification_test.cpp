#include "engine/session/safe_session_modification.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "resip/dum/dialog_usage.h"
#include "support/manual_timer_source.h"

namespace {

// The retries run on a clock the test moves; `delays` are the waits between
// the attempts it saw.
class SafeSessionModificationTest : public ::testing::Test {
 protected:
  void runClock() {
    while (auto next = timers.NextDueIn()) {
      delays.push_back(static_cast<int>(*next));
      timers.Advance(*next);
    }
  }
  [[noreturn]] static void refuse() { throw resip::DialogUsage::Exception("offer pending", __FILE__, __LINE__); }

  testsupport::ManualTimerSource timers;
  std::vector<int> delays;
  int attempts = 0;
  int failures = 0;
};

TEST_F(SafeSessionModificationTest, AChangeThatSucceedsAtOnceArmsNoTimer) {
  mdl::SafeSessionModification change([this] { ++attempts; }, [this] { ++failures; }, timers);
  EXPECT_EQ(timers.Pending(), 0u);
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(delays.empty());
  EXPECT_EQ(failures, 0);
}

TEST_F(SafeSessionModificationTest, RetriesWithGrowingDelaysUntilTheSessionAccepts) {
  mdl::SafeSessionModification change(
      [this] {
        if (++attempts < 4) refuse();
      },
      [this] { ++failures; }, timers);
  runClock();
  EXPECT_EQ(attempts, 4);
  EXPECT_EQ(delays, (std::vector<int>{200, 400, 800}));
  EXPECT_EQ(failures, 0);
}

TEST_F(SafeSessionModificationTest, GivesUpAfterEightRetriesAndRunsTheFailureActionOnce) {
  mdl::SafeSessionModification change([this] { ++attempts, refuse(); }, [this] { ++failures; }, timers);
  timers.Advance(51000 - 1);
  EXPECT_EQ(failures, 0);  // 51 s after the first attempt, not before
  timers.Advance(1);
  EXPECT_EQ(failures, 1);
  delays.clear();
  runClock();
  EXPECT_EQ(attempts, 9);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(delays.empty());
}

TEST_F(SafeSessionModificationTest, OtherErrorsOfTheFirstAttemptReachTheCreator) {
  EXPECT_THROW(mdl::SafeSessionModification([] { throw std::runtime_error("gone"); }, [] {}, timers),
               std::runtime_error);
  EXPECT_THROW(mdl::SafeSessionModification(mdl::SafeSessionModification::Function(), [] {}, timers),
               boost::bad_function_call);
  EXPECT_EQ(timers.Pending(), 0u);
}

TEST_F(SafeSessionModificationTest, AnyOtherErrorOfARetryRunsTheFailureAction) {
  mdl::SafeSessionModification change(
      [this] {
        if (++attempts == 1) refuse();
        throw std::runtime_error("session gone");
      },
      [this] { ++failures; }, timers);
  runClock();
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(delays, std::vector<int>{200});
}

TEST_F(SafeSessionModificationTest, DestroyingItCancelsThePendingRetry) {
  {
    mdl::SafeSessionModification change([this] { ++attempts, refuse(); }, [this] { ++failures; }, timers);
    EXPECT_EQ(timers.Pending(), 1u);
  }
  EXPECT_EQ(timers.Pending(), 0u);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(failures, 0);
}

}  // namespace
