#include "engine/media/audio/audio_manager.h"

#include <utility>

#include <boost/exception/get_error_info.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/media/audio/isound_system.h"
#include "platform/line_control.h"
#include "platform/mixer_exception.h"

namespace mdl {

namespace {

const wchar_t kProfileKey[] = L"/Audio/Profile";
const wchar_t kSpeakerKey[] = L"/Audio/Speaker";
const wchar_t kHeadsetKey[] = L"/Audio/Headset";
const wchar_t kDefaultDevice[] = L"System default device";

std::wstring Text(const MixerException& e) {
  if (const std::string* detail = boost::get_error_info<mdl::err_msg>(e)) return brisol::Utf8ToWide(*detail);
  return brisol::Utf8ToWide(e.what());
}

// The id of the first device (lowest id first) with exactly that name, else
// the lowest id, else 0.
int Resolve(const wave::DeviceList& devices, const std::wstring& name) {
  for (const auto& [id, deviceName] : devices) {
    if (deviceName == name) return id;
  }
  return devices.empty() ? 0 : devices.begin()->first;
}

std::wstring NameOf(const wave::DeviceList& devices, int id) {
  const auto found = devices.find(id);
  return found == devices.end() ? std::wstring() : found->second;
}

// A control whose device could not take the user's mute tells its state for
// the first time: when that is not what the user asked for, the request goes
// to it now and the report gives way (true).
bool GiveRequestedMute(wave::LineControl* control, bool& apply, bool wanted, bool reported, const wchar_t* failure) {
  const bool give = apply && control && reported != wanted;
  apply = false;
  if (!give) return false;
  try {
    control->SetMute(wanted);
    return true;
  } catch (const MixerException& e) {
    BLOG_WARNING(brisol::log_channel::engine) << failure << Text(e);
    return false;
  }
}

}  // namespace

AudioManager::AudioManager(const boost::weak_ptr<ISettingsManager>& settings, std::shared_ptr<ISoundSystem> system,
                           ITimerSource* timers)
    : settings_(settings),
      system_(system ? std::move(system) : DesktopSoundSystem()),
      timers_(timers ? *timers : GlibTimerSource()) {
  if (auto manager = settings_.lock()) {
    const auto changed = [this] { OnAudioSettingsChanged(); };
    profileConnection_ = manager->ConnectOnChanged(kProfileKey, changed);
    speakerConnection_ = manager->ConnectOnChanged(kSpeakerKey, changed);
    headsetConnection_ = manager->ConnectOnChanged(kHeadsetKey, changed);
  }
  ReadSoundDevicesToUse(IsHeadsetProfile());
  ArmDeviceCheck();
}

AudioManager::~AudioManager() {
  pendingMicNotification_.reset();
  deviceCheck_.reset();
  provider_.reset();
}

std::wstring AudioManager::ForwardToProvider(const std::wstring& request) {
  return provider_ ? provider_->Answer(request) : std::wstring();
}

void AudioManager::ArmDeviceCheck() {
  deviceCheck_ = timers_.StartOneShot(kDeviceCheckMs, [this] {
    // A listener that throws must not end the checks.
    try {
      CheckSoundDevices();
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::engine) << L"AudioManager::CheckSoundDevices: " << brisol::Utf8ToWide(e.what());
    }
    ArmDeviceCheck();
  });
}

bool AudioManager::IsHeadsetProfile() {
  auto manager = settings_.lock();
  return manager && manager->GetString(kProfileKey, L"Speaker") != L"Speaker";
}

void AudioManager::OnAudioSettingsChanged() {
  // Another profile or other devices: the rebuild keeps the user's mute of
  // the microphone (unmuting it here would open the microphone of a call
  // the user muted).
  ReadSoundDevicesToUse(IsHeadsetProfile());
}

void AudioManager::ReadSoundDevicesToUse(bool headset) {
  const std::wstring prefix = std::wstring(L"/Audio/") + (headset ? L"Headset" : L"Speaker");
  if (auto manager = settings_.lock()) {
    soundDevicesToUse_.ringer = manager->GetString(prefix + L"/RingerDevice", kDefaultDevice);
    soundDevicesToUse_.output = manager->GetString(prefix + L"/OutputDevice", kDefaultDevice);
    soundDevicesToUse_.input = manager->GetString(prefix + L"/InputDevice", kDefaultDevice);
  } else {
    soundDevicesToUse_ = {kDefaultDevice, kDefaultDevice, kDefaultDevice};
  }
  CheckSoundDevices();
}

