#include "sonvex/audio_processor.h"

#include <algorithm>

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include "sonvex/audio_device.h"
#include "sonvex/echo_reference.h"

namespace sonvex {
namespace {

void Fill(webrtc::AudioFrame& f, const std::int16_t* frame) {
  f.UpdateFrame(0, 0, frame, kFrameSamples, kEngineRateHz, webrtc::AudioFrame::kNormalSpeech,
                webrtc::AudioFrame::kVadUnknown, 1);
}

webrtc::NoiseSuppression::Level NsLevel(webrtc::NsModes mode) {
  switch (mode) {
    case webrtc::kNsLowSuppression:
      return webrtc::NoiseSuppression::kLow;
    case webrtc::kNsHighSuppression:
      return webrtc::NoiseSuppression::kHigh;
    case webrtc::kNsVeryHighSuppression:
      return webrtc::NoiseSuppression::kVeryHigh;
    default:
      return webrtc::NoiseSuppression::kModerate;
  }
}

}  // namespace

AudioProcessor::AudioProcessor() : reference_(std::make_unique<EchoReference>()) {
  webrtc::Config config;
  config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
  // The library's own default is its newer gain controller, which is made
  // for a microphone with an analog volume: it sets the digital stage to a
  // fixed gain and steers a volume nobody applies here, so the adaptive
  // digital control asked for never ran, and it lifted what was left of the
  // echo by some 3 dB. The classic controller does what its mode says.
  config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
  apm_.reset(webrtc::AudioProcessing::Create(config));
  if (apm_) {
    apm_->high_pass_filter()->Enable(true);
    apm_->echo_cancellation()->enable_drift_compensation(false);
    // High suppression took the near end's voice down by some 35 dB while
    // the far end talked (a call that is no longer full duplex); low keeps
    // it within a few dB and still removes the echo once converged.
    apm_->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kLowSuppression);
    apm_->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
  }
}

AudioProcessor::~AudioProcessor() = default;

bool AudioProcessor::SetEc(bool enable, webrtc::EcModes mode) {
  if (!apm_) return false;
  if (mode == webrtc::kEcAecm) return false;  // the mobile canceller is not offered
  if (apm_->echo_cancellation()->Enable(enable) != 0) return false;
  ec_ = enable;
  if (mode != webrtc::kEcUnchanged) ecMode_ = mode;
  return true;
}

bool AudioProcessor::SetNs(bool enable, webrtc::NsModes mode) {
  if (!apm_) return false;
  if (mode != webrtc::kNsUnchanged) {
    if (apm_->noise_suppression()->set_level(NsLevel(mode)) != 0) return false;
    nsMode_ = mode;
  }
  if (apm_->noise_suppression()->Enable(enable && !nsPaused_) != 0) return false;
  ns_ = enable;
  return true;
}

bool AudioProcessor::SetAgc(bool enable, webrtc::AgcModes mode) {
  if (!apm_) return false;
  if (mode == webrtc::kAgcAdaptiveAnalog) return false;  // no analog microphone volume here
  if (mode == webrtc::kAgcFixedDigital) apm_->gain_control()->set_mode(webrtc::GainControl::kFixedDigital);
  if (mode == webrtc::kAgcAdaptiveDigital || mode == webrtc::kAgcDefault)
    apm_->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
  if (apm_->gain_control()->Enable(enable) != 0) return false;
  agc_ = enable;
  if (mode != webrtc::kAgcUnchanged) agcMode_ = mode;
  return true;
}

void AudioProcessor::Played(const std::int16_t* frame, int latencyMs, bool kept) {
  reference_->Played(frame, latencyMs, kept);
}

void AudioProcessor::NearEnd(std::int16_t* frame, bool captured, int captureLatencyMs, std::int64_t position) {
  std::int16_t far[kFrameSamples];
  reference_->Reference(captured, captureLatencyMs, far, position);
  if (!apm_ || !Any()) return;
  if (ec_) {
    webrtc::AudioFrame f;
    Fill(f, far);
    apm_->AnalyzeReverseStream(&f);
  }
  // Digital silence (a muted or virtual source, a null sink's monitor) gives
  // the noise suppressor no floor to learn: it then takes the first steady
  // sound it meets, a held tone, for the noise and turns it down some 12 dB
  // for good. A dither of one step, far below any microphone's own noise,
  // gives it the floor a real room has.
  if (std::all_of(frame, frame + kFrameSamples, [](std::int16_t s) { return s == 0; }))
    for (std::size_t i = 0; i < kFrameSamples; ++i) frame[i] = static_cast<std::int16_t>(dither_() % 3) - 1;
  if (ns_ || nsPaused_) FollowHeldTone(frame);
  webrtc::AudioFrame f;
  Fill(f, frame);
  // The reference is placed against the microphone already.
  apm_->set_stream_delay_ms(EchoReference::kLeadMs);
  if (apm_->ProcessStream(&f) == 0) std::copy(f.data_, f.data_ + kFrameSamples, frame);
}

void AudioProcessor::FollowHeldTone(const std::int16_t* frame) {
  const bool held = heldTone_.Feed(frame, kFrameSamples, kEngineRateHz);
  if (held == nsPaused_) return;
  nsPaused_ = held;
  apm_->noise_suppression()->Enable(ns_ && !held);
}

}  // namespace sonvex
