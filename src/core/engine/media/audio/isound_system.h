#pragma once

#include <memory>

#include "platform/wave_device_ids.h"

namespace wave {
class LineControl;
}

namespace mdl {

// Where the audio manager finds the sound devices and their line controls.
class ISoundSystem {
 public:
  virtual ~ISoundSystem() = default;
  // Both throw MixerException when the sound server can't be asked.
  virtual wave::DeviceList GetInputDevices() = 0;
  virtual wave::DeviceList GetOutputDevices() = 0;
  // Throws MixerException when no device present has the id.
  virtual std::unique_ptr<wave::LineControl> CreateLineControl(bool isOutput, int waveDeviceId) = 0;
};

// The desktop's sound server (wave::GetInputDevices and the others).
std::shared_ptr<ISoundSystem> DesktopSoundSystem();

}  // namespace mdl
