#pragma once
// Sound settings with only a microphone: its mute is what the test sets,
// every write is counted, and `broken` makes reads and writes throw as a
// sound server that went away does.

#include <stdexcept>

#include "engine/media/audio/isound_settings.h"

namespace doubles {

struct MicrophoneDouble : mdl::ISoundSettings {
  bool IsHeadsetProfile() override { return false; }
  VolumeSignal::Connection ConnectOnSpeakerVolumeChanged(const VolumeSignal::Slot& s) override { return volume.Connect(s); }
  MuteSignal::Connection ConnectOnMicMuteChanged(const MuteSignal::Slot& s) override { return micMute.Connect(s); }
  MuteSignal::Connection ConnectOnSpeakerMuteChanged(const MuteSignal::Slot& s) override { return speakerMute.Connect(s); }
  DevicesSignal::Connection ConnectOnSoundDevicesChanged(const DevicesSignal::Slot& s) override { return devices.Connect(s); }
  ExistsSignal::Connection ConnectOnSoundCardExistsChanged(const ExistsSignal::Slot& s) override { return exists.Connect(s); }
  void SetSpeakerVolume(int) override {}
  int GetSpeakerVolume() override { return 0; }
  void SetSpeakerMute(bool) override {}
  bool GetSpeakerMute() override { return false; }
  bool GetMicMute() override {
    if (broken) throw std::runtime_error("no sound server");
    return muted;
  }
  void SetMicMute(bool mute) override {
    if (broken) throw std::runtime_error("no sound server");
    muted = mute;
    ++writes;
  }
  bool IsSoundCardPresent() override { return true; }
  mdl::SoundDeviceIds GetSoundDeviceIds() override { return {}; }
  mdl::SoundDeviceNames GetSoundDeviceNames() override { return {}; }

  bool muted = false;
  bool broken = false;
  int writes = 0;
  VolumeSignal volume;
  MuteSignal micMute;
  MuteSignal speakerMute;
  DevicesSignal devices;
  ExistsSignal exists;
};

}  // namespace doubles
