#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/audio/isound_device_source.h"
#include "platform/linux/audio/pulse_client.h"

namespace audio {

// The device lists of the sound server, changed whenever a device comes or goes, the default
// device changes or the server goes away. Changes of a device's own state (volume, mute, running)
// leave the lists as they are and are not reported.
class PulseDeviceSource : public ISoundDeviceSource {
 public:
  explicit PulseDeviceSource(const std::string& server);

  bool Watch(const std::function<void()>& changed) override;
  bool IsWatching() const override;
  std::vector<SoundDevice> List(bool isOutput) override;

 private:
  void OnNotice(const ServerNotice& notice);

  // Set by the first Watch before anything can be heard; read on the client's thread.
  std::function<void()> changed_;
  PulseClient client_;
};

}  // namespace audio
