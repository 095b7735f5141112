// The microphone queue between the sound server's deliveries and the audio
// thread's reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "sonvex/capture_queue.h"

namespace {

constexpr std::size_t kQueuedFrame = 480;

// The server delivers frame k at 10k ms plus its lateness (never before the
// frame ahead of it); the audio thread reads at 10k + 5 ms. Played for 3 s
// of deliveries with their lateness, then 1 s on time.
struct Pattern {
  const char* name;
  std::function<int(int frame)> lateMs;  // of deliveries 0..299
  int emptyReads;                        // reads that found nothing
};

void PrintTo(const Pattern& p, std::ostream* os) { *os << p.name; }

struct Played {
  int emptyReads = 0;
  std::vector<std::size_t> queuedAfterRead;  // one per read, in samples
  std::uint64_t dropped = 0;
  int misplaced = 0;  // reads whose frame the queue placed elsewhere in the stream
};

Played Play(const Pattern& p) {
  sonvex::CaptureQueue queue(kQueuedFrame);
  std::vector<std::int16_t> fragment(kQueuedFrame, 100), frame(kQueuedFrame);
  Played run;
  int next = 0, due = 0;
  const int frames = 400;
  for (int t = 0; t < frames * 10; ++t) {
    while (next < frames && (due = std::max(due, next * 10 + (next < 300 ? p.lateMs(next) : 0))) <= t) {
      std::fill(fragment.begin(), fragment.end(), static_cast<std::int16_t>(next));
      queue.Push(fragment.data(), kQueuedFrame);
      ++next;
    }
    if (t % 10 == 5) {
      if (!queue.Pop(frame.data()))
        ++run.emptyReads;
      else if (queue.LastFrameAt() != static_cast<std::int64_t>(frame[0]) * static_cast<std::int64_t>(kQueuedFrame))
        ++run.misplaced;
      run.queuedAfterRead.push_back(queue.Queued());
    }
  }
  run.dropped = queue.Dropped();
  return run;
}

class CaptureQueuePatterns : public ::testing::TestWithParam<Pattern> {};

// However late the server was, half a second after it is on time again the
// audio read is the audio that came last: less than a frame stays queued.
TEST_P(CaptureQueuePatterns, comesBackToLessThanAFrameWithinAWindowOfTheLastLateDelivery) {
  const Pattern& p = GetParam();
  const Played run = Play(p);
  EXPECT_EQ(run.emptyReads, p.emptyReads);
  // Dropped frames are counted in the place of the ones read after them.
  EXPECT_EQ(run.misplaced, 0);
  // The reads of the last 400 ms, at least 500 ms after the last late delivery.
  for (std::size_t r = run.queuedAfterRead.size() - 40; r < run.queuedAfterRead.size(); ++r)
    EXPECT_LT(run.queuedAfterRead[r], kQueuedFrame) << "read " << r << " after " << run.dropped << " dropped";
}

INSTANTIATE_TEST_SUITE_P(
    Deliveries, CaptureQueuePatterns,
    ::testing::Values(
        Pattern{"onTime", [](int) { return 0; }, 0},
        Pattern{"justBeforeTheRead", [](int) { return 4; }, 0},
        Pattern{"oneLate", [](int k) { return k == 20 ? 8 : 0; }, 1},
        // The frame kept after the first late one covers the next ones.
        Pattern{"oneLateEveryHalfSecond", [](int k) { return k % 50 == 20 ? 8 : 0; }, 1},
        Pattern{"aStallOf100ms", [](int k) { return k >= 100 && k < 110 ? (110 - k) * 10 - 2 : 0; }, 10},
        // Uneven all along: the frame kept after the first late one covers
        // the others, and is not dropped while they come.
        Pattern{"everyOtherLate", [](int k) { return k % 2 ? 8 : 0; }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Half a second: what the engine waits for of a late server at most.
TEST(CaptureQueue, keepsAtMostFiftyFramesAfterAStall) {
  sonvex::CaptureQueue queue(kQueuedFrame);
  std::vector<std::int16_t> samples(kQueuedFrame * 55);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i / kQueuedFrame);
  queue.Push(samples.data(), samples.size());
  EXPECT_EQ(queue.Queued(), 50 * kQueuedFrame);
  std::vector<std::int16_t> frame(kQueuedFrame);
  ASSERT_TRUE(queue.Pop(frame.data()));
  EXPECT_EQ(frame[0], 5) << "the oldest frames go";
  EXPECT_EQ(queue.LastFrameAt(), static_cast<std::int64_t>(5 * kQueuedFrame));
}

}  // namespace
