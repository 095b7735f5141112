#pragma once
// The sound devices and line controls of a test's own PulseAudio daemon
// (platform/linux/test/pulse_daemon.h), as the audio manager reads them.

#include <memory>
#include <string>

#include "audio_test_support.h"
#include "engine/media/audio/isound_system.h"
#include "platform/line_control.h"
#include "platform/linux/audio/wave_devices.h"
#include "support/temp_dir.h"

namespace mediatest {

class DaemonSoundSystem : public mdl::ISoundSystem {
 public:
  // `folder` keeps the daemon's device ids.
  DaemonSoundSystem(const std::string& address, const testsupport::TempDir& folder)
      : server_(testsupport::ServerAt(address, folder)), devices_(server_) {}

  wave::DeviceList GetInputDevices() override { return devices_.GetDevices(false); }
  wave::DeviceList GetOutputDevices() override { return devices_.GetDevices(true); }
  std::unique_ptr<wave::LineControl> CreateLineControl(bool isOutput, int id) override {
    return wave::LineControl::Create(isOutput, id, server_);
  }

 private:
  std::shared_ptr<audio::SoundServer> server_;
  wave::WaveDevices devices_;
};

}  // namespace mediatest
