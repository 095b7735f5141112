#include "platform/linux/audio/voice_environment_impl.h"

#include <utility>

#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/media_players.h"
#include "platform/linux/audio/pulse_client.h"
#include "platform/linux/audio/sound_server.h"
#include "platform/mixer_exception.h"

namespace wave {

std::unique_ptr<VoiceEnvironment> VoiceEnvironment::Create() {
  return Create(audio::SoundServer::Default(), std::string());
}

std::unique_ptr<VoiceEnvironment> VoiceEnvironment::Create(const std::shared_ptr<audio::SoundServer>& server,
                                                           const std::string& sessionBusAddress) {
  auto environment = std::make_unique<VoiceEnvironmentImpl>(server);
  PauseMediaPlayers(sessionBusAddress);
  return environment;
}

VoiceEnvironmentImpl::VoiceEnvironmentImpl(std::shared_ptr<audio::SoundServer> server)
    : server_(std::move(server)) {}

void VoiceEnvironmentImpl::SetSoundDevices(int /*inputWaveDeviceId*/, int outputWaveDeviceId) {
  audio::PulseClient client(server_->Address(), audio::PulseClient::kWatchNothing, {});
  try {
    client.Connect();
  } catch (const MixerException& e) {
    BLOG_INFO(log_channel::audio) << L"No sound server, so no stream role for the call sound on wave device "
                                  << outputWaveDeviceId << L": "
                                  << brisol::Utf8ToWide(boost::diagnostic_information(e));
    return;
  }
  const audio::SoundDevice device = audio::FindDevice(client, server_->Ids(), true, outputWaveDeviceId);
  // The new scope comes first, so that the same device set again never drops out in between.
  auto scope = std::make_unique<DuckingOptOutScope>(device.name);
  duckingScope_ = std::move(scope);
}

}  // namespace wave
