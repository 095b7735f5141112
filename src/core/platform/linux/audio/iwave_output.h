#pragma once

#include <functional>
#include <memory>

#include "platform/linux/audio/iwave_stream.h"
#include "platform/linux/audio/wave_format.h"

namespace wave {

// A way to play sounds: the sound server, or a stand-in that plays into nothing or into a file.
// Operations come from the GUI thread; results are WaveResult values or an output's own error numbers.
class IWaveOutput {
 public:
  virtual ~IWaveOutput() = default;

  // Whether device `device` (-1: the default device) plays the format.
  virtual int Query(int device, const WaveFormat& format) = 0;

  // Opens the device for the format; `done` is the completion function of the stream's buffer.
  virtual int Open(int device, const WaveFormat& format, std::function<void()> done,
                   std::unique_ptr<IWaveStream>& stream) = 0;
};

}  // namespace wave
