/*
 * Drives a session change that is tried at once on construction and again later if the session
 * refuses it. A refusal is a DialogUsage exception; it arms a one-shot timer, whose callback makes
 * the next attempt or, after the last one, runs the failure action. The fixture counts attempts
 * and failures and moves the clock by hand, so 51 seconds of waiting take no real time. Other
 * tests replace the exception, the timer source or the object's lifetime to reach the remaining
 * ways out.
 */
#include "engine/session/safe_session_modification.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/async_exec.h"
#include "brisolutils/exceptions.h"
#include "brisolutils/test/log_capture.h"
#include "resip/dum/dialog_usage.h"
#include "support/manual_timer_source.h"

namespace {

// The retries run on a clock the test moves; `delays` are the waits between
// the attempts it saw.
class SafeSessionModificationTest : public ::testing::Test {
 protected:
  // Jumps from one due timer to the next and notes the wait before firing it, because firing may
  // arm the following one. It ends when nothing is pending, so it suits changes that succeed or
  // give up at some point.
  void runClock() {
    while (auto next = timers.NextDueIn()) {
      delays.push_back(static_cast<int>(*next));
      timers.Advance(*next);
    }
  }
  // This is the exception type that counts as a refusal and leads to a retry; other types end the
  // change.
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
        // Attempts 1 to 3 are refused and the fourth is accepted, which gives three waits, each
        // twice the one before.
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
  // The eight waits run from 200 to 25600 ms and add up to 200 * 255 = 51000 ms. One millisecond
  // less must leave the last attempt still to come.
  timers.Advance(51000 - 1);
  EXPECT_EQ(failures, 0);  // 51 s after the first attempt, not before
  timers.Advance(1);
  EXPECT_EQ(failures, 1);
  delays.clear();
  // With the recorded waits cleared, running the clock again would show a timer armed after giving
  // up. The nine attempts are the first one and eight retries.
  runClock();
  EXPECT_EQ(attempts, 9);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(delays.empty());
}

TEST_F(SafeSessionModificationTest, OtherErrorsOfTheFirstAttemptReachTheCreator) {
  // During construction the caller is still there to catch an error, so it is passed on, the
  // failure action is not used and no timer stays behind.
  EXPECT_THROW(mdl::SafeSessionModification([] { throw std::runtime_error("gone"); }, [] {}, timers),
               std::runtime_error);
  EXPECT_THROW(mdl::SafeSessionModification(mdl::SafeSessionModification::Function(), [] {}, timers),
               boost::bad_function_call);
  EXPECT_EQ(timers.Pending(), 0u);
}

TEST_F(SafeSessionModificationTest, AnyOtherErrorOfARetryRunsTheFailureAction) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* logged;  // part of the diagnostic information
  };
  const Case cases[] = {
      {"std::exception", [] { throw std::runtime_error("session gone"); }, "session gone"},
      // Only a boost::exception, as the timers' own error is.
      {"boost::exception only", [] { MDL_THROW(mdl::AsyncExecException() << mdl::err_msg("timer lost")); },
       "timer lost"},
      {"neither", [] { throw 42; }, "Exception caught: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    attempts = failures = 0;
    delays.clear();
    testsupport::LogCapture capture;
    mdl::SafeSessionModification change(
        [&] {
          // The first attempt has to be refused, since only then does the second one run from the
          // timer, where no caller could catch what it throws.
          if (++attempts == 1) refuse();
          c.fail();
        },
        [this] { ++failures; }, timers);
    runClock();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(failures, 1);
    // A single wait shows that an error other than a refusal is not retried.
    EXPECT_EQ(delays, std::vector<int>{200});
    const auto lines = capture.Lines();
    ASSERT_FALSE(lines.empty());
    // The thrown int has no text to log, so its row asks for no more than the common prefix.
    EXPECT_THAT(lines.back(), testing::HasSubstr("SafeSessionModification::OnTimer, Exception caught: "));
    EXPECT_THAT(lines.back(), testing::HasSubstr(c.logged));
  }
}

