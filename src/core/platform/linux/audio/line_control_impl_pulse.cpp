/*
 * Turns a wave device id into a device name and offers that device's mute and volume through the
 * server's watch. Reads look the device up in the watch each time; writes look it up first and
 * then pass the change on. Change reports are posted through the thread switcher, compared with
 * the cached state there, and signalled only where they differ.
 */
#include "platform/linux/audio/line_control_impl_pulse.h"

#include <pulse/def.h>

#include <boost/bind/bind.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/device_id_map.h"
#include "platform/linux/audio/line_volume.h"
#include "platform/linux/audio/sound_server.h"
#include "platform/mixer_exception.h"

namespace wave {

namespace {

[[noreturn]] void UnknownDevice(int waveDeviceId) {
  MDL_THROW(MixerException() << mdl::err_msg("VistaGetAudioEndpoint, unknown sound device id")
                             << mdl::err_code(waveDeviceId));
}

}  // namespace

std::unique_ptr<LineControl> LineControl::Create(bool isOutput, int waveDeviceId) {
  return Create(isOutput, waveDeviceId, audio::SoundServer::Default());
}

std::unique_ptr<LineControl> LineControl::Create(bool isOutput, int waveDeviceId,
                                                 const std::shared_ptr<audio::SoundServer>& server) {
  audio::ServerWatch& watch = server->Watch();
  const audio::ServerWatch::Devices present = watch.List(isOutput);
  if (present.listed) {
    const audio::NumberedDevices numbered = audio::NumberDevices(present.devices, server->Ids(), isOutput);
    const auto found = numbered.find(waveDeviceId);
    if (found != numbered.end()) {
      return std::make_unique<LineControlImplPulse>(server, isOutput, found->second.name);
    }
  }
  // The server has not answered yet, or is away, or the device monitor (its own connection) saw a
  // device come that the watch has not heard of yet: a device numbered before gets a control that
  // comes alive when the watch has it.
  const std::optional<std::string> name = server->Ids().Name(isOutput, waveDeviceId);
  // An id that was never numbered has no name to wait for, so this is the case that throws.
  if (!name) {
    UnknownDevice(waveDeviceId);
  }
  return std::make_unique<LineControlImplPulse>(server, isOutput, *name);
}

LineControlImplPulse::LineControlImplPulse(std::shared_ptr<audio::SoundServer> server, bool isOutput,
                                           std::string name)
    : server_(std::move(server)),
      watch_(server_->Watch()),
      isOutput_(isOutput),
      name_(std::move(name)),
      alive_(std::make_shared<bool>(true)) {
  // Subscribing before the first Find leaves no gap: a change between the two is still reported,
  // and the comparison with the cached values drops it if Find already saw it.
  subscription_ = watch_.Subscribe([this] {
    // exchange returns the previous value, so of three reports in quick succession the first posts
    // and the other two find the flag set.
    if (!reportPending_.exchange(true)) {
      switcher_.Post(boost::bind(&LineControlImplPulse::OnChangeReport, this));
    }
  });
  // The signals tell of changes after this; a state not known yet is told when it is.
  if (const std::optional<audio::SoundDevice> device = watch_.Find(isOutput_, name_)) {
    cachedMute_ = device->muted;
    cachedVolume_ = audio::LineVolumeFromServer(device->volume);
  }
  BLOG_DEBUG(::wave::log_channel::audio) << L"Line control for " << brisol::Utf8ToWide(name_)
                                         << (cachedMute_ ? L"" : L", whose state is not known yet");
}

// The flag is for an OnVolumeNotification still on the stack when one of its slots deletes the
// control.
LineControlImplPulse::~LineControlImplPulse() {
  *alive_ = false;
  subscription_.reset();
}

audio::SoundDevice LineControlImplPulse::Current() const {
  std::optional<audio::SoundDevice> device = watch_.Find(isOutput_, name_);
  if (!device) {
    MDL_THROW(MixerException() << mdl::err_msg("LineControl, the sound server has no device " + name_ + " now")
                               << mdl::err_code(PA_ERR_NOENTITY));
  }
  return std::move(*device);
}

bool LineControlImplPulse::GetMute() { return Current().muted; }

void LineControlImplPulse::SetMute(bool mute) {
  // Called for its exception alone: a device that is not there throws here, before the change is
  // handed to the watch.
  Current();
  watch_.SetMute(isOutput_, name_, mute);
}

int LineControlImplPulse::GetVolume() { return audio::LineVolumeFromServer(Current().volume); }

void LineControlImplPulse::SetVolume(int volume) {
  Current();
  watch_.SetVolume(isOutput_, name_, audio::ServerVolumeFromLine(volume));
}

void LineControlImplPulse::OnChangeReport() {
  // Cleared before the state is read, so a change arriving after Find posts again; clearing it
  // afterwards could swallow that report.
  reportPending_ = false;
  const std::optional<audio::SoundDevice> device = watch_.Find(isOutput_, name_);
  // Gone, or the server away: nothing to tell until it is back.
  if (device) {
    OnVolumeNotification(device->muted, audio::LineVolumeFromServer(device->volume));
  }
}

void LineControlImplPulse::OnVolumeNotification(bool muted, int volume) {
  // The local copy keeps the flag readable after a slot has destroyed this object, and alive_ with
  // it.
  const std::shared_ptr<bool> alive = alive_;
  // An empty optional differs from any value, so the first known state raises both signals, even
  // when it is unmuted at volume 0.
  if (muted != cachedMute_) {
    cachedMute_ = muted;
    muteChanged_(muted);
    if (!*alive) {
      return;
    }
  }
  if (volume != cachedVolume_) {
    cachedVolume_ = volume;
    volumeChanged_(volume);
  }
}

}  // namespace wave
