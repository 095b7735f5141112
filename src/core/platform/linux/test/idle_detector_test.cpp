#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/idle_detector_impl.h"
#include "support/glib_loop.h"

namespace {

using std::chrono::milliseconds;
using testing::ElementsAre;
using testing::ElementsAreArray;

// What the fake clock answers; the test changes it between polls.
struct ClockState {
  bool available = true;
  std::uint32_t lastInput = 0;
  std::uint32_t now = 0;
  int polls = 0;
};

class FakeIdleClock : public IIdleClock {
 public:
  explicit FakeIdleClock(std::shared_ptr<ClockState> state) : state_(std::move(state)) {}

  bool LastInputTime(std::uint32_t& tickMs) override {
    ++state_->polls;
    tickMs = state_->lastInput;
    return state_->available;
  }
  std::uint32_t TickCount() override { return state_->now; }

 private:
  std::shared_ptr<ClockState> state_;
};

class IdleDetectorTest : public testing::Test {
 protected:
  void Start(int pollIntervalMs, int thresholdMs) {
    detector_ = std::make_unique<IdleDetectorImpl>(pollIntervalMs, thresholdMs,
                                                   std::make_unique<FakeIdleClock>(clock_));
    connection_ = detector_->ConnectOnIdleStateChanged([this](bool idle) { changes_.push_back(idle); });
  }

  // Returns once a poll has read the clock as it is now.
  void WaitForPolls(int count = 1) {
    const int target = clock_->polls + count;
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return clock_->polls >= target; }));
  }

  std::shared_ptr<ClockState> clock_ = std::make_shared<ClockState>();
  std::unique_ptr<IdleDetectorImpl> detector_;
  IdleDetector::IdleStateSignal::Connection connection_;
  std::vector<bool> changes_;
};

TEST_F(IdleDetectorTest, FirstPollComparesInputFreeTimeWithTheThreshold) {
  struct Case {
    int thresholdMs;
    std::uint32_t lastInput;
    std::uint32_t now;
    bool idle;
  };
  const Case cases[] = {
      {0, 5000, 5000, true},     // nothing is below a threshold of 0
      {-300, 5000, 5000, true},  // a negative threshold is 0
      {1000, 5000, 5999, false},
      {1000, 5000, 6000, true},      // reaching the threshold is enough
      {1000, 0, 0xFFFFFFFFu, true},  // the full 32-bit range
      {0x7FFFFFFF, 0, 0x7FFFFFFE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "threshold " << c.thresholdMs << ", input " << c.lastInput << ", now "
                                    << c.now);
    *clock_ = ClockState{true, c.lastInput, c.now, 0};
    changes_.clear();
    Start(0, c.thresholdMs);
    EXPECT_FALSE(detector_->IsIdle()) << "active until the first poll";
    WaitForPolls(3);
    EXPECT_EQ(detector_->IsIdle(), c.idle);
    // A lasting state is announced once; the initial active state never is.
    EXPECT_THAT(changes_, c.idle ? std::vector<bool>{true} : std::vector<bool>{});
  }
}

TEST_F(IdleDetectorTest, AnnouncesEachChangeOnceAndSkipsPollsItCannotJudge) {
  struct Step {
    const char* what;
    bool available;
    std::uint32_t lastInput;
    std::uint32_t now;
    bool idle;
  };
  const Step steps[] = {
      {"recent input", true, 10'000, 10'500, false},
      {"no reading keeps the state", false, 0, 90'000, false},
      {"threshold passed", true, 10'000, 12'000, true},
      {"still idle", true, 10'000, 30'000, true},
      {"no reading keeps idle", false, 30'000, 30'001, true},
      {"counter wrapped since the input", true, 0xFFFFFF00u, 0x10u, true},
      {"input after the wrap", true, 0x10u, 0x20u, false},
      {"wrapped while active", true, 0xFFFFF000u, 0x4000u, false},
      {"idle again", true, 0x20u, 0x5000u, true},
  };
  Start(50, 1000);
  std::vector<bool> expected;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    clock_->available = step.available;
    clock_->lastInput = step.lastInput;
    clock_->now = step.now;
    if (expected.empty() ? step.idle : expected.back() != step.idle) expected.push_back(step.idle);
    WaitForPolls(2);
    EXPECT_EQ(detector_->IsIdle(), step.idle);
    EXPECT_THAT(changes_, ElementsAreArray(expected));
  }
}

TEST_F(IdleDetectorTest, PollsNoFasterThanEveryFiftyMilliseconds) {
  for (const int interval : {-20, 0, 1, 49, 120}) {
    SCOPED_TRACE(interval);
    clock_->polls = 0;
    const auto start = std::chrono::steady_clock::now();
    Start(interval, 1000);
    WaitForPolls();
    const auto firstPoll = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(firstPoll, milliseconds(std::max(interval, 50) - 1));
  }
}

TEST_F(IdleDetectorTest, NoPollAfterDestruction) {
  clock_->now = 5000;
  Start(0, 0);
  WaitForPolls();
  detector_.reset();
  const int polls = clock_->polls;
  testsupport::RunLoopFor(milliseconds(160));
  EXPECT_EQ(clock_->polls, polls);
}

TEST_F(IdleDetectorTest, ASlotMayDestroyTheDetector) {
  clock_->now = 5000;
  Start(0, 0);
  connection_ = detector_->ConnectOnIdleStateChanged([this](bool idle) {
    changes_.push_back(idle);
    detector_.reset();
  });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return detector_ == nullptr; }));
  const int polls = clock_->polls;
  testsupport::RunLoopFor(milliseconds(120));
  EXPECT_THAT(changes_, ElementsAre(true));
  EXPECT_EQ(clock_->polls, polls);
}

}  // namespace
