/*
 * Each call converts one sample by itself, with no state for callers to carry.
 */
#pragma once

#include <cstdint>

namespace sonvex {

// ITU-T G.711 companding.
std::uint8_t LinearToUlaw(std::int16_t sample);
std::uint8_t LinearToAlaw(std::int16_t sample);
std::int16_t UlawToLinear(std::uint8_t code);
std::int16_t AlawToLinear(std::uint8_t code);

}  // namespace sonvex
