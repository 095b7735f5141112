#pragma once

#include <memory>

#include "platform/linux/audio/ducking_opt_out_scope.h"
#include "platform/voice_environment.h"

namespace wave {

class VoiceEnvironmentImpl : public VoiceEnvironment {
 public:
  explicit VoiceEnvironmentImpl(std::shared_ptr<audio::SoundServer> server);

  void SetSoundDevices(int inputWaveDeviceId, int outputWaveDeviceId) override;

  // The playback device opted out now, or null.
  const DuckingOptOutScope* DuckingScope() const { return duckingScope_.get(); }

 private:
  std::shared_ptr<audio::SoundServer> server_;
  std::unique_ptr<DuckingOptOutScope> duckingScope_;
};

}  // namespace wave
