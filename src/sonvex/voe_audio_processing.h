#pragma once

#include <webrtc/common_types.h>

namespace webrtc {

// Processing of the microphone signal (echo, noise, gain), shared by all
// channels.
class VoEAudioProcessing {
 public:
  virtual int SetEcStatus(bool enable, EcModes mode = kEcUnchanged) = 0;
  virtual int GetEcStatus(bool& enabled, EcModes& mode) = 0;
  virtual int SetNsStatus(bool enable, NsModes mode = kNsUnchanged) = 0;
  virtual int GetNsStatus(bool& enabled, NsModes& mode) = 0;
  virtual int SetAgcStatus(bool enable, AgcModes mode = kAgcUnchanged) = 0;
  virtual int GetAgcStatus(bool& enabled, AgcModes& mode) = 0;

 protected:
  virtual ~VoEAudioProcessing() = default;
};

}  // namespace webrtc
