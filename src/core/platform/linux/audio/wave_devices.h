#pragma once

#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"
#include "platform/linux/audio/sound_server.h"
#include "platform/wave_device_ids.h"

namespace audio {
class DeviceMonitor;
}

namespace wave {

// The wave device lists behind GetInputDevices and GetOutputDevices. The first request creates a
// device monitor and starts it; when it can't start, it is not tried again and every request
// enumerates the server afresh. Use it on the GUI thread (the monitor's change reports arrive on
// the thread of the first request).
class WaveDevices : private boost::noncopyable {
 public:
  typedef Signal<void()> ChangedSignal;

  explicit WaveDevices(std::shared_ptr<audio::SoundServer> server);
  ~WaveDevices();

  // The program's, over SoundServer::Default(); lives until the process ends.
  static WaveDevices& Shared();

  // Throw MixerException when the server can't be asked.
  DeviceList GetDevices(bool isOutput);
  std::string DeviceName(bool isOutput, int waveDeviceId);

  // Raised on the GUI thread when the monitor learns that devices came or went (never while the
  // lists come from fresh enumerations).
  ChangedSignal::Connection ConnectOnDevicesChanged(const ChangedSignal::Slot& slot) {
    return devicesChanged_.Connect(slot);
  }

 private:
  audio::DeviceMonitor* Monitor();
  audio::NumberedDevices Enumerate(bool isOutput);

  std::shared_ptr<audio::SoundServer> server_;
  ChangedSignal devicesChanged_;
  ChangedSignal::Connection monitorConnection_;
  std::unique_ptr<audio::DeviceMonitor> monitor_;
  bool tried_ = false;
};

}  // namespace wave
