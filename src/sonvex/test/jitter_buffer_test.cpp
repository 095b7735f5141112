// The jitter buffer alone, on its own packet clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "packet_clock.h"

namespace {

using jittertest::Bursts;
using jittertest::PacketClock;

// After a 2 s burst of up to 40 ms jitter the buffer comes back to what it
// held before within 3 s, 10 ms at a time at most, and grows at once again
// on the next burst; also when each cut leaves out less than the step (the
// channel leaves out whole periods of the sound, half a step to a step).
class JitterBufferCuts : public ::testing::TestWithParam<double> {};

TEST_P(JitterBufferCuts, comeBackDownInStepsAfterABurstAndRiseAgainOnTheNext) {
  PacketClock<> clock(Bursts({{500, 700}, {1500, 1700}}), GetParam());
  clock.Run(500);
  const int before = clock.HeldMs();
  clock.Run(200);
  const int during = clock.HeldMs();
  clock.WatchFalls();
  std::vector<int> after;
  for (int i = 0; i < 30; ++i) {
    clock.Run(10);
    after.push_back(clock.HeldMs());
  }
  const int fallsAfter = clock.LargestFall();
  clock.Run(500);  // to 15 s, quiet
  const int quiet = clock.HeldMs();
  const int silencesBefore = clock.Silences();
  int risen = 0;
  for (int i = 0; i < 20; ++i) {
    clock.Run(10);
    risen = std::max(risen, clock.HeldMs());
  }
  std::printf("cuts of %.0f %% of a step: held %d ms before, %d ms at the burst's end, 1/2/3 s after %d/%d/%d ms (largest fall %d ms, %d cuts), "
              "%d ms at 15 s, up to %d ms in the next burst's first 2 s\n",
              GetParam() * 100, before, during, after[9], after[19], after[29], fallsAfter, clock.Cuts(), quiet, risen);
  EXPECT_GE(during, before + 20);
  // Less than a quarter of a step is not worth a cut.
  EXPECT_LE(after[29], before + 2);
  EXPECT_LE(fallsAfter, 10) << "more than one step left out at once";
  EXPECT_GE(quiet, before);
  EXPECT_LE(quiet, before + 2);
  EXPECT_GE(risen, before + 20);
  EXPECT_GT(clock.Silences(), silencesBefore) << "the next burst's late packets were not waited for";
}

INSTANTIATE_TEST_SUITE_P(Share, JitterBufferCuts, ::testing::Values(1.0, 0.7, 0.5),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param * 100)) + "Percent"; });

// Jitter that goes on is met for good: the buffer must not come down into
// it and then grow again, a pause each time, over and over.
TEST(JitterBufferAlone, staysUpWhileTheJitterGoesOn) {
  PacketClock<> clock(Bursts({{0, 4000}}));
  clock.Run(500);
  const int settled = clock.Silences();
  const int cutsSettled = clock.Cuts();
  int least = 1000;
  for (int i = 0; i < 150; ++i) {
    clock.Run(10);
    least = std::min(least, clock.HeldMs());
  }
  std::printf("steady 0-40 ms jitter, 5-20 s: %d steps filled in, %d cut, held at least %d ms\n",
              clock.Silences() - settled, clock.Cuts() - cutsSettled, least);
  EXPECT_LE(clock.Silences() - settled, 3);
}

}  // namespace
