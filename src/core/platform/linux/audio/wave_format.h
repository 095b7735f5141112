#pragma once

#include <cstdint>

namespace wave {

// The format header of a wave file, field for field as the "fmt " chunk stores it (18 bytes).
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

enum : uint16_t {
  kFormatPcm = 1,
  kFormatIeeeFloat = 3,
  kFormatALaw = 6,
  kFormatMuLaw = 7,
};

// Whether every output plays it: integer PCM of 8, 16, 24 or 32 bits, 32-bit float, 8-bit A-law or
// mu-law, 1 to 32 channels, 1 Hz to 384 kHz, and a block (one sample of every channel) exactly as
// long as its samples. Only with that last rule can the sample bytes be cut into frames.
bool IsPlayable(const WaveFormat& format);

}  // namespace wave
