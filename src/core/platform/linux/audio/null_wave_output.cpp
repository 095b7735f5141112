/*
 * Accepts playable formats on any device id and opens a paced stream whose consumer discards the
 * frames, so playback keeps its timing and its done callback but makes no sound.
 */
#include "platform/linux/audio/null_wave_output.h"

#include <utility>

#include "platform/linux/audio/paced_wave_stream.h"

namespace wave {

int NullWaveOutput::Query(int device, const WaveFormat& format) {
  return IsPlayable(format) ? kWaveOk : kWaveBadFormat;
}

int NullWaveOutput::Open(int device, const WaveFormat& format, std::function<void()> done,
                         std::unique_ptr<IWaveStream>& stream) {
  if (!IsPlayable(format)) {
    return kWaveBadFormat;
  }
  stream = std::make_unique<PacedWaveStream>(format, std::move(done), [](const uint8_t*, std::size_t) {});
  return kWaveOk;
}

}  // namespace wave
