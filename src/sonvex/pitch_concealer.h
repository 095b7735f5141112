#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonvex {

// Packet loss concealment by pitch repetition at any sampling rate: the last
// pitch period is repeated, at full level for the first 10 ms of a loss and
// fading to silence over the next 50 ms, with cross-fades at both ends.
// spandsp's concealer is tuned to 8000 Hz and fades within 25 ms at 16000 Hz,
// so a single lost G.722 packet was heard as a gap.
class PitchConcealer {
 public:
  explicit PitchConcealer(int rate);

  void Received(std::int16_t* audio, std::size_t samples);
  void FillIn(std::int16_t* audio, std::size_t samples);

 private:
  void Remember(const std::int16_t* audio, std::size_t samples);
  float NextConcealed();

  const int rate_;
  const std::size_t minPeriod_, maxPeriod_, overlap_;
  std::vector<float> history_;  // the last good audio, newest at the end
  std::vector<float> cycle_;
  std::size_t position_ = 0;
  std::size_t missing_ = 0;  // samples filled in since the last good audio
};

}  // namespace sonvex
