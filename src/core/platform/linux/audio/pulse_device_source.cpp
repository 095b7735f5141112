/*
 * Passes the sound server's notices on to one listener, leaving out changes to a device's own
 * state. Watch stores the listener before it connects the client, whose notices then arrive
 * through OnNotice.
 */
#include "platform/linux/audio/pulse_device_source.h"

#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/mixer_exception.h"

namespace audio {

PulseDeviceSource::PulseDeviceSource(const std::string& server)
    : client_(server, PulseClient::kWatchSinks | PulseClient::kWatchSources | PulseClient::kWatchServer,
              [this](const ServerNotice& notice) { OnNotice(notice); }) {}

bool PulseDeviceSource::Watch(const std::function<void()>& changed) {
  // A later Watch connects again but keeps the first listener, so the function is not replaced
  // while the client's thread may be reading it.
  if (!changed_) {
    changed_ = changed;
  }
  try {
    client_.Connect();
    return true;
  } catch (const MixerException& e) {
    BLOG_INFO(::wave::log_channel::audio)
        << L"Can't watch the sound devices: " << brisol::Utf8ToWide(boost::diagnostic_information(e));
    return false;
  }
}

bool PulseDeviceSource::IsWatching() const { return client_.IsConnected(); }

std::vector<SoundDevice> PulseDeviceSource::List(bool isOutput) { return client_.ListDevices(isOutput); }

void PulseDeviceSource::OnNotice(const ServerNotice& notice) {
  if (notice.event != ServerEvent::DeviceChanged && changed_) {
    changed_();
  }
}

}  // namespace audio