void AudioManager::CheckSoundDevices() {
  const SoundDeviceIds oldIds = currentIds_;
  const SoundDeviceNames oldNames = currentNames_;
  const bool oldExists = soundExists_;

  wave::DeviceList inputs;
  wave::DeviceList outputs;
  std::wstring problem;
  try {
    inputs = system_->GetInputDevices();
    outputs = system_->GetOutputDevices();
  } catch (const MixerException& e) {
    problem = Text(e);
  }
  // Asked again at every check; said when it changes.
  if (problem != soundServerProblem_) {
    if (!problem.empty()) {
      BLOG_WARNING(brisol::log_channel::engine)
          << L"AudioManager::CheckSoundDevices: no sound devices: " << problem << L"; asking again every "
          << kDeviceCheckMs / 1000 << L" s";
    } else {
      BLOG_INFO(brisol::log_channel::engine) << L"AudioManager::CheckSoundDevices: the sound server answers again";
    }
    soundServerProblem_ = problem;
  }
  currentIds_ = {Resolve(inputs, soundDevicesToUse_.input), Resolve(outputs, soundDevicesToUse_.output),
                 Resolve(outputs, soundDevicesToUse_.ringer)};
  currentNames_ = {NameOf(inputs, currentIds_.input), NameOf(outputs, currentIds_.output),
                   NameOf(outputs, currentIds_.ringer)};
  soundExists_ = inputs.count(currentIds_.input) != 0 && outputs.count(currentIds_.output) != 0;

  const bool existsChanged = soundExists_ != oldExists;
  const bool devicesChanged = !(currentIds_ == oldIds) || !(currentNames_ == oldNames);
  if (existsChanged || devicesChanged) UpdateLineControls();
  if (existsChanged) soundCardExistsChanged_(soundExists_);
  if (devicesChanged) soundDevicesChanged_();
}

void AudioManager::UpdateLineControls() {
  // What the user had: the new devices get it too.
  const bool keepMicMute = micMute_;
  const bool keepSpeakerMute = speakerMute_;

  speakerVolumeConnection_.reset();
  speakerMuteConnection_.reset();
  micMuteConnection_.reset();
  speakerControl_.reset();
  micControl_.reset();
  micReported_.reset();
  applyMicMute_ = false;
  applySpeakerMute_ = false;

  if (soundExists_) {
    try {
      micControl_ = system_->CreateLineControl(false, currentIds_.input);
      micMuteConnection_ = micControl_->ConnectOnMuteChanged([this](bool mute) { OnMicControlMute(mute); });
      // A control made for a device whose state is known tells changes from it.
      try {
        micReported_ = micControl_->GetMute();
      } catch (const MixerException&) {
      }
      SetMicMute(keepMicMute);
    } catch (const MixerException& e) {
      micControl_.reset();
      BLOG_WARNING(brisol::log_channel::engine)
          << L"AudioManager::UpdateLineControls: Can't create mic line control " << Text(e);
    }
    try {
      speakerControl_ = system_->CreateLineControl(true, currentIds_.output);
      speakerVolumeConnection_ =
          speakerControl_->ConnectOnVolumeChanged([this](int volume) { speakerVolumeChanged_(volume); });
      speakerMuteConnection_ =
          speakerControl_->ConnectOnMuteChanged([this](bool mute) { OnSpeakerControlMute(mute); });
      SetSpeakerMute(keepSpeakerMute);
    } catch (const MixerException& e) {
      speakerVolumeConnection_.reset();
      speakerMuteConnection_.reset();
      speakerControl_.reset();
      BLOG_WARNING(brisol::log_channel::engine)
          << L"AudioManager::UpdateLineControls: Can't create speaker line line " << Text(e);
    }
    if (speakerControl_) {
      // A device whose state is not known yet tells its volume when it is.
      try {
        speakerVolumeChanged_(speakerControl_->GetVolume());
      } catch (const MixerException& e) {
        BLOG_DEBUG(brisol::log_channel::engine) << L"AudioManager::UpdateLineControls: no speaker volume yet: " << Text(e);
      }
    }
  }
  micMute_ = GetMicMute();
}

