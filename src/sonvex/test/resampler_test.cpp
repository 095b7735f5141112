// Rate conversion of the send and playout paths.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sonvex/resampler.h"

namespace {

struct Rates {
  int in;
  int out;
};

void PrintTo(const Rates& r, std::ostream* os) { *os << r.in << " Hz to " << r.out << " Hz"; }

class ResamplerRates : public ::testing::TestWithParam<Rates> {};

// Each 10 ms frame in gives 10 ms out from the very first one: a converter
// that held back its filter's delay at the start would make every packet
// of the call wait one frame more for its last samples.
TEST_P(ResamplerRates, givesTenMillisecondsForEveryTenFromTheFirstFrame) {
  const Rates r = GetParam();
  sonvex::Resampler resampler(r.in, r.out);
  const std::size_t inFrame = static_cast<std::size_t>(r.in / 100);
  const std::size_t outFrame = static_cast<std::size_t>(r.out / 100);
  std::vector<std::int16_t> frame(inFrame);
  std::vector<std::int16_t> out;
  for (int k = 0; k < 5; ++k) {
    for (std::size_t i = 0; i < inFrame; ++i)
      frame[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(k * inFrame + i) / r.in));
    resampler.Process(frame.data(), frame.size(), out);
    EXPECT_EQ(out.size(), outFrame * static_cast<std::size_t>(k + 1)) << "after frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ResamplerRates,
                         ::testing::Values(Rates{48000, 8000}, Rates{48000, 16000}, Rates{8000, 48000},
                                           Rates{16000, 48000}),
                         [](const auto& info) {
                           return std::to_string(info.param.in) + "to" + std::to_string(info.param.out);
                         });

}  // namespace