// Timers that refuse to arm after the first: the retry cannot be scheduled.
class FailingTimerSource : public mdl::ITimerSource {
 public:
  explicit FailingTimerSource(mdl::ITimerSource& timers) : timers_(timers) {}
  std::unique_ptr<mdl::IOneShotTimer> StartOneShot(unsigned delayMs, const boost::function<void()>& function) override {
    if (++started_ > 1) throw std::bad_alloc();
    return timers_.StartOneShot(delayMs, function);
  }
  std::uint64_t ElapsedMs() const override { return timers_.ElapsedMs(); }

 private:
  mdl::ITimerSource& timers_;
  int started_ = 0;
};

TEST_F(SafeSessionModificationTest, ARetryThatCannotBeScheduledRunsTheFailureAction) {
  FailingTimerSource failing(timers);
  // Construction arms the one timer allowed. The retry is refused again, and arming the next timer
  // throws inside the callback, which must end in the failure action and not let the error out.
  mdl::SafeSessionModification change([this] { ++attempts, refuse(); }, [this] { ++failures; }, failing);
  runClock();
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(failures, 1);
}

// The message of a formatted line sits between "||" marks.
testing::Matcher<std::string> Says(const std::string& message) { return testing::HasSubstr("||" + message + "||"); }

// Keeps the lines of the session channel, so what other channels log does not upset the line
// counts.
std::vector<std::string> SessionLines(const testsupport::LogCapture& capture) {
  std::vector<std::string> lines;
  for (const auto& line : capture.Lines())
    if (line.find("|session|") != std::string::npos) lines.push_back(line);
  return lines;
}

TEST_F(SafeSessionModificationTest, LogsTheRefusalEachRetryAndTheGivingUp) {
  {
    testsupport::LogCapture capture;
    mdl::SafeSessionModification change([this] { ++attempts; }, [this] { ++failures; }, timers);
    EXPECT_TRUE(SessionLines(capture).empty());
  }

  testsupport::LogCapture capture;
  std::size_t linesAtFailure = 0;
  mdl::SafeSessionModification change([this] { ++attempts, refuse(); },
                                      [&] {
                                        ++failures;
                                        // The count is taken inside the failure action, because
                                        // afterwards it could not show which came first, the last
                                        // line or the action.
                                        linesAtFailure = SessionLines(capture).size();
                                      },
                                      timers);
  runClock();
  const auto lines = SessionLines(capture);
  // One line for the first refusal, eight for the scheduled retries and one for giving up. A
  // retry's own refusal adds no further line.
  ASSERT_EQ(lines.size(), 1u + 8u + 1u);
  EXPECT_THAT(lines[0], testing::HasSubstr("[0] "));
  EXPECT_THAT(lines[0], Says("SafeSessionModification::SafeSessionModification, Exception caught: offer pending. Will retry."));
  for (int i = 1; i <= 8; ++i) {
    EXPECT_THAT(lines[i], testing::HasSubstr("[4] "));
    // The shift gives the wait: 100 << 1 is 200 for the first retry and 100 << 8 is 25600 for the
    // eighth.
    EXPECT_THAT(lines[i], Says("SafeSessionModification::ScheduleRetry, Retry after " + std::to_string(100 << i)));
  }
  EXPECT_THAT(lines[9], testing::HasSubstr("[1] "));
  EXPECT_THAT(lines[9], Says("SafeSessionModification::OnTimer, Giving up."));
  EXPECT_EQ(linesAtFailure, lines.size());  // the warning comes before the failure action
  EXPECT_EQ(failures, 1);
}

TEST_F(SafeSessionModificationTest, DestroyingItCancelsThePendingRetry) {
  {
    mdl::SafeSessionModification change([this] { ++attempts, refuse(); }, [this] { ++failures; }, timers);
    // The pending timer would call into the object, so it has to go with it. Leaving the scope
    // removes it without a further attempt and without the failure action.
    EXPECT_EQ(timers.Pending(), 1u);
  }
  EXPECT_EQ(timers.Pending(), 0u);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(failures, 0);
}

}  // namespace
