#include "platform/linux/audio/pulse_wave_output.h"

#include <utility>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/pulse_connection.h"
#include "platform/linux/audio/pulse_wave_stream.h"
#include "platform/wave_device_ids.h"

namespace wave {

PulseWaveOutput::PulseWaveOutput(std::string server, SinkNames sinkNames, std::chrono::milliseconds timeout)
    : server_(std::move(server)),
      sinkNames_(sinkNames ? std::move(sinkNames) : SinkNames(&OutputDeviceName)),
      timeout_(timeout) {}

PulseWaveOutput::~PulseWaveOutput() = default;

bool PulseWaveOutput::Connect(std::string& whyNot) { return Connection(whyNot) != nullptr; }

int PulseWaveOutput::Query(int device, const WaveFormat& format) {
  return IsPlayable(format) ? kWaveOk : kWaveBadFormat;
}

int PulseWaveOutput::Open(int device, const WaveFormat& format, std::function<void()> done,
                          std::unique_ptr<IWaveStream>& stream) {
  if (!IsPlayable(format)) {
    return kWaveBadFormat;
  }
  // An id that names no device present now (a headset unplugged since it was chosen) plays on the
  // default sink: a ring tone heard elsewhere beats a call that rings unheard.
  const std::string sink = device == -1 ? std::string() : sinkNames_(device);
  std::string whyNot;
  std::shared_ptr<PulseConnection> connection = Connection(whyNot);
  if (!connection && !warned_) {
    BLOG_WARNING(log_channel::audio) << L"Can't reach the sound server: " << brisol::Utf8ToWide(whyNot);
  } else if (connection && warned_) {
    BLOG_INFO(log_channel::audio) << L"The sound server answers again";
  }
  warned_ = !connection;
  if (!connection) {
    return kWaveNoServer;
  }
  return PulseWaveStream::Open(connection, sink, format, std::move(done), timeout_, stream);
}

std::shared_ptr<PulseConnection> PulseWaveOutput::Connection(std::string& whyNot) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (connection_) {
    PulseConnection::Lock lock(*connection_);
    if (connection_->IsReady()) {
      return connection_;
    }
  }
  // Streams still on the old connection keep it until they go.
  connection_ = PulseConnection::Connect(server_, timeout_, whyNot);
  return connection_;
}

}  // namespace wave
