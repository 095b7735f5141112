#include "platform/linux/audio/line_control_impl_pulse.h"

#include <boost/bind/bind.hpp>
#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/line_volume.h"
#include "platform/linux/audio/sound_server.h"
#include "platform/mixer_exception.h"

namespace wave {

namespace {
constexpr std::uint32_t kNoIndex = 0xffffffffU;
}

std::unique_ptr<LineControl> LineControl::Create(bool isOutput, int waveDeviceId) {
  return Create(isOutput, waveDeviceId, audio::SoundServer::Default());
}

std::unique_ptr<LineControl> LineControl::Create(bool isOutput, int waveDeviceId,
                                                 const std::shared_ptr<audio::SoundServer>& server) {
  return std::make_unique<LineControlImplPulse>(server, isOutput, waveDeviceId);
}

LineControlImplPulse::LineControlImplPulse(const std::shared_ptr<audio::SoundServer>& server, bool isOutput,
                                           int waveDeviceId)
    : isOutput_(isOutput),
      index_(kNoIndex),
      alive_(std::make_shared<bool>(true)),
      client_(server->Address(),
              isOutput ? audio::PulseClient::kWatchSinks : audio::PulseClient::kWatchSources,
              [this](const audio::ServerNotice& notice) { OnNotice(notice); }) {
  const audio::SoundDevice device = audio::FindDevice(client_, server->Ids(), isOutput, waveDeviceId);
  name_ = device.name;
  index_ = device.index;
  cachedMute_ = device.muted;
  cachedVolume_ = audio::LineVolumeFromServer(device.volume);
  BLOG_DEBUG(::wave::log_channel::audio) << L"Line control for " << brisol::Utf8ToWide(name_) << L": mute "
                                         << cachedMute_ << L", volume " << cachedVolume_;
}

LineControlImplPulse::~LineControlImplPulse() { *alive_ = false; }

audio::SoundDevice LineControlImplPulse::Read() {
  audio::SoundDevice device = client_.GetDevice(isOutput_, name_);
  // After the server came back the device has a new index.
  index_ = device.index;
  return device;
}

bool LineControlImplPulse::GetMute() { return Read().muted; }

void LineControlImplPulse::SetMute(bool mute) { client_.SetMute(isOutput_, name_, mute); }

int LineControlImplPulse::GetVolume() { return audio::LineVolumeFromServer(Read().volume); }

void LineControlImplPulse::SetVolume(int volume) {
  client_.SetVolume(isOutput_, name_, audio::ServerVolumeFromLine(volume));
}

void LineControlImplPulse::OnNotice(const audio::ServerNotice& notice) {
  if (notice.event == audio::ServerEvent::DeviceChanged && notice.isOutput == isOutput_ &&
      notice.index == index_ && !reportPending_.exchange(true)) {
    switcher_.Post(boost::bind(&LineControlImplPulse::OnChangeReport, this));
  }
}

void LineControlImplPulse::OnChangeReport() {
  reportPending_ = false;
  audio::SoundDevice device;
  try {
    device = Read();
  } catch (const MixerException& e) {
    BLOG_DEBUG(::wave::log_channel::audio)
        << L"Can't read " << brisol::Utf8ToWide(name_) << L" after its change: "
        << brisol::Utf8ToWide(boost::diagnostic_information(e));
    return;
  }
  OnVolumeNotification(device.muted, audio::LineVolumeFromServer(device.volume));
}

void LineControlImplPulse::OnVolumeNotification(bool muted, int volume) {
  const std::shared_ptr<bool> alive = alive_;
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
