#pragma once

#include "sonvex/audio_device.h"

namespace sonvex {

// Silence in, nothing out: the devices of an engine that has no other, and
// of tests and benchmarks that need only the clock.
class NullCaptureDevice : public ICaptureDevice {
 public:
  bool Read(std::int16_t* frame) override;
};

class NullPlayoutDevice : public IPlayoutDevice {
 public:
  void Write(const std::int16_t*) override {}
};

// One null device each way.
class NullDeviceLayer : public IDeviceLayer {
 public:
  std::vector<AudioDeviceInfo> PlayoutDevices() override;
  std::vector<AudioDeviceInfo> RecordingDevices() override;
  std::unique_ptr<IPlayoutDevice> OpenPlayout(const AudioDeviceInfo& device) override;
  std::unique_ptr<ICaptureDevice> OpenRecording(const AudioDeviceInfo& device) override;
};

}  // namespace sonvex
