#include "platform/linux/audio/wave_format.h"

namespace wave {

bool IsPlayable(const WaveFormat& format) {
  bool known = false;
  switch (format.formatTag) {
    case kFormatPcm:
      known = format.bitsPerSample == 8 || format.bitsPerSample == 16 || format.bitsPerSample == 24 ||
              format.bitsPerSample == 32;
      break;
    case kFormatIeeeFloat:
      known = format.bitsPerSample == 32;
      break;
    case kFormatALaw:
    case kFormatMuLaw:
      known = format.bitsPerSample == 8;
      break;
    default:
      break;
  }
  return known && format.channels >= 1 && format.channels <= 32 && format.samplesPerSec >= 1 &&
         format.samplesPerSec <= 384000 && format.blockAlign == format.channels * (format.bitsPerSample / 8);
}

}  // namespace wave
