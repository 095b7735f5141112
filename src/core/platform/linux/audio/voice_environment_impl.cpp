#include "platform/linux/audio/voice_environment_impl.h"

#include "platform/linux/audio/media_players.h"

namespace wave {

std::unique_ptr<VoiceEnvironment> VoiceEnvironment::Create() { return Create(std::string()); }

std::unique_ptr<VoiceEnvironment> VoiceEnvironment::Create(const std::string& sessionBusAddress) {
  auto environment = std::make_unique<VoiceEnvironmentImpl>();
  PauseMediaPlayers(sessionBusAddress);
  return environment;
}

}  // namespace wave
