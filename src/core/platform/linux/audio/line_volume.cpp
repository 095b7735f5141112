/*
 * Rescales volumes between two integer scales in 64-bit arithmetic, so the products cannot
 * overflow before the division.
 */
#include "platform/linux/audio/line_volume.h"

#include <algorithm>

#include "platform/linux/audio/pulse_client.h"

namespace audio {

namespace {
constexpr std::uint64_t kLineMax = 255;
}

int LineVolumeFromServer(std::uint32_t serverVolume) {
  const std::uint64_t line = static_cast<std::uint64_t>(serverVolume) * kLineMax / kNormalVolume;
  return static_cast<int>(std::min(line, kLineMax));
}

std::uint32_t ServerVolumeFromLine(int lineVolume) {
  const std::uint64_t line =
      static_cast<std::uint64_t>(std::clamp(lineVolume, 0, static_cast<int>(kLineMax)));
  // Adding kLineMax - 1 rounds up, yet 0 stays 0, since 254 / 255 is 0.
  return static_cast<std::uint32_t>((line * kNormalVolume + kLineMax - 1) / kLineMax);
}

}  // namespace audio