bool AudioManager::GetMicMute() {
  if (micControl_ && micControl_->IsValid()) {
    try {
      micMute_ = micControl_->GetMute();
    } catch (const MixerException& e) {
      BLOG_WARNING(brisol::log_channel::engine) << L"AudioManager::GetMicMute: Can't get mic mute state: " << Text(e);
    }
  }
  return micMute_;
}

void AudioManager::SetMicMute(bool mute) {
  if (micControl_ && micControl_->IsValid()) {
    try {
      micControl_->SetMute(mute);
      applyMicMute_ = false;
      // The control tells the change when the server confirms it, but only a
      // state other than the one it told last: back to that one (asked before
      // the server confirmed the user's mute given to a device just heard
      // from), it tells nothing, and the change is told here.
      if (micReported_ == std::optional<bool>(mute) && micMute_ != mute) {
        micMute_ = mute;
        pendingMicNotification_ = timers_.StartOneShot(kMicNotificationMs, [this] { NotifyMicMute(); });
      }
      return;
    } catch (const MixerException& e) {
      BLOG_WARNING(brisol::log_channel::engine)
          << L"AudioManager::SetMicMute, Can't SetMute on mic line control " << Text(e);
      // The device's state is not known yet (a device just plugged in, a server still
      // connecting): what the user asked for goes to it once it is.
      applyMicMute_ = true;
    }
  }
  if (micMute_ == mute) return;
  micMute_ = mute;
  // Told later, as a control would; a report still pending gives way to this one.
  pendingMicNotification_ = timers_.StartOneShot(kMicNotificationMs, [this] { NotifyMicMute(); });
}

void AudioManager::OnMicControlMute(bool mute) {
  micReported_ = mute;
  if (GiveRequestedMute(micControl_.get(), applyMicMute_, micMute_, mute,
                        L"AudioManager::SetMicMute, Can't SetMute on mic line control ")) {
    return;
  }
  micMute_ = mute;
  micMuteChanged_(mute);
}

void AudioManager::OnSpeakerControlMute(bool mute) {
  if (GiveRequestedMute(speakerControl_.get(), applySpeakerMute_, speakerMute_, mute,
                        L"AudioManager::SetSpeakerMute: Can't set speaker mute: ")) {
    return;
  }
  speakerMute_ = mute;
  speakerMuteChanged_(mute);
}

void AudioManager::NotifyMicMute() {
  const bool mute = micMute_;
  micMuteChanged_(mute);
}

bool AudioManager::GetSpeakerMute() {
  if (!speakerControl_ || !speakerControl_->IsValid()) return false;
  try {
    return speakerControl_->GetMute();
  } catch (const MixerException& e) {
    BLOG_WARNING(brisol::log_channel::engine)
        << L"AudioManager::GetSpeakerMute: Can't get speaker mute state: " << Text(e);
    throw;
  }
}

void AudioManager::SetSpeakerMute(bool mute) {
  speakerMute_ = mute;
  if (!speakerControl_ || !speakerControl_->IsValid()) return;
  try {
    speakerControl_->SetMute(mute);
    applySpeakerMute_ = false;
  } catch (const MixerException& e) {
    BLOG_WARNING(brisol::log_channel::engine) << L"AudioManager::SetSpeakerMute: Can't set speaker mute: " << Text(e);
    applySpeakerMute_ = true;
  }
}

int AudioManager::GetSpeakerVolume() {
  if (!speakerControl_) return 0;
  try {
    return speakerControl_->GetVolume();
  } catch (const MixerException& e) {
    BLOG_WARNING(brisol::log_channel::engine) << L"AudioManager::GetSpeakerVolume: Can't get speaker volume: "
                                              << Text(e);
    throw;
  }
}

void AudioManager::SetSpeakerVolume(int volume) {
  if (!speakerControl_) return;
  try {
    speakerControl_->SetVolume(volume);
  } catch (const MixerException& e) {
    BLOG_WARNING(brisol::log_channel::engine) << L"AudioManager::SetSpeakerVolume: Can't set speaker volume: "
                                              << Text(e);
    throw;
  }
}

}  // namespace mdl
