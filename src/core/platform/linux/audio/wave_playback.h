#pragma once

#include <memory>

#include "platform/linux/audio/sound_impl.h"
#include "platform/linux/audio/wave_out_device.h"

namespace wave {

// One sound on one opened device. The sound is declared first so that it outlives the device,
// which reads its samples until it is closed.
struct WavePlayback {
  std::shared_ptr<const SoundImpl> sound;
  WaveOutDevice device;
};

}  // namespace wave
