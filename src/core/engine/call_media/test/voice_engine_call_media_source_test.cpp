// The voice engine's lifetime as the call manager sees it, and what a call
// gets when no leg can be made.

#include "engine/call_media/voice_engine_call_media_source.h"

#include <gtest/gtest.h>

#include "engine/media/audio/isound_settings.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "platform/voice_environment.h"
#include "sonvex/null_device.h"

namespace {

// The desktop's media players are none of the tests' business.
class QuietEnvironment : public wave::VoiceEnvironment {
 public:
  void SetSoundDevices(int, int) override {}
};

class Sound : public mdl::ISoundSettings {
 public:
  bool IsHeadsetProfile() override { return false; }
  VolumeSignal::Connection ConnectOnSpeakerVolumeChanged(const VolumeSignal::Slot& s) override { return v_.Connect(s); }
  MuteSignal::Connection ConnectOnMicMuteChanged(const MuteSignal::Slot& s) override { return m_.Connect(s); }
  MuteSignal::Connection ConnectOnSpeakerMuteChanged(const MuteSignal::Slot& s) override { return m_.Connect(s); }
  DevicesSignal::Connection ConnectOnSoundDevicesChanged(const DevicesSignal::Slot& s) override {
    return d_.Connect(s);
  }
  ExistsSignal::Connection ConnectOnSoundCardExistsChanged(const ExistsSignal::Slot& s) override {
    return e_.Connect(s);
  }
  void SetSpeakerVolume(int) override {}
  int GetSpeakerVolume() override { return 0; }
  void SetSpeakerMute(bool) override {}
  bool GetSpeakerMute() override { return false; }
  bool GetMicMute() override { return false; }
  void SetMicMute(bool) override {}
  bool IsSoundCardPresent() override { return present; }
  mdl::SoundDeviceIds GetSoundDeviceIds() override { return ids; }
  mdl::SoundDeviceNames GetSoundDeviceNames() override { return {}; }

  bool present = true;
  mdl::SoundDeviceIds ids;

 private:
  VolumeSignal v_;
  MuteSignal m_;
  DevicesSignal d_;
  ExistsSignal e_;
};

struct Source {
  Source() {
    options.deviceLayer = std::make_shared<sonvex::NullDeviceLayer>();
    options.virtualClock = true;
    options.voiceEnvironment = [] { return std::make_unique<QuietEnvironment>(); };
  }
  mdl::VoiceEngineCallMediaSource Make(bool fails = false) {
    return mdl::VoiceEngineCallMediaSource(&sound,
                                           [this, fails] {
                                             ++made;
                                             if (fails) throw RidiZoziveviz("Can't init", 10007);
                                             return std::make_shared<mdl::VoiceEngine>(nullptr, nullptr, options);
                                           },
                                           {});
  }
  Sound sound;
  mdl::VoiceEngineOptions options;
  int made = 0;
};

TEST(VoiceEngineCallMediaSource, OneEngineWhileHeldAndANewOneAfter) {
  Source s;
  auto source = s.Make();
  EXPECT_FALSE(source.HasVoiceEngine());
  auto first = source.EnsureVoiceEngine();
  ASSERT_TRUE(first);
  EXPECT_EQ(source.EnsureVoiceEngine(), first);
  EXPECT_EQ(s.made, 1);
  EXPECT_TRUE(source.HasVoiceEngine());
  first.reset();
  EXPECT_FALSE(source.HasVoiceEngine());
  EXPECT_TRUE(source.EnsureVoiceEngine());
  EXPECT_EQ(s.made, 2);
}

TEST(VoiceEngineCallMediaSource, NoEngineWithoutSoundCardOrWhenTheLibraryFails) {
  Source s;
  s.sound.present = false;
  auto source = s.Make();
  EXPECT_FALSE(source.EnsureVoiceEngine());
  EXPECT_EQ(s.made, 0);
  s.sound.present = true;
  auto failing = s.Make(true);
  EXPECT_FALSE(failing.EnsureVoiceEngine());
  EXPECT_EQ(s.made, 1);
}

TEST(VoiceEngineCallMediaSource, LegWithoutMakerFailsAsTheMediaLibraryWould) {
  Source s;
  auto source = s.Make();
  const auto engine = source.EnsureVoiceEngine();
  const auto maker = source.IncomingMedia(engine, nullptr, mdl::Off);
  EXPECT_THROW(maker(), RidiZoziveviz);
}

// The devices are to be given to a new engine, and again when the user's
// choice is other than what the engine was given; never without an engine.
TEST(VoiceEngineCallMediaSource, DevicesAreDueForANewEngineAndForOtherDevices) {
  Source s;
  auto source = s.Make();
  EXPECT_FALSE(source.SoundDevicesChanged());
  auto engine = source.EnsureVoiceEngine();
  EXPECT_TRUE(source.SoundDevicesChanged());
  source.SetSoundDevices();
  EXPECT_FALSE(source.SoundDevicesChanged());
  s.sound.ids = {1, 1, 1};
  EXPECT_TRUE(source.SoundDevicesChanged());
  source.SetSoundDevices();
  EXPECT_FALSE(source.SoundDevicesChanged());
  engine.reset();
  EXPECT_FALSE(source.SoundDevicesChanged());
  engine = source.EnsureVoiceEngine();
  EXPECT_TRUE(source.SoundDevicesChanged());
}

}  // namespace
