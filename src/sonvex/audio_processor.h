#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include <webrtc/common_types.h>

#include "sonvex/held_tone.h"

namespace webrtc {
class AudioProcessing;
}

namespace sonvex {

class EchoReference;

// Echo cancellation, noise suppression and gain control of the microphone
// signal (webrtc-audio-processing), at the engine's rate, 10 ms at a time.
// The echo canceller's far-end signal is what the loudspeaker played, lined
// up with each microphone frame by the devices' latencies (EchoReference).
class AudioProcessor {
 public:
  AudioProcessor();
  ~AudioProcessor();
  bool Valid() const { return apm_ != nullptr; }

  bool SetEc(bool enable, webrtc::EcModes mode);
  bool SetNs(bool enable, webrtc::NsModes mode);
  bool SetAgc(bool enable, webrtc::AgcModes mode);
  bool Ec() const { return ec_; }
  bool Ns() const { return ns_; }
  bool Agc() const { return agc_; }
  webrtc::EcModes EcMode() const { return ecMode_; }
  webrtc::NsModes NsMode() const { return nsMode_; }
  webrtc::AgcModes AgcMode() const { return agcMode_; }

  // A frame handed to the loudspeaker, which held `latencyMs` before it;
  // `kept`: false when the device dropped it.
  void Played(const std::int16_t* frame, int latencyMs, bool kept);
  // Processes a microphone frame the device heard `captureLatencyMs` ago
  // (`captured`: false for the silence used when it had none).
  void NearEnd(std::int16_t* frame, bool captured, int captureLatencyMs, std::int64_t position = -1);

 private:
  bool Any() const { return ec_ || ns_ || agc_; }
  // Noise suppression runs unless a tone is held into the microphone: it
  // would take the tone for the room's noise and turn it down (started
  // again after the tone, it learns the room's noise afresh).
  void FollowHeldTone(const std::int16_t* frame);
  std::unique_ptr<webrtc::AudioProcessing> apm_;
  std::unique_ptr<EchoReference> reference_;
  bool ec_ = false, ns_ = false, agc_ = false;
  webrtc::EcModes ecMode_ = webrtc::kEcDefault;
  webrtc::NsModes nsMode_ = webrtc::kNsDefault;
  webrtc::AgcModes agcMode_ = webrtc::kAgcDefault;
  std::minstd_rand dither_{1};
  HeldTone heldTone_;
  bool nsPaused_ = false;
};

}  // namespace sonvex
