#pragma once
// Sound settings a test moves: each Set is recorded and taken at once (no
// report: a test raises the reports with Report*, as the sound server would,
// also for changes made elsewhere); "/Audio/Profile" is read from the
// settings when the test gives them (without, the speaker profile). With a
// `failure`, every read and write of the volume and the microphone throws:
// the mixer's error as the audio layer throws it, or any other error (a
// sound server that went away), for callers that must survive either.

#include <stdexcept>
#include <vector>

#include "engine/media/audio/isound_settings.h"
#include "engine/settings/isettings_manager.h"
#include "platform/mixer_exception.h"

namespace doubles {

struct SoundSettingsDouble : mdl::ISoundSettings {
  enum class Failure { None, Mixer, Other };

  SoundSettingsDouble() = default;
  explicit SoundSettingsDouble(mdl::ISettingsManager& settings) : settings(&settings) {}

  bool IsHeadsetProfile() override {
    return settings && settings->GetString(L"/Audio/Profile", L"Speaker") != L"Speaker";
  }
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
  void SetSpeakerMute(bool m) override {
    if (speakerFailure) throw MixerException("speakers gone", 2);
    speakerMute = m;
  }
  bool GetSpeakerMute() override {
    if (speakerFailure) throw MixerException("speakers gone", 2);
    return speakerMute;
  }
  bool GetMicMute() override {
    Check();
    return mic;
  }
  void SetMicMute(bool m) override {
    Check();
    micSets.push_back(m);
    mic = m;
  }
  bool IsSoundCardPresent() override { return soundCard; }
  std::wstring GetSoundServerProblem() override { return serverProblem; }
  mdl::SoundDeviceIds GetSoundDeviceIds() override { return deviceIds; }
  mdl::SoundDeviceNames GetSoundDeviceNames() override { return deviceNames; }
  std::wstring ForwardToProvider(const std::wstring&) override { return {}; }

  void Check() const {
    if (failure == Failure::Mixer) throw MixerException("mixer gone", 1);
    if (failure == Failure::Other) throw std::runtime_error("no sound server");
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
  void ReportSpeakerMute(bool m) {
    speakerMute = m;
    speakerMuteChanged(m);
  }
  void ReportSoundCard(bool present) {
    soundCard = present;
    existsChanged(present);
  }
  // Other devices for the profile (a headset plugged in).
  void ReportDevices(const mdl::SoundDeviceIds& ids) {
    deviceIds = ids;
    devicesChanged();
  }

  mdl::ISettingsManager* settings = nullptr;
  int volume = 0;
  bool mic = false;
  bool speakerMute = false;
  bool soundCard = true;
  std::wstring serverProblem;
  // The speaker mute line cannot be read or set (the mixer's error).
  bool speakerFailure = false;
  mdl::SoundDeviceIds deviceIds;
  mdl::SoundDeviceNames deviceNames;
  Failure failure = Failure::None;
  std::vector<int> volumeSets;
  std::vector<bool> micSets;
  VolumeSignal volumeChanged;
  MuteSignal micChanged;
  MuteSignal speakerMuteChanged;
  DevicesSignal devicesChanged;
  ExistsSignal existsChanged;
};

}  // namespace doubles
