#pragma once

#include <functional>
#include <vector>

#include "platform/linux/audio/pulse_client.h"

namespace audio {

// The sound server as the device monitor sees it: the devices present, and word when they change.
class ISoundDeviceSource {
 public:
  virtual ~ISoundDeviceSource() = default;

  // Starts reporting changes of the device lists to `changed`, on any thread, including the loss
  // of the server (after which IsWatching is false until a later Watch succeeds). The function of
  // the first call is kept for good. False when the server can't be watched now.
  virtual bool Watch(const std::function<void()>& changed) = 0;
  virtual bool IsWatching() const = 0;

  // The devices present now; capture devices without the monitors of playback devices. Throws
  // MixerException.
  virtual std::vector<SoundDevice> List(bool isOutput) = 0;
};

}  // namespace audio
