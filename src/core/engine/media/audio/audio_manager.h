#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/media/audio/isound_settings.h"
#include "engine/settings/isettings_manager.h"

namespace wave {
class LineControl;
}

namespace mdl {

class IOneShotTimer;
class ISoundSystem;
class ITimerSource;

// Chooses the sound devices of the current profile ("/Audio/Profile":
// loudspeaker or headset) by the names the user configured under
// "/Audio/Speaker" or "/Audio/Headset", checks every 10 s whether devices
// came or went, and keeps a line control on the chosen microphone and
// speaker for their system mute and volume. A rebuild of the line controls
// (new devices, another profile) carries the user's mute states over to the
// new devices: the mute last asked for, even one the server has not
// confirmed yet. Each change of a mute is told once. Owned by the engine;
// GUI thread.
class AudioManager : public ISoundSettings, private boost::noncopyable {
 public:
  static constexpr unsigned kDeviceCheckMs = 10000;
  // A mute change no control tells (recorded without a microphone, or back
  // to the state a control told last) is told this much later.
  static constexpr unsigned kMuteNotificationMs = 10;

  // Null sound system: the desktop's sound server. Null timers: the GUI loop's.
  AudioManager(const boost::weak_ptr<ISettingsManager>& settings, std::shared_ptr<ISoundSystem> system = nullptr,
               ITimerSource* timers = nullptr);
  ~AudioManager() override;

  bool IsHeadsetProfile() override;
  VolumeSignal::Connection ConnectOnSpeakerVolumeChanged(const VolumeSignal::Slot& slot) override {
    return speakerVolumeChanged_.Connect(slot);
  }
  MuteSignal::Connection ConnectOnMicMuteChanged(const MuteSignal::Slot& slot) override {
    return micMuteChanged_.Connect(slot);
  }
  MuteSignal::Connection ConnectOnSpeakerMuteChanged(const MuteSignal::Slot& slot) override {
    return speakerMuteChanged_.Connect(slot);
  }
  DevicesSignal::Connection ConnectOnSoundDevicesChanged(const DevicesSignal::Slot& slot) override {
    return soundDevicesChanged_.Connect(slot);
  }
  ExistsSignal::Connection ConnectOnSoundCardExistsChanged(const ExistsSignal::Slot& slot) override {
    return soundCardExistsChanged_.Connect(slot);
  }
  void SetSpeakerVolume(int volume) override;
  int GetSpeakerVolume() override;
  void SetSpeakerMute(bool mute) override;
  bool GetSpeakerMute() override;
  bool GetMicMute() override;
  void SetMicMute(bool mute) override;
  bool IsSoundCardPresent() override { return soundExists_; }
  std::wstring GetSoundServerProblem() override { return soundServerProblem_; }
  SoundDeviceIds GetSoundDeviceIds() override { return currentIds_; }
  SoundDeviceNames GetSoundDeviceNames() override { return currentNames_; }
  // Empty: the audio manager is given no provider.
  std::wstring ForwardToProvider(const std::wstring& request) override;

  // Resolves the configured devices against those present now (the 10 s
  // check runs it too).
  void CheckSoundDevices();

 private:
  // The mute of one line (the microphone, the speaker) with its control.
  struct MuteLine {
    // Out of line: the control's type is known there only.
    MuteLine(MuteSignal& changed, bool tellsUntaken, const wchar_t* failure);
    ~MuteLine();

    std::unique_ptr<wave::LineControl> control;
    MuteSignal::Connection connection;
    MuteSignal& changed;
    // The microphone's mute is told when asked for even when no device takes
    // it; the speaker's only as a device has it (false without one).
    const bool tellsUntaken;
    const wchar_t* const failure;
    // The user's mute, asked for here or changed elsewhere (the desktop's
    // settings) as the control told: what a rebuild gives the new device,
    // even while the change is still on its way to the server.
    bool wanted = false;
    // What the listeners were told last: a state told again is no change.
    bool told = false;
    // A mute the device could not take yet: given to it when its control
    // first tells its state.
    bool apply = false;
    // What the control told last (or held when it was made): it tells only a
    // state other than that one.
    std::optional<bool> reported;
    std::unique_ptr<IOneShotTimer> pendingTell;
  };

  void ReadSoundDevicesToUse(bool headset);
  void UpdateLineControls();
  void MakeLineControl(MuteLine& line, bool isOutput, int waveDeviceId);
  void OnAudioSettingsChanged();
  void ArmDeviceCheck();
  void Ask(MuteLine& line, bool mute);
  void TellLater(MuteLine& line);
  void OnControlMute(MuteLine& line, bool mute);

  boost::weak_ptr<ISettingsManager> settings_;
  std::shared_ptr<ISoundSystem> system_;
  ITimerSource& timers_;
  ISettingsManager::ChangeSignal::Connection profileConnection_;
  ISettingsManager::ChangeSignal::Connection speakerConnection_;
  ISettingsManager::ChangeSignal::Connection headsetConnection_;
  MuteSignal micMuteChanged_;
  MuteSignal speakerMuteChanged_;
  VolumeSignal speakerVolumeChanged_;
  MuteLine mic_{micMuteChanged_, true, L"AudioManager::SetMicMute, Can't SetMute on mic line control "};
  MuteLine speaker_{speakerMuteChanged_, false, L"AudioManager::SetSpeakerMute: Can't set speaker mute: "};
  VolumeSignal::Connection speakerVolumeConnection_;
  SoundDeviceNames soundDevicesToUse_;
  SoundDeviceNames currentNames_;
  SoundDeviceIds currentIds_;
  DevicesSignal soundDevicesChanged_;
  ExistsSignal soundCardExistsChanged_;
  std::unique_ptr<IOneShotTimer> deviceCheck_;
  bool soundExists_ = false;
  // Why the last check could not ask the server; logged when it changes,
  // not at every check.
  std::wstring soundServerProblem_;
  // Never set: nothing in the program provides further audio answers.
  std::shared_ptr<ISoundSettingsProvider> provider_;
};

}  // namespace mdl
