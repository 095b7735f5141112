/*
 * Runs IdleDetectorImpl on a fake input clock and hand-driven timers, so that minutes of idling
 * pass without waiting. The detector owns the FakeIdleClock, but the answers live in a ClockState
 * shared with the fixture. Start builds a detector and records each announcement with the time it
 * came. Clock and timers are separate: LookOnce advances only the timers, so a test sets the tick
 * values first, while Run moves both together.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/idle_detector_impl.h"
#include "support/manual_timer_source.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// What the fake clock answers; the test changes it between looks.
struct ClockState {
  bool available = true;
  std::uint32_t lastInput = 0;
  std::uint32_t now = 0;
  // Counts the questions for the last input, including those that get no reading.
  int looks = 0;
};

class FakeIdleClock : public IIdleClock {
 public:
  explicit FakeIdleClock(std::shared_ptr<ClockState> state) : state_(std::move(state)) {}

  bool LastInputTime(std::uint32_t& tickMs) override {
    ++state_->looks;
    // The tick is filled in even when no reading is available, so a detector that ignored the
    // return value would judge by it and fail the test.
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
    // Called again, this replaces the previous detector, whose pending timer must go with it: a
    // later test expects exactly one pending after each case.
    detector_ = std::make_unique<IdleDetectorImpl>(pollIntervalMs, thresholdMs,
                                                   std::make_unique<FakeIdleClock>(clock_), timers_);
    connection_ = detector_->ConnectOnIdleStateChanged([this](bool idle) {
      changes_.push_back(idle);
      changedAt_.push_back(clock_->now);
    });
  }

  // Runs the clock to the next look and through it.
  void LookOnce() {
    // Exactly one look must come of it. A failed ASSERT leaves only this helper, not the test that
    // called it.
    const int looks = clock_->looks;
    const std::optional<std::uint64_t> due = timers_.NextDueIn();
    ASSERT_TRUE(due.has_value()) << "no look pending";
    timers_.Advance(*due);
    ASSERT_EQ(clock_->looks, looks + 1);
  }

  // Moves the X server's counter and the timers on together, `ms` in steps
  // of 10 ms, the user touching the keyboard whenever `typing` says so.
  template <typename Typing>
  void Run(std::uint32_t ms, Typing typing) {
    // A time that is no multiple of 10 is rounded up: 25 makes three steps, 30 ms.
    for (std::uint32_t step = 0; step < ms; step += 10) {
      // Clock and input move before the timers, so a look due in this step sees the step's own
      // values.
      clock_->now += 10;
      if (typing(clock_->now)) clock_->lastInput = clock_->now;
      timers_.Advance(10);
    }
  }

  // Declared before detector_ and so destroyed after it, as the detector's timers are pending
  // here.
  testsupport::ManualTimerSource timers_;
  std::shared_ptr<ClockState> clock_ = std::make_shared<ClockState>();
  std::unique_ptr<IdleDetectorImpl> detector_;
  IdleDetector::IdleStateSignal::Connection connection_;
  std::vector<bool> changes_;
  std::vector<std::uint32_t> changedAt_;
};

TEST_F(IdleDetectorTest, FirstLookComparesInputFreeTimeWithTheThreshold) {
  struct Case {
    int thresholdMs;
    std::uint32_t lastInput;
    std::uint32_t now;
    bool idle;
  };
  // The elapsed time must be compared as unsigned: 0xFFFFFFFF read as a signed number would be -1
  // and look active. In the third case 5999 - 5000 = 999 stays just under 1000.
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
    Start(1000, c.thresholdMs);
    EXPECT_FALSE(detector_->IsIdle()) << "active until the first look";
    EXPECT_EQ(clock_->looks, 0) << "no look from inside the constructor";
    EXPECT_TRUE(timers_.DueIn(1000)) << "the first look comes one interval later";
    LookOnce();
    EXPECT_EQ(detector_->IsIdle(), c.idle);
    // A lasting state is announced once; the initial active state never is.
    EXPECT_THAT(changes_, c.idle ? std::vector<bool>{true} : std::vector<bool>{});
  }
}

TEST_F(IdleDetectorTest, AnnouncesEachChangeOnceAndSkipsLooksItCannotJudge) {
  struct Step {
    const char* what;
    bool available;
    std::uint32_t lastInput;
    std::uint32_t now;
    bool idle;
  };
  // A counter that is behind the last input is not judged, and the state stays. Unsigned
  // subtraction would give 0x110 = 272 ms in the first wrapped step, active although idle is
  // expected, and 0x5000 = 20480 ms in the second, idle although active is expected.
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
    // An empty list stands for the initial active state, so the first entry can only be true;
    // after that an entry is added only when the state differs from the last one.
    if (expected.empty() ? step.idle : expected.back() != step.idle) expected.push_back(step.idle);
    LookOnce();
    EXPECT_EQ(detector_->IsIdle(), step.idle);
    EXPECT_THAT(changes_, ElementsAreArray(expected));
  }
}

// While the user is active nothing can change before the threshold could be
// reached; while idle (or unjudged) the return must be noticed soon.
TEST_F(IdleDetectorTest, WaitsForTheNextLookAsLongAsTheAnswerCannotChange) {
  struct Case {
    const char* what;
    int pollMs;
    bool available;
    std::uint32_t lastInput;
    std::uint32_t now;
    std::uint64_t nextLookMs;
  };
  // While active, the wait is what remains of the threshold: 60'000 ms after the input, 300'000 -
  // 60'000 = 240'000. At 299'990 ms only 10 remain, which is raised to the minimum of 50.
  const Case cases[] = {
      {"input just now", 1000, true, 5000, 5000, 300'000},
      {"input a minute ago", 1000, true, 5000, 65'000, 240'000},
      {"a moment before the threshold", 1000, true, 5000, 304'990, 50},
      {"idle", 1000, true, 5000, 305'000, 1000},
      {"idle, a faster poll", 200, true, 5000, 400'000, 200},
      {"no reading", 1000, false, 5000, 5000, 1000},
      {"counter wrapped", 1000, true, 0xFFFFFF00u, 0x10u, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *clock_ = ClockState{c.available, c.lastInput, c.now, 0};
    Start(c.pollMs, 300'000);
    LookOnce();
    EXPECT_EQ(timers_.NextDueIn(), c.nextLookMs);
    EXPECT_EQ(timers_.Pending(), 1u);
  }
}

// Ten minutes of a user who types every half minute, then leaves for ten,
// then comes back: each look is a round trip to the X server.
TEST_F(IdleDetectorTest, LooksAtTheServerRarelyWhileTheUserIsActiveAndNoticesBothChangesInTime) {
  constexpr std::uint32_t kThreshold = 300'000;
  Start(1000, kThreshold);
  // The looks fall at 1 s, 300 s and 600 s: the first finds 299 s left, and the later two coincide
  // with a key press, which starts the full threshold again.
  Run(600'000, [](std::uint32_t now) { return now % 30'000 == 0; });
  EXPECT_TRUE(changes_.empty());
  EXPECT_LE(clock_->looks, 4) << "polling each second would have looked 600 times";

  const std::uint32_t left = clock_->lastInput;
  Run(600'000, [](std::uint32_t) { return false; });
  ASSERT_THAT(changes_, ElementsAre(true));
  EXPECT_GE(changedAt_[0], left + kThreshold);
  // The upper bound grants one poll interval beyond the threshold.
  EXPECT_LE(changedAt_[0], left + kThreshold + 1000);

  // The first step of the next Run, so the user touches the keyboard once and is quiet again; the
  // last input time still gives the return away.
  const std::uint32_t back = clock_->now + 10;
  Run(2000, [back](std::uint32_t now) { return now == back; });
  ASSERT_THAT(changes_, ElementsAre(true, false));
  EXPECT_LE(changedAt_[1], back + 1000) << "the return is seen within a poll interval";
}

TEST_F(IdleDetectorTest, LooksNoFasterThanEveryFiftyMilliseconds) {
  // Intervals below 50, negative ones included, are raised to 50, while 120 stays. The threshold
  // of 0 makes the user idle at the first look, so the second wait is the poll interval too.
  for (const int interval : {-20, 0, 1, 49, 120}) {
    SCOPED_TRACE(interval);
    Start(interval, 0);
    EXPECT_TRUE(timers_.DueIn(static_cast<std::uint64_t>(std::max(interval, 50))));
    LookOnce();
    EXPECT_EQ(timers_.NextDueIn(), static_cast<std::uint64_t>(std::max(interval, 50)));
  }
}

TEST_F(IdleDetectorTest, NoLookAfterDestruction) {
  clock_->now = 5000;
  Start(0, 0);
  LookOnce();
  // A timer left pending here would call into a detector that is gone.
  detector_.reset();
  EXPECT_EQ(timers_.Pending(), 0u);
}

TEST_F(IdleDetectorTest, ASlotMayDestroyTheDetector) {
  clock_->now = 5000;
  Start(0, 0);
  // Replacing the connection drops the slot made by Start, so a single entry is expected in
  // changes_.
  connection_ = detector_->ConnectOnIdleStateChanged([this](bool idle) {
    changes_.push_back(idle);
    // The detector goes away in the middle of its own announcement, so after emitting it must
    // neither touch its members nor set the next timer.
    detector_.reset();
  });
  LookOnce();
  EXPECT_EQ(detector_, nullptr);
  EXPECT_THAT(changes_, ElementsAre(true));
  EXPECT_EQ(timers_.Pending(), 0u);
}

}  // namespace
