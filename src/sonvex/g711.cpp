/*
 * Encodes by computing sign, segment and mantissa for each sample, and decodes by looking the byte
 * up in a 256-entry table per law, filled on first use by the bitwise decoders.
 */
#include "sonvex/g711.h"

#include <array>

namespace sonvex {
namespace {

std::int16_t DecodeUlaw(std::uint8_t code) {
  // Mu-law bytes travel inverted. Byte 0x00 becomes 0xFF: (120 + 132) << 7 is 32256, and the set
  // sign bit gives 132 - 32256 = -32124.
  code = static_cast<std::uint8_t>(~code);
  int t = ((code & 0x0F) << 3) + 0x84;
  t <<= (code & 0x70) >> 4;
  return static_cast<std::int16_t>((code & 0x80) ? (0x84 - t) : (t - 0x84));
}

std::int16_t DecodeAlaw(std::uint8_t code) {
  code ^= 0x55;
  int t = (code & 0x0F) << 4;
  int seg = (code & 0x70) >> 4;
  if (seg == 0)
    t += 8;
  else
    t = (t + 0x108) << (seg - 1);
  return static_cast<std::int16_t>((code & 0x80) ? t : -t);
}

template <std::int16_t (*Decode)(std::uint8_t)>
const std::array<std::int16_t, 256>& Table() {
  static const std::array<std::int16_t, 256> table = [] {
    std::array<std::int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = Decode(static_cast<std::uint8_t>(i));
    return t;
  }();
  return table;
}

}  // namespace

std::uint8_t LinearToUlaw(std::int16_t sample) {
  constexpr int kBias = 0x84, kClip = 32635;
  int s = sample;
  int sign = (s < 0) ? 0x80 : 0;
  if (s < 0) s = -s;
  if (s > kClip) s = kClip;
  // The bias guarantees a set bit at 7 or above for the search below, and the clip keeps the sum
  // within 32767. Sample 1000 becomes 1132: exponent 3, mantissa 1, byte 0xCE.
  s += kBias;
  int exponent = 7;
  for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  int mantissa = (s >> (exponent + 3)) & 0x0F;
  return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

std::uint8_t LinearToAlaw(std::int16_t sample) {
  int s = sample;
  int mask;
  if (s >= 0) {
    mask = 0xD5;
  } else {
    mask = 0x55;
    // Maps -1 to 0 and -32768 to 32767, so the magnitude fits the positive range.
    s = -s - 1;
  }
  if (s > 32767) s = 32767;
  int seg = 0;
  for (int v = s >> 8; v; v >>= 1) ++seg;
  std::uint8_t code;
  if (seg >= 8)
    code = 0x7F;
  else if (seg < 2)
    code = static_cast<std::uint8_t>((seg << 4) | ((s >> 4) & 0x0F));
  else
    code = static_cast<std::uint8_t>((seg << 4) | ((s >> (seg + 3)) & 0x0F));
  return static_cast<std::uint8_t>(code ^ mask);
}

std::int16_t UlawToLinear(std::uint8_t code) { return Table<DecodeUlaw>()[code]; }
std::int16_t AlawToLinear(std::uint8_t code) { return Table<DecodeAlaw>()[code]; }

}  // namespace sonvex
