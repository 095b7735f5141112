// The echo canceller's reference against devices that keep time as a sound
// server's streams do: each sample the loudspeaker is given is numbered, so
// that the reference for a microphone frame can be checked against what the
// loudspeaker really played while that frame was heard.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <ostream>
#include <random>
#include <vector>

#include "echo_room.h"
#include "sonvex/audio_device.h"
#include "sonvex/capture_queue.h"
#include "sonvex/echo_reference.h"

namespace {

using sonvex::EchoReference;
using sonvex::kFrameSamples;

constexpr int kTicks = 1500;
constexpr std::int64_t kFrame = static_cast<std::int64_t>(kFrameSamples);
constexpr std::int64_t kLeadFrames = EchoReference::kLeadMs / 10;
// Sample n of what the engine wrote plays as Mark(n): never 0, which is
// the silence of a device that has nothing.
std::int16_t Mark(std::int64_t n) { return static_cast<std::int16_t>(1 + n % 32000); }

struct DeviceRow {
  const char* name;
  int bufferFrames;
  double stallProbability;  // of the audio thread stalling at a tick
  int maxStallFrames;
  double captureFlip;       // a capture latency a frame long
  int playoutWobbleMs;      // playback latency short by up to this
  int unknownFrames;        // the device says it holds nothing at first
  double inPlace;           // the share of frames the reference has right
  // The sound server hands the microphone's audio over late (its own thread
  // starved): a delivery held back for up to `maxDeliveryLateFrames` ticks
  // with this probability per tick, then everything at once, into the
  // library's own capture queue, which drops frames that waited too long.
  double deliveryLate = 0;
  int maxDeliveryLateFrames = 0;
  // The most moves of the reference (each makes the canceller learn the
  // room again); < 0: not counted.
  int maxMoves = -1;
  // The capture stream's latency counts what the server still holds back;
  // false: it knows only its queue (no timing from the server yet).
  bool heldBackKnown = true;
};

void PrintTo(const DeviceRow& row, std::ostream* os) { *os << row.name; }

class EchoReferenceFollows : public ::testing::TestWithParam<DeviceRow> {};

TEST_P(EchoReferenceFollows, whatTheLoudspeakerPlayedAsTheMicrophoneHeardIt) {
  const DeviceRow& row = GetParam();
  EchoReference reference;
  std::deque<std::int64_t> playout;  // first sample of each frame held
  bool running = false;
  struct Captured {
    std::int64_t tick;
  };
  std::deque<Captured> capture;
  // With late deliveries: heard frames not yet handed over, and the queue
  // the device reads from; each heard sample carries its tick.
  std::deque<std::int64_t> undelivered;
  sonvex::CaptureQueue queue(kFrameSamples);
  std::mt19937 deliveries(13);
  int heldFor = 0;
  std::vector<std::int64_t> played;  // first sample played at each tick, -1: silence
  std::mt19937 reports(5);
  mediatest::FrameSchedule schedule =
      row.stallProbability > 0 ? mediatest::Loaded(row.stallProbability, row.maxStallFrames, 9) : mediatest::OnTime();
  struct Check {
    std::int64_t tick;
    std::int16_t first, last;
  };
  std::vector<Check> checks;
  std::int64_t next = 0;
  int drops = 0, underruns = 0;
  for (std::int64_t tick = 0; tick < kTicks; ++tick) {
    // The devices' tick: the loudspeaker plays a frame (or waits until its
    // buffer is full again after running dry) while the microphone hears one.
    std::int64_t now = -1;
    if (!running && playout.size() >= static_cast<std::size_t>(row.bufferFrames)) running = true;
    if (running) {
      if (playout.empty()) {
        running = false;
        ++underruns;
      } else {
        now = playout.front();
        playout.pop_front();
      }
    }
    played.push_back(now);
    if (row.deliveryLate > 0) {
      undelivered.push_back(tick);
      if (heldFor > 0) {
        --heldFor;
      } else if (std::bernoulli_distribution(row.deliveryLate)(deliveries)) {
        heldFor = std::uniform_int_distribution<int>(1, row.maxDeliveryLateFrames)(deliveries);
      } else {
        for (; !undelivered.empty(); undelivered.pop_front()) {
          std::vector<std::int16_t> heard(kFrameSamples, static_cast<std::int16_t>(undelivered.front()));
          queue.Push(heard.data(), heard.size());
        }
      }
    } else {
      capture.push_back({tick});
      while (capture.size() > 20) capture.pop_front();
    }

    for (int k = schedule(tick); k > 0; --k) {
      std::int16_t frame[kFrameSamples];
      for (std::int64_t i = 0; i < kFrame; ++i) frame[i] = Mark(next * kFrame + i);
      std::uniform_int_distribution<int> wobble(-row.playoutWobbleMs, 0);
      int held = std::max(0, static_cast<int>(playout.size()) * 10 + wobble(reports));
      if (tick < row.unknownFrames) held = 0;
      const bool kept = playout.size() < static_cast<std::size_t>(row.bufferFrames);
      if (kept)
        playout.push_back(next * kFrame);
      else
        ++drops;
      reference.Played(frame, held, kept);
      ++next;

      std::int16_t out[kFrameSamples];
      if (row.deliveryLate > 0) {
        std::int16_t heard[kFrameSamples];
        if (!queue.Pop(heard)) {
          reference.Reference(false, 10, out);
          continue;
        }
        // What is queued, the frame read and what the server still holds
        // back, as the capture stream's own latency says it.
        const int latency = static_cast<int>(queue.Queued() * 1000 / sonvex::kEngineRateHz) + 10 +
                            (row.heldBackKnown ? static_cast<int>(undelivered.size()) * 10 : 0);
        reference.Reference(true, latency, out, queue.LastFrameAt());
        checks.push_back({heard[0] + kLeadFrames, out[0], out[kFrame - 1]});
        continue;
      }
      if (capture.empty()) {
        reference.Reference(false, 10, out);
        continue;
      }
      const Captured heard = capture.front();
      capture.pop_front();
      std::bernoulli_distribution flip(row.captureFlip);
      const int latency = static_cast<int>(capture.size()) * 10 + 10 + (flip(reports) ? 10 : 0);
      reference.Reference(true, latency, out);
      checks.push_back({heard.tick + kLeadFrames, out[0], out[kFrame - 1]});
    }
  }

  // Checked from the first half second after the device says where it is.
  int right = 0, wrong = 0;
  for (const Check& c : checks) {
    if (c.tick < row.unknownFrames + 50 || c.tick >= static_cast<std::int64_t>(played.size())) continue;
    const std::int64_t want = played[static_cast<std::size_t>(c.tick)];
    bool ok;
    if (want < 0) {
      ok = c.first == 0 && c.last == 0;
    } else {
      // Within a ms of the sample the loudspeaker played.
      int off = c.first - Mark(want);
      if (off > 16000) off -= 32000;
      if (off < -16000) off += 32000;
      ok = std::abs(off) <= static_cast<int>(sonvex::kEngineRateHz / 1000);
    }
    ok ? ++right : ++wrong;
  }
  std::printf("%s: %d of %d frames in place, %d drops, %d underruns, %d moves\n", row.name, right, right + wrong,
              drops, underruns, reference.Moves());
  if (row.stallProbability > 0) {
    EXPECT_GT(drops + underruns, 10);
  }
  if (row.deliveryLate > 0) {
    EXPECT_GT(queue.Dropped(), 10u);
  }
  if (row.maxMoves >= 0) {
    EXPECT_LE(reference.Moves(), row.maxMoves);
  }
  EXPECT_GE(right, (right + wrong) * row.inPlace);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, EchoReferenceFollows,
    ::testing::Values(DeviceRow{"on time, 40 ms", 4, 0, 0, 0, 0, 0, 0.99},
                      DeviceRow{"on time, 120 ms", 12, 0, 0, 0, 0, 0, 0.99},
                      // Stalls of up to 150 ms: the buffer overflows while the
                      // thread catches up and runs dry while it is late.
                      DeviceRow{"late, 40 ms", 4, 0.03, 15, 0, 0, 0, 0.99},
                      DeviceRow{"late, 120 ms", 12, 0.03, 15, 0, 0, 0, 0.99},
                      // Then a few frames after each time the device ran dry
                      // have a silent reference until the readings agree.
                      DeviceRow{"late, reports off a little", 4, 0.03, 15, 0.2, 1, 0, 0.93},
                      // A stream without timing information yet says 0.
                      DeviceRow{"latency unknown for 2 s", 4, 0, 0, 0, 1, 200, 0.99},
                      // The microphone's audio handed over late: the queue
                      // drops what waited too long, and the frames after a
                      // drop were heard a frame later than the count of
                      // frames read says.
                      // Frames the queue dropped move nothing: only the
                      // start places the reference.
                      DeviceRow{"deliveries late, 40 ms", 4, 0, 0, 0, 1, 0, 0.97, 0.03, 8, 1},
                      DeviceRow{"deliveries and thread late", 4, 0.02, 10, 0, 1, 0, 0.95, 0.03, 8, 30},
                      // Without the server's timing a late delivery reads
                      // the microphone as nearer for a few frames: the
                      // reference stays where it was meanwhile.
                      DeviceRow{"deliveries late, unseen", 4, 0, 0, 0, 1, 0, 0.97, 0.03, 8, 1, false}),
    [](const ::testing::TestParamInfo<DeviceRow>& info) {
      std::string name;
      for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
