#pragma once
// The line controls' volume of 0–255 and the sound server's volume, where 100 % is kNormalVolume
// (the server's perceptual scale, as its own volume sliders show it).

#include <cstdint>

namespace audio {

// Truncated toward zero; a volume above 100 % reads as 255.
int LineVolumeFromServer(std::uint32_t serverVolume);

// Rounded up, so that the line volume read back is the one written. Values outside 0–255 are
// taken as the nearest end.
std::uint32_t ServerVolumeFromLine(int lineVolume);

}  // namespace audio
