#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sonvex {

// Tells a tone held into the microphone (a test tone, a note held on an
// instrument) from the sounds noise suppression is for: a frame whose energy
// is nearly all one sinusoid, loud enough to be meant, at the same pitch for
// a fifth of a second. The noise suppressor learns any steady sound as the
// room's noise and takes it away within a second or two; speech, whose pitch
// moves and whose energy is spread over harmonics and noise, never holds.
// One 10 ms frame at the engine's rate at a time.
class HeldTone {
 public:
  static constexpr int kHoldFrames = 20;     // 200 ms at one pitch
  static constexpr int kReleaseFrames = 5;   // 50 ms without it ends it
  static constexpr double kLeastRms = 100;   // about -50 dBFS
  static constexpr double kLeastShare = 0.8; // of the frame's energy in the sinusoid

  // Takes the frame (as heard, before any processing); true while a tone
  // is held.
  bool Feed(const std::int16_t* frame, std::size_t samples, int rateHz);
  bool Held() const { return held_; }

 private:
  // The frame's pitch in Hz when its energy is nearly all one sinusoid,
  // else 0.
  double TonalPitch(const std::int16_t* frame, std::size_t samples, int rateHz);

  std::array<int, 4> crossings_{};  // zero crossings of the last frames
  std::size_t frames_ = 0;
  std::int16_t last_ = 0;
  double pitch_ = 0;
  int steady_ = 0;
  int missing_ = 0;
  bool held_ = false;
};

}  // namespace sonvex
