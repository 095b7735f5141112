#include "engine/session/safe_session_modification.h"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "resip/dum/dialog_usage.h"
#include "support/glib_loop.h"

namespace {

// Real GLib timers that fire after 1 ms, recording the delay asked for, so
// the 51 s of back-off run in a few milliseconds.
class SafeSessionModificationTest : public ::testing::Test {
 protected:
  mdl::SafeSessionModification::TimerFactory timers() {
    return [this](const mdl::AsyncExec::Function& function, int delayMs) {
      delays.push_back(delayMs);
      return std::make_unique<mdl::AsyncExec>(function, 1, true);
    };
  }
  [[noreturn]] static void refuse() { throw resip::DialogUsage::Exception("offer pending", __FILE__, __LINE__); }

  std::vector<int> delays;
  int attempts = 0;
  int failures = 0;
};

TEST_F(SafeSessionModificationTest, AChangeThatSucceedsAtOnceArmsNoTimer) {
  mdl::SafeSessionModification change([this] { ++attempts; }, [this] { ++failures; }, timers());
  testsupport::RunLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(delays.empty());
  EXPECT_EQ(failures, 0);
}

TEST_F(SafeSessionModificationTest, RetriesWithGrowingDelaysUntilTheSessionAccepts) {
  mdl::SafeSessionModification change(
      [this] {
        if (++attempts < 4) refuse();
      },
      [this] { ++failures; }, timers());
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return attempts == 4; }));
  testsupport::RunLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(delays, (std::vector<int>{200, 400, 800}));
  EXPECT_EQ(failures, 0);
}

TEST_F(SafeSessionModificationTest, GivesUpAfterEightRetriesAndRunsTheFailureActionOnce) {
  mdl::SafeSessionModification change([this] { ++attempts, refuse(); }, [this] { ++failures; }, timers());
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return failures > 0; }));
  testsupport::RunLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(attempts, 9);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(delays, (std::vector<int>{200, 400, 800, 1600, 3200, 6400, 12800, 25600}));
}

TEST_F(SafeSessionModificationTest, OtherErrorsOfTheFirstAttemptReachTheCreator) {
  EXPECT_THROW(mdl::SafeSessionModification([] { throw std::runtime_error("gone"); }, [] {}, timers()),
               std::runtime_error);
  EXPECT_THROW(mdl::SafeSessionModification(mdl::SafeSessionModification::Function(), [] {}, timers()),
               boost::bad_function_call);
  EXPECT_TRUE(delays.empty());
}

TEST_F(SafeSessionModificationTest, AnyOtherErrorOfARetryRunsTheFailureAction) {
  mdl::SafeSessionModification change(
      [this] {
        if (++attempts == 1) refuse();
        throw std::runtime_error("session gone");
      },
      [this] { ++failures; }, timers());
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return failures > 0; }));
  testsupport::RunLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(delays.size(), 1u);
}

TEST_F(SafeSessionModificationTest, DestroyingItCancelsThePendingRetry) {
  {
    mdl::SafeSessionModification change([this] { ++attempts, refuse(); }, [this] { ++failures; }, timers());
  }
  testsupport::RunLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(failures, 0);
}

}  // namespace
