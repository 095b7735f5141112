#pragma once

#include "platform/linux/audio/iwave_output.h"

namespace wave {

// Plays into nothing, at real-time pace, on any device id: sounds start, end and loop as they would
// on sound hardware, without any. The output of machines without a reachable sound server.
class NullWaveOutput : public IWaveOutput {
 public:
  int Query(int device, const WaveFormat& format) override;
  int Open(int device, const WaveFormat& format, std::function<void()> done,
           std::unique_ptr<IWaveStream>& stream) override;
};

}  // namespace wave
