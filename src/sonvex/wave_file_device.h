#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sonvex/audio_device.h"

namespace sonvex {

class Resampler;
class WaveWriter;

// A WAVE file as microphone (any rate, converted to the engine's); silence
// after its end unless it loops.
class WaveFileCaptureDevice : public ICaptureDevice {
 public:
  WaveFileCaptureDevice(const std::string& path, bool loop);
  bool IsOpen() const { return !samples_.empty(); }
  bool Read(std::int16_t* frame) override;

 private:
  std::vector<std::int16_t> samples_;  // at the engine's rate
  std::size_t position_ = 0;
  bool loop_;
};

// The loudspeaker written to a WAVE file at the engine's rate.
class WaveFilePlayoutDevice : public IPlayoutDevice {
 public:
  explicit WaveFilePlayoutDevice(const std::string& path);
  ~WaveFilePlayoutDevice() override;
  bool IsOpen() const;
  void Write(const std::int16_t* frame) override;

 private:
  std::unique_ptr<WaveWriter> writer_;
};

}  // namespace sonvex
