#include "engine/call_media/voice_engine_call_media_source.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"

namespace mdl {

VoiceEngineCallMediaSource::VoiceEngineCallMediaSource(ISoundSettings* sound, EngineMaker makeEngine, LegMakers legs)
    : sound_(sound), makeEngine_(std::move(makeEngine)), legs_(std::move(legs)) {}

VoiceEngineCallMediaSource::EngineMaker VoiceEngineCallMediaSource::ProgramEngine(
    ISettingsManager* settings, std::function<const IRemoteSettings*()> remote) {
  return [settings, remote = std::move(remote)] {
    return std::make_shared<VoiceEngine>(settings, remote ? remote() : nullptr);
  };
}

// The hold is the engine itself, so a leg that keeps it keeps the engine.
VoiceEngineCallMediaSource::Engine VoiceEngineCallMediaSource::EngineOf(const EngineHold& hold) {
  return std::static_pointer_cast<VoiceEngine>(hold);
}

ICallMediaSource::EngineHold VoiceEngineCallMediaSource::EnsureVoiceEngine() {
  if (Engine live = engine_.lock()) return live;
  if (sound_ && !sound_->IsSoundCardPresent()) return {};
  if (!makeEngine_) return {};
  try {
    Engine engine = makeEngine_();
    engine_ = engine;
    inForce_.reset();
    return engine;
  } catch (const RidiZoziveviz& e) {
    BLOG_ERROR(brisol::log_channel::localcallmanager)
        << L"LocalCallManager::EnsureVoiceEngine: Can't create voice engine: " << e.Code();
    return {};
  }
}

bool VoiceEngineCallMediaSource::IsMediaPossible(const EngineHold& engine, const resip::SdpContents& offer,
                                                 PreferedRTPEncryptionLevel level) const {
  const Engine voice = EngineOf(engine);
  return voice && voice->IsMediaPossible(offer, level);
}

void VoiceEngineCallMediaSource::SetSoundDevices() {
  const Engine voice = engine_.lock();
  if (!voice || !sound_) return;
  Devices chosen{sound_->GetSoundDeviceIds(), sound_->GetSoundDeviceNames()};
  // A failure leaves them to be given again.
  inForce_.reset();
  voice->SetSoundDevices(chosen.ids, chosen.names);
  inForce_ = std::move(chosen);
}

bool VoiceEngineCallMediaSource::SoundDevicesChanged() const {
  if (engine_.expired() || !sound_) return false;
  return !inForce_ || !(*inForce_ == Devices{sound_->GetSoundDeviceIds(), sound_->GetSoundDeviceNames()});
}

int VoiceEngineCallMediaSource::GetSpeechInputLevel() {
  const Engine voice = engine_.lock();
  return voice ? static_cast<int>(voice->GetSpeechInputLevel()) : 0;
}

CallMediaMaker VoiceEngineCallMediaSource::IncomingMedia(const EngineHold& engine,
                                                         const boost::shared_ptr<Session>& session,
                                                         PreferedRTPEncryptionLevel level) {
  return [make = legs_.incoming, voice = EngineOf(engine), session, level]() -> std::unique_ptr<ICallMedia> {
    if (!make) throw RidiZoziveviz("No media leg for calls", -1);
    return make(voice, session, level);
  };
}

CallMediaMaker VoiceEngineCallMediaSource::OutgoingMedia(const EngineHold& engine, const OutgoingCallRequest& request,
                                                         PreferedRTPEncryptionLevel level) {
  return [make = legs_.outgoing, voice = EngineOf(engine), request, level]() -> std::unique_ptr<ICallMedia> {
    if (!make) throw RidiZoziveviz("No media leg for calls", -1);
    return make(voice, request, level);
  };
}

}  // namespace mdl
