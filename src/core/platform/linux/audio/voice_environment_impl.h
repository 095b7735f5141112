#pragma once

#include "platform/voice_environment.h"

namespace wave {

class VoiceEnvironmentImpl : public VoiceEnvironment {
 public:
  // Nothing to do per device: no stream of the program lets the sound server duck or pause other
  // programs' sound on any device (platform/stream_properties.h).
  void SetSoundDevices(int /*inputWaveDeviceId*/, int /*outputWaveDeviceId*/) override {}
};

}  // namespace wave
