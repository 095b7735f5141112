#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sonvex {

// Packet loss concealment for codecs without their own (spandsp's pitch
// repetition, fading out over a long loss).
class Concealer {
 public:
  Concealer();
  ~Concealer();
  Concealer(const Concealer&) = delete;
  Concealer& operator=(const Concealer&) = delete;

  // Audio that arrived: remembered as the base of later fill-ins.
  void Received(std::int16_t* audio, std::size_t samples);
  // Writes `samples` samples of replacement audio.
  void FillIn(std::int16_t* audio, std::size_t samples);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sonvex
