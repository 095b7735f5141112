#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/audio/iwave_output.h"

namespace wave {

class PulseConnection;

// Plays on the sound server (PulseAudio, or a server that speaks its protocol), on the sink that
// the device id names, or on the default sink for -1 and for ids that name no sink now. A connection that broke is made again on the next Open, so sounds come back
// when the server restarts.
class PulseWaveOutput : public IWaveOutput {
 public:
  // The sink name of a device id: empty when no such device is present. Default: OutputDeviceName.
  typedef std::function<std::string(int device)> SinkNames;

  // `server` empty: the server libpulse finds itself (PULSE_SERVER, the user's runtime folder).
  explicit PulseWaveOutput(std::string server = std::string(), SinkNames sinkNames = SinkNames(),
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  ~PulseWaveOutput() override;

  // Connects now; false, with the reason, when the server does not answer. Open logs only changes:
  // the first failure to reach the server and its coming back.
  bool Connect(std::string& whyNot);

  int Query(int device, const WaveFormat& format) override;
  // Fails with kWaveNoServer when the server cannot be reached, else with libpulse's error number.
  int Open(int device, const WaveFormat& format, std::function<void()> done,
           std::unique_ptr<IWaveStream>& stream) override;

 private:
  std::shared_ptr<PulseConnection> Connection(std::string& whyNot);

  const std::string server_;
  const SinkNames sinkNames_;
  const std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::shared_ptr<PulseConnection> connection_;
  bool warned_ = false;  // GUI thread
};

}  // namespace wave
