// The library's own G.711 tables against the values of the standard.

#include <gtest/gtest.h>

#include "sonvex/g711.h"

namespace {

struct LawCase {
  const char* name;
  std::uint8_t (*encode)(std::int16_t);
  std::int16_t (*decode)(std::uint8_t);
  std::int16_t sample;
  std::uint8_t code;
  std::int16_t decoded;
};

class G711Values : public ::testing::TestWithParam<LawCase> {};

TEST_P(G711Values, matchTheStandard) {
  const LawCase& c = GetParam();
  EXPECT_EQ(c.code, c.encode(c.sample));
  EXPECT_EQ(c.decoded, c.decode(c.code));
}

INSTANTIATE_TEST_SUITE_P(
    Laws, G711Values,
    ::testing::Values(LawCase{"ulawZero", sonvex::LinearToUlaw, sonvex::UlawToLinear, 0, 0xFF, 0},
                      LawCase{"ulawMax", sonvex::LinearToUlaw, sonvex::UlawToLinear, 32767, 0x80, 32124},
                      LawCase{"ulawMin", sonvex::LinearToUlaw, sonvex::UlawToLinear, -32768, 0x00, -32124},
                      LawCase{"ulawSmall", sonvex::LinearToUlaw, sonvex::UlawToLinear, 100, 0xF2, 104},
                      LawCase{"alawZero", sonvex::LinearToAlaw, sonvex::AlawToLinear, 0, 0xD5, 8},
                      LawCase{"alawMinusOne", sonvex::LinearToAlaw, sonvex::AlawToLinear, -1, 0x55, -8},
                      LawCase{"alawMax", sonvex::LinearToAlaw, sonvex::AlawToLinear, 32767, 0xAA, 32256},
                      LawCase{"alawMin", sonvex::LinearToAlaw, sonvex::AlawToLinear, -32768, 0x2A, -32256}),
    [](const auto& info) { return std::string(info.param.name); });

// Every code decodes to a value that encodes back to it (µ-law's negative
// zero excepted), so the encoder and the decoder tables agree everywhere.
TEST(G711, everyCodeSurvivesARoundTrip) {
  for (int code = 0; code < 256; ++code) {
    auto c = static_cast<std::uint8_t>(code);
    if (c != 0x7F) {
      EXPECT_EQ(c, sonvex::LinearToUlaw(sonvex::UlawToLinear(c))) << "ulaw " << code;
    }
    EXPECT_EQ(c, sonvex::LinearToAlaw(sonvex::AlawToLinear(c))) << "alaw " << code;
  }
}

}  // namespace
