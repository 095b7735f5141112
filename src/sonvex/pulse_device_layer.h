#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sonvex/audio_device.h"

namespace sonvex {

// The sound server's devices (PulseAudio), on a connection and loop thread
// of the layer's own. Names are the devices' descriptions cut to 31
// characters, as the voice engine compares them with the program's device
// names; the identifier is the server's device name. Capture lists leave
// out the monitors of playback devices (they can still be opened by name).
// Streams are 48 kHz mono; playback holds about `bufferMs` of audio, which
// the echo canceller is told.
class PulseDeviceLayer : public IDeviceLayer {
 public:
  using Properties = std::vector<std::pair<std::string, std::string>>;
  // server: null for the user's default server. properties: set on every
  // stream (the engine hands the program's call-stream properties).
  PulseDeviceLayer(const char* server, Properties properties, int bufferMs = 40);
  ~PulseDeviceLayer() override;
  PulseDeviceLayer(const PulseDeviceLayer&) = delete;
  PulseDeviceLayer& operator=(const PulseDeviceLayer&) = delete;

  bool Connected() const;
  std::vector<AudioDeviceInfo> PlayoutDevices() override;
  std::vector<AudioDeviceInfo> RecordingDevices() override;
  std::unique_ptr<IPlayoutDevice> OpenPlayout(const AudioDeviceInfo& device) override;
  std::unique_ptr<ICaptureDevice> OpenRecording(const AudioDeviceInfo& device) override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
  Properties properties_;
  int bufferMs_;
};

}  // namespace sonvex
