#include "platform/linux/audio/wave_devices.h"

#include <utility>

#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/device_monitor.h"
#include "platform/linux/audio/pulse_client.h"
#include "platform/linux/audio/pulse_device_source.h"
#include "platform/mixer_exception.h"

namespace wave {

WaveDevices::WaveDevices(std::shared_ptr<audio::SoundServer> server) : server_(std::move(server)) {}

WaveDevices::~WaveDevices() = default;

WaveDevices& WaveDevices::Shared() {
  static WaveDevices devices(audio::SoundServer::Default());
  return devices;
}

audio::DeviceMonitor* WaveDevices::Monitor() {
  if (!monitor_ && !tried_) {
    tried_ = true;
    monitor_ = std::make_unique<audio::DeviceMonitor>(
        std::make_unique<audio::PulseDeviceSource>(server_->Address()), server_->SharedIds());
    monitorConnection_ = monitor_->ConnectOnDevicesChanged([this] { devicesChanged_(); });
    // A monitor that watches but could not fill its lists yet stays: its next request fills them.
    if (!monitor_->Start()) {
      BLOG_INFO(::wave::log_channel::audio)
          << L"No sound device monitor; devices are enumerated on every request";
      monitorConnection_.reset();
      monitor_.reset();
    }
  }
  return monitor_.get();
}

audio::NumberedDevices WaveDevices::Enumerate(bool isOutput) {
  audio::PulseClient client(server_->Address(), audio::PulseClient::kWatchNothing, {});
  return audio::NumberDevices(client.ListDevices(isOutput), server_->Ids(), isOutput);
}

DeviceList WaveDevices::GetDevices(bool isOutput) {
  if (audio::DeviceMonitor* monitor = Monitor()) {
    return monitor->GetDevices(isOutput);
  }
  DeviceList list;
  for (const auto& entry : Enumerate(isOutput)) {
    list.emplace(entry.first, entry.second.description);
  }
  return list;
}

std::string WaveDevices::DeviceName(bool isOutput, int waveDeviceId) {
  if (audio::DeviceMonitor* monitor = Monitor()) {
    return monitor->DeviceName(isOutput, waveDeviceId);
  }
  const audio::NumberedDevices devices = Enumerate(isOutput);
  const auto found = devices.find(waveDeviceId);
  return found == devices.end() ? std::string() : found->second.name;
}

namespace {

std::string NameOrEmpty(bool isOutput, int waveId) {
  if (waveId == -1) {
    return std::string();
  }
  try {
    return WaveDevices::Shared().DeviceName(isOutput, waveId);
  } catch (const MixerException& e) {
    // Playing on the default device beats not playing.
    BLOG_WARNING(::wave::log_channel::audio) << L"Can't look up wave device " << waveId << L": "
                                             << brisol::Utf8ToWide(boost::diagnostic_information(e));
    return std::string();
  }
}

}  // namespace

DeviceList GetInputDevices() { return WaveDevices::Shared().GetDevices(false); }

DeviceList GetOutputDevices() { return WaveDevices::Shared().GetDevices(true); }

std::string InputDeviceName(int waveId) { return NameOrEmpty(false, waveId); }

std::string OutputDeviceName(int waveId) { return NameOrEmpty(true, waveId); }

}  // namespace wave
