// What counts as a tone held into the microphone, which noise suppression
// must leave alone, and what does not: the sounds it is for.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sonvex/audio_device.h"
#include "sonvex/held_tone.h"

namespace {

struct HeldCase {
  const char* name;
  int ms;                                // how long the sound lasts
  std::function<double(double t)> wave;  // its value at t seconds, full scale 1
  bool held;                             // held at its end
};

double Sine(double hz, double t) { return std::sin(2 * M_PI * hz * t); }

class HeldToneCases : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldToneCases, TellsAHeldToneFromWhatNoiseSuppressionIsFor) {
  const HeldCase& c = GetParam();
  sonvex::HeldTone tone;
  std::vector<std::int16_t> frame(sonvex::kFrameSamples);
  bool held = false;
  for (int f = 0; f < c.ms / 10; ++f) {
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const double t = (f * static_cast<double>(frame.size()) + static_cast<double>(i)) / sonvex::kEngineRateHz;
      frame[i] = static_cast<std::int16_t>(std::lround(32767.0 * c.wave(t)));
    }
    held = tone.Feed(frame.data(), frame.size(), sonvex::kEngineRateHz);
  }
  EXPECT_EQ(held, c.held);
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, HeldToneCases,
    testing::Values(
        HeldCase{"a_440_Hz_tone_for_a_second", 1000, [](double t) { return 0.3 * Sine(440, t); }, true},
        HeldCase{"a_1_kHz_test_tone", 1000, [](double t) { return 0.1 * Sine(1000, t); }, true},
        HeldCase{"a_tone_of_150_ms", 150, [](double t) { return 0.3 * Sine(440, t); }, false},
        HeldCase{"mains_hum_at_minus_60_dBFS", 2000, [](double t) { return 0.001 * Sine(50, t); }, false},
        HeldCase{"two_tones_at_once", 1000, [](double t) { return 0.2 * Sine(697, t) + 0.2 * Sine(1209, t); }, false},
        // A voice: harmonics of a pitch that moves.
        HeldCase{"a_voiced_vowel",
                 1000,
                 [](double t) {
                   const double pitch = 120 + 15 * std::sin(2 * M_PI * 3 * t);
                   double v = 0;
                   for (int h = 1; h <= 12; ++h) v += std::sin(2 * M_PI * pitch * h * t) / h;
                   return 0.15 * v;
                 },
                 false},
        HeldCase{"silence", 1000, [](double) { return 0.0; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A held tone that stops lets noise suppression work again 50 ms later.
TEST(HeldTone, EndsSoonAfterTheTone) {
  sonvex::HeldTone tone;
  std::vector<std::int16_t> frame(sonvex::kFrameSamples);
  double t = 0;
  for (int f = 0; f < 50; ++f) {
    for (auto& s : frame) {
      s = static_cast<std::int16_t>(std::lround(9000 * Sine(440, t)));
      t += 1.0 / sonvex::kEngineRateHz;
    }
    tone.Feed(frame.data(), frame.size(), sonvex::kEngineRateHz);
  }
  ASSERT_TRUE(tone.Held());
  std::fill(frame.begin(), frame.end(), std::int16_t{0});
  int frames = 0;
  while (tone.Feed(frame.data(), frame.size(), sonvex::kEngineRateHz) && frames < 100) ++frames;
  EXPECT_EQ(frames + 1, sonvex::HeldTone::kReleaseFrames);
}

}  // namespace
