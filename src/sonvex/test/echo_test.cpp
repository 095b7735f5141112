// Echo cancellation: the far end's voice comes back into the microphone
// after the loudspeaker's 40 ms, as through a sound server's output buffer;
// and in a modelled room (echo_room.h) behind devices that drop and run dry
// when the audio thread is late.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <ostream>

#include "echo_room.h"
#include "media_harness.h"
#include "sonvex/engine_control.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "support/temp_dir.h"

namespace {

using mediatest::Peer;

// Loudspeaker and microphone of one room: what is played comes back
// `delayMs` later at half the level. The loudspeaker says it holds that
// much audio, as a sound server's output buffer would.
struct Room {
  explicit Room(int delayMs) : frames(static_cast<std::size_t>(delayMs / 10)), delay(delayMs) {}
  std::mutex mutex;
  std::deque<std::vector<std::int16_t>> air;
  std::size_t frames;
  int delay;
  std::vector<double> echoPowerPerSecond;
  double power = 0;
  int count = 0;
};

class RoomSpeaker : public sonvex::IPlayoutDevice {
 public:
  explicit RoomSpeaker(std::shared_ptr<Room> room) : room_(std::move(room)) {}
  void Write(const std::int16_t* frame) override {
    std::lock_guard<std::mutex> lock(room_->mutex);
    room_->air.emplace_back(frame, frame + sonvex::kFrameSamples);
  }
  int LatencyMs() const override { return room_->delay; }

 private:
  std::shared_ptr<Room> room_;
};

class RoomMicrophone : public sonvex::ICaptureDevice {
 public:
  explicit RoomMicrophone(std::shared_ptr<Room> room) : room_(std::move(room)) {}
  bool Read(std::int16_t* frame) override {
    std::lock_guard<std::mutex> lock(room_->mutex);
    std::fill(frame, frame + sonvex::kFrameSamples, std::int16_t{0});
    if (room_->air.size() >= room_->frames) {
      for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) frame[i] = static_cast<std::int16_t>(room_->air.front()[i] / 2);
      room_->air.pop_front();
    }
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) room_->power += static_cast<double>(frame[i]) * frame[i];
    if (++room_->count == 100) {
      room_->echoPowerPerSecond.push_back(room_->power / (100.0 * sonvex::kFrameSamples));
      room_->power = 0;
      room_->count = 0;
    }
    return true;
  }

 private:
  std::shared_ptr<Room> room_;
};

double PowerOf(const std::vector<std::int16_t>& w, std::size_t from, std::size_t n) {
  double s = 0;
  for (std::size_t i = from; i < from + n && i < w.size(); ++i) s += static_cast<double>(w[i]) * w[i];
  return s / static_cast<double>(n);
}

TEST(EchoCancellation, removesTheLoudspeakerFromTheMicrophoneAfterTwoSeconds) {
  testsupport::TempDir temp;
  std::string heardByFarEnd = (temp.Path() / "far.wav").string();
  auto room = std::make_shared<Room>(40);
  Peer far(std::make_unique<mediatest::NoiseCapture>(), heardByFarEnd);
  Peer near(std::make_unique<RoomMicrophone>(room), "");
  near.control->SetPlayoutDevice(std::make_unique<RoomSpeaker>(room));
  auto processing = sonvex::Sonvex::GetVoEAudioProcessing(near.engine);
  ASSERT_EQ(0, processing->SetEcStatus(true, webrtc::kEcAec));
  far.SendTo(near);
  near.SendTo(far);
  far.StartAll();
  near.StartAll();
  mediatest::RunLockstep(far, near, 500);

  auto residual = mediatest::ReadWave(heardByFarEnd);
  std::printf("echo return loss enhancement per second:");
  double erleAfterTwoSeconds = 100;
  for (std::size_t s = 0; s + 1 < room->echoPowerPerSecond.size(); ++s) {
    // What the far end hears of second s left the near end about 40 ms of
    // packet and buffer later; a whole second makes that small.
    double erle = 10 * std::log10(room->echoPowerPerSecond[s] / std::max(1e-3, PowerOf(residual, s * 48000, 48000)));
    std::printf(" %.1f", erle);
    if (s >= 2) erleAfterTwoSeconds = std::min(erleAfterTwoSeconds, erle);
  }
  std::printf(" dB\n");
  // Without cancellation this is 0 dB. webrtc-audio-processing 0.3 reaches
  // 25 dB in the first two seconds on continuous noise and then settles at
  // about 22 dB (the same figures as the library alone, fed directly).
  EXPECT_GE(erleAfterTwoSeconds, 20);
}

struct RoomRow {
  const char* name;
  int bufferMs;
  bool loaded;
};

void PrintTo(const RoomRow& row, std::ostream* os) { *os << row.name; }

class EchoInARoom : public ::testing::TestWithParam<RoomRow> {};

// Virtual clocks: the same figures on every run. The benchmark EchoRoom
// runs the same room for longer.
TEST_P(EchoInARoom, isCancelledByTwentyFiveDecibelsFromTwoSecondsOn) {
  const RoomRow& row = GetParam();
  mediatest::EchoCall call;
  call.bufferMs = row.bufferMs;
  call.seconds = 5;
  // Stalls of up to 150 ms three times a second: the playback buffer
  // overflows while the audio thread catches up and runs dry while it is
  // late.
  if (row.loaded) call.schedule = mediatest::Loaded(0.03, 15, 11);
  const mediatest::EchoResult result = mediatest::RunEchoCall(call);
  ASSERT_EQ("", result.error);
  std::printf("%s: ERLE per 0.5 s:", row.name);
  for (const auto& w : result.windows)
    if (w.echoFrames >= 10) std::printf(" %.0f", w.erleDb);
  std::printf(" dB; %d drops, %d underruns\n", result.playoutDrops, result.playoutUnderruns);
  if (row.loaded) {
    EXPECT_GT(result.playoutDrops + result.playoutUnderruns, 5);
  }
  EXPECT_GE(result.MinErleFrom(1.5), 25);
}

INSTANTIATE_TEST_SUITE_P(Rooms, EchoInARoom,
                         ::testing::Values(RoomRow{"onTime40ms", 40, false}, RoomRow{"onTime120ms", 120, false},
                                           RoomRow{"loaded40ms", 40, true}, RoomRow{"loaded120ms", 120, true}),
                         [](const ::testing::TestParamInfo<RoomRow>& info) { return std::string(info.param.name); });

}  // namespace
