#pragma once

#include <string>

#include "brisolutils/signal.h"
#include "engine/media/sound_devices.h"

namespace mdl {

// Answers the requests of the sound settings' last operation that the
// sound settings do not answer themselves (an audio back end with more to
// tell than the sound server's devices).
class ISoundSettingsProvider {
 public:
  virtual ~ISoundSettingsProvider() = default;
  virtual std::wstring Answer(const std::wstring& request) = 0;
};

// The sound devices in use for the current audio profile and the system-wide
// mute and volume of their microphone and speaker, with a signal for every
// change. GUI thread.
class ISoundSettings {
 public:
  typedef Signal<void(int)> VolumeSignal;
  typedef Signal<void(bool)> MuteSignal;
  typedef Signal<void()> DevicesSignal;
  typedef Signal<void(bool)> ExistsSignal;

  virtual ~ISoundSettings() = default;

  // "/Audio/Profile" is anything but "Speaker".
  virtual bool IsHeadsetProfile() = 0;
  virtual VolumeSignal::Connection ConnectOnSpeakerVolumeChanged(const VolumeSignal::Slot& slot) = 0;
  virtual MuteSignal::Connection ConnectOnMicMuteChanged(const MuteSignal::Slot& slot) = 0;
  virtual MuteSignal::Connection ConnectOnSpeakerMuteChanged(const MuteSignal::Slot& slot) = 0;
  virtual DevicesSignal::Connection ConnectOnSoundDevicesChanged(const DevicesSignal::Slot& slot) = 0;
  virtual ExistsSignal::Connection ConnectOnSoundCardExistsChanged(const ExistsSignal::Slot& slot) = 0;

  // On the speaker line control's scale (0–255). Throws MixerException when it fails.
  virtual void SetSpeakerVolume(int volume) = 0;
  // 0 without a speaker; throws MixerException when it can't be read.
  virtual int GetSpeakerVolume() = 0;
  virtual void SetSpeakerMute(bool mute) = 0;
  // False without a speaker; throws MixerException when it can't be read.
  virtual bool GetSpeakerMute() = 0;
  virtual bool GetMicMute() = 0;
  virtual void SetMicMute(bool mute) = 0;
  // The resolved input and output devices both exist.
  virtual bool IsSoundCardPresent() = 0;
  // Why the sound server could not be asked for its devices at the last
  // check (it is not running, it does not answer); empty when it could.
  virtual std::wstring GetSoundServerProblem() { return std::wstring(); }
  virtual SoundDeviceIds GetSoundDeviceIds() = 0;
  virtual SoundDeviceNames GetSoundDeviceNames() = 0;
  // Hands `request` to the provider of further answers and returns its
  // answer; empty when there is none (the program sets none).
  virtual std::wstring ForwardToProvider(const std::wstring& request) = 0;
};

}  // namespace mdl
