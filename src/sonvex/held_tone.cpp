/*
 * Finds a steady sinusoid frame by frame. Feed gets a pitch from TonalPitch, which estimates it
 * from zero crossings and confirms it by the energy at that frequency, then counts agreeing
 * frames. State carries over between calls, so frames must come in order, at one length and rate.
 */
#include "sonvex/held_tone.h"

#include <cmath>
#include <numeric>

namespace sonvex {

double HeldTone::TonalPitch(const std::int16_t* frame, std::size_t samples, int rateHz) {
  int crossings = 0;
  double energy = 0;
  std::int16_t previous = last_;
  for (std::size_t i = 0; i < samples; ++i) {
    if ((frame[i] >= 0) != (previous >= 0)) ++crossings;
    previous = frame[i];
    energy += static_cast<double>(frame[i]) * frame[i];
  }
  last_ = previous;
  // Stored before the early returns, so quiet frames move the ring on too. With 480 samples at
  // 48000 Hz, four frames last 40 ms: 80 crossings give 1000 Hz.
  crossings_[frames_++ % crossings_.size()] = crossings;
  if (samples == 0 || std::sqrt(energy / static_cast<double>(samples)) < kLeastRms) return 0;
  if (frames_ < crossings_.size()) return 0;
  // Two crossings a period, counted over the last frames for a finer pitch.
  const double seconds = static_cast<double>(samples * crossings_.size()) / rateHz;
  const double pitch = std::accumulate(crossings_.begin(), crossings_.end(), 0) / (2.0 * seconds);
  if (pitch < 50 || pitch > rateHz / 8.0) return 0;
  // The share of the frame's energy at that pitch (Goertzel).
  const double w = 2 * M_PI * pitch / rateHz;
  const double coefficient = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const double s0 = frame[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // About 1 for a pure sine; the loudness test above has ruled out zero energy.
  const double share = 2 * power / (static_cast<double>(samples) * energy);
  return share >= kLeastShare ? pitch : 0;
}

bool HeldTone::Feed(const std::int16_t* frame, std::size_t samples, int rateHz) {
  const double pitch = TonalPitch(frame, samples, rateHz);
  if (pitch > 0 && pitch_ > 0 && std::abs(pitch - pitch_) <= 0.03 * pitch_) {
    pitch_ = 0.9 * pitch_ + 0.1 * pitch;
    ++steady_;
    missing_ = 0;
  } else if (pitch > 0) {
    pitch_ = pitch;
    steady_ = 1;
    missing_ = 0;
  } else if (++missing_ >= kReleaseFrames) {
    pitch_ = 0;
    steady_ = 0;
  }
  if (steady_ >= kHoldFrames) held_ = true;
  // A jump to another pitch sets steady_ to 1, which leaves held_ as it was.
  if (steady_ == 0) held_ = false;
  return held_;
}

}  // namespace sonvex
