/*
 * Forwards device listing and line control creation to the platform's wave functions, so callers
 * depend only on ISoundSystem.
 */
#include "engine/media/audio/isound_system.h"

#include "platform/line_control.h"

namespace mdl {

namespace {

class DesktopSystem : public ISoundSystem {
 public:
  wave::DeviceList GetInputDevices() override { return wave::GetInputDevices(); }
  wave::DeviceList GetOutputDevices() override { return wave::GetOutputDevices(); }
  std::unique_ptr<wave::LineControl> CreateLineControl(bool isOutput, int waveDeviceId) override {
    return wave::LineControl::Create(isOutput, waveDeviceId);
  }
};

}  // namespace

// Each call makes a new adapter, which keeps no device list: every query asks the wave functions
// anew.
std::shared_ptr<ISoundSystem> DesktopSoundSystem() { return std::make_shared<DesktopSystem>(); }

}  // namespace mdl
