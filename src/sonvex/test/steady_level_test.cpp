// A steady near-end tone keeps its level through the microphone's
// processing and the codec, burst after burst, and a tone held on passes
// whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media_harness.h"
#include "sonvex/engine_control.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "support/temp_dir.h"

namespace {

using mediatest::Peer;

// 200 ms of a 1 kHz tone every second, digital silence between (a null
// sink's monitor, a virtual source).
class BurstTone : public sonvex::ICaptureDevice {
 public:
  explicit BurstTone(double amplitude) : amplitude_(amplitude) {}
  bool Read(std::int16_t* frame) override {
    const bool on = frame_++ % 100 < 20;
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) {
      frame[i] = on ? static_cast<std::int16_t>(std::lround(amplitude_ * 32767.0 * std::sin(phase_))) : 0;
      phase_ += 2 * M_PI * 1000.0 / sonvex::kEngineRateHz;
      if (phase_ > 2 * M_PI) phase_ -= 2 * M_PI;
    }
    return true;
  }

 private:
  double amplitude_;
  double phase_ = 0;
  int frame_ = 0;
};

struct SteadyCase {
  const char* name;
  const char* codec;
  int plfreq;
  bool echo, noise, gain;
};

void PrintTo(const SteadyCase& c, std::ostream* os) { *os << c.name; }

// What the far end records of 10 s of `microphone` sent through the
// processing and codec of the case; the far end says nothing.
std::vector<std::int16_t> FarEndOf(std::unique_ptr<sonvex::ICaptureDevice> microphone, const SteadyCase& c) {
  testsupport::TempDir temp;
  const std::string farWave = (temp.Path() / "far.wav").string();
  Peer a(std::move(microphone), "");
  Peer b(nullptr, farWave);
  auto processing = sonvex::Sonvex::GetVoEAudioProcessing(a.engine);
  EXPECT_EQ(0, processing->SetEcStatus(c.echo, webrtc::kEcAec));
  EXPECT_EQ(0, processing->SetNsStatus(c.noise));
  EXPECT_EQ(0, processing->SetAgcStatus(c.gain));
  a.SendTo(b);
  b.SendTo(a);
  EXPECT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, c.codec, c.plfreq)));
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 1000);
  return mediatest::ReadWave(farWave);
}

class SteadyTone : public ::testing::TestWithParam<SteadyCase> {};

// The far end says nothing. Each burst's level (its loudest 100 ms, in
// dBFS) from the second on stays within 1 dB of the others and is not
// turned down below what went in.
TEST_P(SteadyTone, keepsItsLevelBurstAfterBurst) {
  const SteadyCase& c = GetParam();
  constexpr double kAmplitude = 0.3;
  const auto wave = FarEndOf(std::make_unique<BurstTone>(kAmplitude), c);
  std::vector<double> levels;
  std::string shown;
  for (int k = 1; k < 10; ++k) {
    double loudest = 1;
    for (int offsetMs = 0; offsetMs < 300; offsetMs += 10) {
      const std::size_t from = static_cast<std::size_t>((k * 1000 + offsetMs) * 48);
      if (from + 4800 <= wave.size()) loudest = std::max(loudest, mediatest::RmsOf(wave.data() + from, 4800));
    }
    levels.push_back(20 * std::log10(loudest / 32768));
    shown += " " + std::to_string(levels.back()).substr(0, 5);
  }
  const double in = 20 * std::log10(kAmplitude / std::sqrt(2.0));
  std::printf("%s: bursts 2-10 at%s dBFS (in: %.1f)\n", c.name, shown.c_str(), in);
  const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_LE(*high - *low, 1.0);
  EXPECT_GE(*low, in - 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Processing, SteadyTone,
    ::testing::Values(SteadyCase{"PCMU_allOn", "PCMU", 8000, true, true, true},
                      SteadyCase{"G722_allOn", "G722", 16000, true, true, true},
                      SteadyCase{"opus_allOn", "opus", 48000, true, true, true},
                      SteadyCase{"PCMU_noiseSuppressionAlone", "PCMU", 8000, false, true, false},
                      SteadyCase{"PCMU_off", "PCMU", 8000, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A tone held on without a break (a test tone, held music played into the
// microphone).
class HeldToneDevice : public sonvex::ICaptureDevice {
 public:
  HeldToneDevice(double amplitude, double hz) : amplitude_(amplitude), hz_(hz) {}
  bool Read(std::int16_t* frame) override {
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) {
      frame[i] = static_cast<std::int16_t>(std::lround(amplitude_ * 32767.0 * std::sin(phase_)));
      phase_ += 2 * M_PI * hz_ / sonvex::kEngineRateHz;
      if (phase_ > 2 * M_PI) phase_ -= 2 * M_PI;
    }
    return true;
  }

 private:
  double amplitude_;
  double hz_;
  double phase_ = 0;
};

class HeldToneTest : public ::testing::TestWithParam<SteadyCase> {};

// A 440 Hz tone held for 10 s reaches the far end whole: from its first
// second on, no 100 ms of it is more than 3 dB under what went in (before,
// it came through for about 0.7 s in every 2 s, cut off in between).
TEST_P(HeldToneTest, passesWholeWithoutBeingCutOff) {
  const SteadyCase& c = GetParam();
  constexpr double kAmplitude = 0.3;
  const auto wave = FarEndOf(std::make_unique<HeldToneDevice>(kAmplitude, 440.0), c);
  const double in = 20 * std::log10(kAmplitude / std::sqrt(2.0));
  double quietest = 0;
  int quietestAtMs = 0;
  int under = 0;
  for (int ms = 1000; ms + 100 <= 10000; ms += 100) {
    const std::size_t from = static_cast<std::size_t>(ms * 48);
    if (from + 4800 > wave.size()) break;
    const double level = 20 * std::log10(std::max(1.0, mediatest::RmsOf(wave.data() + from, 4800)) / 32768);
    if (level < in - 3.0) ++under;
    if (quietestAtMs == 0 || level < quietest) {
      quietest = level;
      quietestAtMs = ms;
    }
  }
  std::printf("%s: quietest 100 ms %.1f dBFS at %d ms, %d of 90 more than 3 dB under (in: %.1f)\n", c.name, quietest,
              quietestAtMs, under, in);
  EXPECT_EQ(under, 0);
  EXPECT_GE(quietest, in - 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Processing, HeldToneTest,
    ::testing::Values(SteadyCase{"PCMU_allOn", "PCMU", 8000, true, true, true},
                      SteadyCase{"G722_allOn", "G722", 16000, true, true, true},
                      SteadyCase{"opus_allOn", "opus", 48000, true, true, true},
                      SteadyCase{"PCMU_echoAlone", "PCMU", 8000, true, false, false},
                      SteadyCase{"PCMU_noiseSuppressionAlone", "PCMU", 8000, false, true, false},
                      SteadyCase{"PCMU_gainAlone", "PCMU", 8000, false, false, true},
                      SteadyCase{"PCMU_off", "PCMU", 8000, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
