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

AudioManager::MuteLine::MuteLine(MuteSignal& changed, bool tellsUntaken, const wchar_t* failure)
    : changed(changed), tellsUntaken(tellsUntaken), failure(failure) {}

AudioManager::MuteLine::~MuteLine() = default;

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
  mic_.pendingTell.reset();
  speaker_.pendingTell.reset();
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
  speakerVolumeConnection_.reset();
  for (MuteLine* line : {&speaker_, &mic_}) {
    line->connection.reset();
    line->control.reset();
    line->reported.reset();
    line->apply = false;
  }

  if (soundExists_) {
    MakeLineControl(mic_, false, currentIds_.input);
    MakeLineControl(speaker_, true, currentIds_.output);
    if (speaker_.control) {
      speakerVolumeConnection_ =
          speaker_.control->ConnectOnVolumeChanged([this](int volume) { speakerVolumeChanged_(volume); });
      // A device whose state is not known yet tells its volume when it is.
      try {
        speakerVolumeChanged_(speaker_.control->GetVolume());
      } catch (const MixerException& e) {
        BLOG_DEBUG(brisol::log_channel::engine) << L"AudioManager::UpdateLineControls: no speaker volume yet: " << Text(e);
      }
    }
  }
  // What the user asked for last, confirmed or still on its way to the old
  // device, goes to the new one (or, without one, is only recorded): the
  // state the old control told last would undo a change the user just made.
  Ask(mic_, mic_.wanted);
  Ask(speaker_, speaker_.wanted);
}

void AudioManager::MakeLineControl(MuteLine& line, bool isOutput, int waveDeviceId) {
  try {
    line.control = system_->CreateLineControl(isOutput, waveDeviceId);
  } catch (const MixerException& e) {
    BLOG_WARNING(brisol::log_channel::engine) << L"AudioManager::UpdateLineControls: Can't create "
                                              << (isOutput ? L"speaker" : L"mic") << L" line control " << Text(e);
    return;
  }
  line.connection = line.control->ConnectOnMuteChanged([this, &line](bool mute) { OnControlMute(line, mute); });
  // A control made for a device whose state is known tells changes from it.
  try {
    line.reported = line.control->GetMute();
  } catch (const MixerException&) {
  }
}

void AudioManager::Ask(MuteLine& line, bool mute) {
  line.wanted = mute;
  if (line.control && line.control->IsValid()) {
    try {
      line.control->SetMute(mute);
      line.apply = false;
      // The control tells the change when the server confirms it, but only a
      // state other than the one it told last: that one (asked back before
      // the server confirmed, or what the device of a new control had
      // already) it never tells, and the change is told here.
      if (line.reported == std::optional<bool>(mute)) {
        TellLater(line);
      } else {
        line.pendingTell.reset();
      }
      return;
    } catch (const MixerException& e) {
      BLOG_WARNING(brisol::log_channel::engine) << line.failure << Text(e);
      // The device's state is not known yet (a device just plugged in, a server still
      // connecting): what the user asked for goes to it once it is.
      line.apply = true;
    }
  }
  if (line.tellsUntaken) TellLater(line);
}

void AudioManager::TellLater(MuteLine& line) {
  // Told later, as a control would; a report still pending gives way to this one.
  line.pendingTell = timers_.StartOneShot(kMuteNotificationMs, [&line] {
    if (line.wanted == line.told) return;
    line.told = line.wanted;
    line.changed(line.told);
  });
}

void AudioManager::OnControlMute(MuteLine& line, bool mute) {
  line.reported = mute;
  if (GiveRequestedMute(line.control.get(), line.apply, line.wanted, mute, line.failure)) return;
  line.wanted = mute;
  // A new control's first report of what the old one had told already, or of
  // a change the manager told itself, is no change.
  if (line.told == mute) return;
  line.told = mute;
  line.changed(mute);
}

bool AudioManager::GetMicMute() {
  if (mic_.control && mic_.control->IsValid()) {
    try {
      return mic_.control->GetMute();
    } catch (const MixerException& e) {
      BLOG_WARNING(brisol::log_channel::engine) << L"AudioManager::GetMicMute: Can't get mic mute state: " << Text(e);
    }
  }
  return mic_.wanted;
}

void AudioManager::SetMicMute(bool mute) { Ask(mic_, mute); }

bool AudioManager::GetSpeakerMute() {
  if (!speaker_.control || !speaker_.control->IsValid()) return false;
  try {
    return speaker_.control->GetMute();
  } catch (const MixerException& e) {
    BLOG_WARNING(brisol::log_channel::engine)
        << L"AudioManager::GetSpeakerMute: Can't get speaker mute state: " << Text(e);
    throw;
  }
}

void AudioManager::SetSpeakerMute(bool mute) { Ask(speaker_, mute); }

int AudioManager::GetSpeakerVolume() {
  if (!speaker_.control) return 0;
  try {
    return speaker_.control->GetVolume();
  } catch (const MixerException& e) {
    BLOG_WARNING(brisol::log_channel::engine) << L"AudioManager::GetSpeakerVolume: Can't get speaker volume: "
                                              << Text(e);
    throw;
  }
}

void AudioManager::SetSpeakerVolume(int volume) {
  if (!speaker_.control) return;
  try {
    speaker_.control->SetVolume(volume);
  } catch (const MixerException& e) {
    BLOG_WARNING(brisol::log_channel::engine) << L"AudioManager::SetSpeakerVolume: Can't set speaker volume: "
                                              << Text(e);
    throw;
  }
}

}  // namespace mdl
