/*
 * Gives the audio classes a shared server address, device numbering and a lazily made watch, and
 * looks devices up by their number.
 */
#include "platform/linux/audio/sound_server.h"

#include <utility>

#include "brisolutils/exceptions.h"
#include "platform/linux/audio/device_id_map.h"
#include "platform/linux/audio/server_watch.h"
#include "platform/mixer_exception.h"

namespace audio {

SoundServer::SoundServer(std::string address, std::shared_ptr<wave::DeviceIdMap> ids)
    : address_(std::move(address)), ids_(std::move(ids)) {}

// Defined here, where ServerWatch is complete, as the unique_ptr member needs.
SoundServer::~SoundServer() = default;

ServerWatch& SoundServer::Watch() {
  // Keeps two first callers from each making a watch. If the constructor throws, watch_ stays
  // empty and the next call tries again.
  std::lock_guard<std::mutex> lock(watchMutex_);
  if (!watch_) {
    watch_ = std::make_unique<ServerWatch>(address_);
  }
  return *watch_;
}

std::shared_ptr<SoundServer> SoundServer::Default() {
  // Initialised once even when several threads call at the same time.
  static const std::shared_ptr<SoundServer> server = std::make_shared<SoundServer>(
      std::string(), std::make_shared<wave::DeviceIdMap>(wave::DeviceIdMap::DefaultFile()));
  return server;
}

NumberedDevices NumberDevices(const std::vector<SoundDevice>& devices, wave::DeviceIdMap& ids,
                              bool isOutput) {
  NumberedDevices numbered;
  for (const SoundDevice& device : devices) {
    // Should two devices get the same id, the first one stays.
    numbered.emplace(ids.Id(isOutput, device.name), device);
  }
  return numbered;
}

SoundDevice FindDevice(PulseClient& client, wave::DeviceIdMap& ids, bool isOutput, int waveDeviceId) {
  const NumberedDevices devices = NumberDevices(client.ListDevices(isOutput), ids, isOutput);
  const auto found = devices.find(waveDeviceId);
  if (found == devices.end()) {
    MDL_THROW(MixerException() << mdl::err_msg("VistaGetAudioEndpoint, unknown sound device id")
                               << mdl::err_code(waveDeviceId));
  }
  return found->second;
}

}  // namespace audio
