#pragma once

#include "platform/linux/audio/iwave_output.h"

namespace wave {

// Plays into nothing, at real-time pace, on any device id: sounds start, end and loop as they would
// on sound hardware, without any. The output of machines without a reachable sound server.
class NullWaveOutput : public IWaveOutput {
 public:
  // `fallback`: taken because no sound server answered, not named on purpose.
  explicit NullWaveOutput(bool fallback = false) : fallback_(fallback) {}
  bool IsFallback() const { return fallback_; }

  int Query(int device, const WaveFormat& format) override;
  int Open(int device, const WaveFormat& format, std::function<void()> done,
           std::unique_ptr<IWaveStream>& stream) override;

 private:
  const bool fallback_;
};

}  // namespace wave
