#pragma once
// Sound settings a test moves: each Set is recorded and taken at once (no
// report: a test raises the reports with Report*, as the sound server would,
// also for changes made elsewhere); "/Audio/Profile" is read from the
// settings; with `failing` every read and write throws MixerException.

#include <stdexcept>
#include <vector>

#include "engine/media/audio/isound_settings.h"
#include "engine/settings/isettings_manager.h"
#include "platform/mixer_exception.h"

namespace doubles {

struct SoundSettingsDouble : mdl::ISoundSettings {
  explicit SoundSettingsDouble(mdl::ISettingsManager& settings) : settings(settings) {}

  bool IsHeadsetProfile() override { return settings.GetString(L"/Audio/Profile", L"Speaker") != L"Speaker"; }
  VolumeSignal::Connection ConnectOnSpeakerVolumeChanged(const VolumeSignal::Slot& s) override {
    return volumeChanged.Connect(s);
  }
  MuteSignal::Connection ConnectOnMicMuteChanged(const MuteSignal::Slot& s) override { return micChanged.Connect(s); }
  MuteSignal::Connection ConnectOnSpeakerMuteChanged(const MuteSignal::Slot& s) override {
    return speakerMuteChanged.Connect(s);
  }
  DevicesSignal::Connection ConnectOnSoundDevicesChanged(const DevicesSignal::Slot& s) override {
    return devicesChanged.Connect(s);
  }
  ExistsSignal::Connection ConnectOnSoundCardExistsChanged(const ExistsSignal::Slot& s) override {
    return existsChanged.Connect(s);
  }
  void SetSpeakerVolume(int v) override {
    Check();
    volumeSets.push_back(v);
    volume = v;
  }
  int GetSpeakerVolume() override {
    Check();
    return volume;
  }
  void SetSpeakerMute(bool) override {}
  bool GetSpeakerMute() override { return false; }
  bool GetMicMute() override {
    Check();
    return mic;
  }
  void SetMicMute(bool m) override {
    Check();
    micSets.push_back(m);
    mic = m;
  }
  bool IsSoundCardPresent() override { return true; }
  mdl::SoundDeviceIds GetSoundDeviceIds() override { return {}; }
  mdl::SoundDeviceNames GetSoundDeviceNames() override { return {}; }

  void Check() const {
    if (failing) throw MixerException("mixer gone", 1);
  }
  // The server reports a change made elsewhere.
  void ReportVolume(int v) {
    volume = v;
    volumeChanged(v);
  }
  void ReportMic(bool m) {
    mic = m;
    micChanged(m);
  }

  mdl::ISettingsManager& settings;
  int volume = 0;
  bool mic = false;
  bool failing = false;
  std::vector<int> volumeSets;
  std::vector<bool> micSets;
  VolumeSignal volumeChanged;
  MuteSignal micChanged;
  MuteSignal speakerMuteChanged;
  DevicesSignal devicesChanged;
  ExistsSignal existsChanged;
};


// Sound settings with only a microphone: its mute is what the test sets,
// every write is counted, and `broken` makes reads and writes throw as a
// sound server that went away does.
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
