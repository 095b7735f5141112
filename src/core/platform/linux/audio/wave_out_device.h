#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/linux/audio/iwave_output.h"

namespace wave {

// An opened output device; each operation throws WaveException when the device fails it.
class WaveOutDevice {
 public:
  // Asks the output whether the device plays the format ("waveOutOpen WAVE_FORMAT_QUERY failed"),
  // then opens it ("waveOutOpen failed"); `done` runs, on any thread, when a buffer has played.
  WaveOutDevice(IWaveOutput& output, int device, const WaveFormat& format, std::function<void()> done);

  // "waveOutWrite failed"
  void Write(const std::vector<uint8_t>& samples, bool loop);
  // "waveOutReset failed"
  void Reset();

 private:
  std::unique_ptr<IWaveStream> stream_;
};

}  // namespace wave
