#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SpeexResamplerState_;

namespace sonvex {

// Mono rate conversion (speexdsp); the same rate in and out copies.
class Resampler {
 public:
  Resampler(int inRate, int outRate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  int InRate() const { return inRate_; }
  int OutRate() const { return outRate_; }
  // Appends the converted samples to `out`.
  void Process(const std::int16_t* in, std::size_t count, std::vector<std::int16_t>& out);

 private:
  int inRate_;
  int outRate_;
  SpeexResamplerState_* state_ = nullptr;
};

}  // namespace sonvex
