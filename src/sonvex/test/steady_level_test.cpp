// A steady near-end tone keeps its level through the microphone's
// processing and the codec, burst after burst.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

class SteadyTone : public ::testing::TestWithParam<SteadyCase> {};

// The far end says nothing. Each burst's level (its loudest 100 ms, in
// dBFS) from the second on stays within 1 dB of the others and is not
// turned down below what went in.
TEST_P(SteadyTone, keepsItsLevelBurstAfterBurst) {
  const SteadyCase& c = GetParam();
  constexpr double kAmplitude = 0.3;
  testsupport::TempDir temp;
  const std::string farWave = (temp.Path() / "far.wav").string();
  Peer a(std::make_unique<BurstTone>(kAmplitude), "");
  Peer b(nullptr, farWave);
  auto processing = sonvex::Sonvex::GetVoEAudioProcessing(a.engine);
  ASSERT_EQ(0, processing->SetEcStatus(c.echo, webrtc::kEcAec));
  ASSERT_EQ(0, processing->SetNsStatus(c.noise));
  ASSERT_EQ(0, processing->SetAgcStatus(c.gain));
  a.SendTo(b);
  b.SendTo(a);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, c.codec, c.plfreq)));
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 1000);
  const auto wave = mediatest::ReadWave(farWave);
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

}  // namespace
