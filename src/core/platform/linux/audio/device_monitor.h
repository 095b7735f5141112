#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"
#include "brisolutils/thread_switcher.h"
#include "platform/linux/audio/isound_device_source.h"
#include "platform/linux/audio/sound_server.h"
#include "platform/wave_device_ids.h"

namespace mdl {
class AsyncExec;
}

namespace audio {

// Keeps the lists of capture and playback devices, numbered by wave device id, and marks them out
// of date whenever the sound server reports a change, so that listing devices costs a server
// round trip only after something changed. Create, use and destroy it on the GUI thread: the
// change reports arrive there, through a thread switcher bound to the creating thread.
//
// When the server goes away the lists are marked out of date and the monitor tries every
// kRewatchIntervalMs to reach the server again; it reports the change again once it has.
class DeviceMonitor : private boost::noncopyable {
 public:
  typedef Signal<void()> ChangedSignal;
  static constexpr int kRewatchIntervalMs = 2000;

  DeviceMonitor(std::unique_ptr<ISoundDeviceSource> source, std::shared_ptr<wave::DeviceIdMap> ids,
                int rewatchIntervalMs = kRewatchIntervalMs);
  ~DeviceMonitor();

  // Watches the server and fills the lists. False when the server can't be watched; a failure
  // to fill the lists is thrown (MixerException) and left to the next GetDevices to mend.
  bool Start();

  // A copy of the list of that direction, brought up to date first when a change was reported.
  // Throws MixerException when it can't be brought up to date; the lists stay as they were and
  // out of date, so the next call tries again.
  wave::DeviceList GetDevices(bool isOutput);
  // The server's name of the device with the wave device id in the (up-to-date) list, or empty.
  std::string DeviceName(bool isOutput, int waveDeviceId);

  bool IsDirty();

  // Raised on the GUI thread after the lists were marked out of date.
  ChangedSignal::Connection ConnectOnDevicesChanged(const ChangedSignal::Slot& slot) {
    return devicesChanged_.Connect(slot);
  }

 private:
  void OnSourceChanged();
  void SetDirty();
  void RefreshLocked();
  void Rewatch();
  std::function<void()> ChangeReporter();

  ThreadSwitcher switcher_;
  std::shared_ptr<wave::DeviceIdMap> ids_;
  const int rewatchIntervalMs_;
  std::mutex lock_;  // the lists and dirty_: GetDevices may also be asked from other threads
  NumberedDevices captureDevices_;
  NumberedDevices renderDevices_;
  bool dirty_ = false;
  ChangedSignal devicesChanged_;
  std::unique_ptr<mdl::AsyncExec> rewatch_;
  // Last, so that its thread has stopped before anything it reports to goes.
  std::unique_ptr<ISoundDeviceSource> source_;
};

}  // namespace audio
