#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/call/icall_media_source.h"
#include "engine/call_media/call_leg_makers.h"
#include "engine/media/sound_devices.h"
#include "engine/media/voice_engine/voice_engine.h"

namespace mdl {

class IRemoteSettings;
class ISettingsManager;
class ISoundSettings;

// The program's media side of calls: one voice engine while any call (or
// other holder) keeps it, made anew for the first call after the last one
// ended, on the sound devices the audio manager resolved. The legs of new
// calls come from the leg makers (the SDP channel's adapter). GUI thread.
class VoiceEngineCallMediaSource : public ICallMediaSource {
 public:
  using Engine = std::shared_ptr<VoiceEngine>;
  using LegMakers = CallLegMakers;
  // Makes the engine; the program's makes mdl::VoiceEngine on the settings.
  using EngineMaker = std::function<Engine()>;

  // Any pointer may be null: without sound settings a sound card counts as
  // present; without leg makers no leg can be made.
  VoiceEngineCallMediaSource(ISoundSettings* sound, EngineMaker makeEngine, LegMakers legs);
  // The program's engine on the account's settings.
  static EngineMaker ProgramEngine(ISettingsManager* settings, std::function<const IRemoteSettings*()> remote);

  EngineHold EnsureVoiceEngine() override;
  std::shared_ptr<VoiceEngine> GetVoiceEngine() override { return EngineOf(EnsureVoiceEngine()); }
  bool HasVoiceEngine() const override { return !engine_.expired(); }
  bool IsMediaPossible(const EngineHold& engine, const resip::SdpContents& offer,
                       PreferedRTPEncryptionLevel level) const override;
  void SetSoundDevices() override;
  bool SoundDevicesChanged() const override;
  int GetSpeechInputLevel() override;
  CallMediaMaker IncomingMedia(const EngineHold& engine, const boost::shared_ptr<Session>& session,
                               PreferedRTPEncryptionLevel level) override;
  CallMediaMaker OutgoingMedia(const EngineHold& engine, const OutgoingCallRequest& request,
                               PreferedRTPEncryptionLevel level) override;

 private:
  static Engine EngineOf(const EngineHold& hold);

  ISoundSettings* sound_;
  EngineMaker makeEngine_;
  LegMakers legs_;
  std::weak_ptr<VoiceEngine> engine_;
  // What the live engine was last given; none for a new engine.
  struct Devices {
    SoundDeviceIds ids;
    SoundDeviceNames names;
    bool operator==(const Devices&) const = default;
  };
  std::optional<Devices> inForce_;
};

}  // namespace mdl
