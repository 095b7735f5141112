/*
 * Codes each sample as one byte, and hands decoded audio to the pitch concealer so that Conceal
 * can build on what was last received.
 */
#include "sonvex/g711_codec.h"

#include <algorithm>

#include "sonvex/g711.h"

namespace sonvex {

int G711Encoder::Encode(const std::int16_t* audio, std::uint8_t* payload, std::size_t maxBytes) {
  // A packet of 160 samples needs 160 bytes; with less room nothing is written.
  if (maxBytes < samples_) return -1;
  for (std::size_t i = 0; i < samples_; ++i)
    payload[i] = law_ == G711Law::Ulaw ? LinearToUlaw(audio[i]) : LinearToAlaw(audio[i]);
  return static_cast<int>(samples_);
}

G711Decoder::G711Decoder(G711Law law) : law_(law) {}

G711Decoder::~G711Decoder() = default;

int G711Decoder::Decode(const std::uint8_t* payload, std::size_t bytes, std::int16_t* audio, std::size_t maxSamples) {
  // Input beyond maxSamples is dropped, and the concealer hears just the n samples written.
  std::size_t n = std::min(bytes, maxSamples);
  for (std::size_t i = 0; i < n; ++i) audio[i] = law_ == G711Law::Ulaw ? UlawToLinear(payload[i]) : AlawToLinear(payload[i]);
  plc_.Received(audio, n);
  return static_cast<int>(n);
}

int G711Decoder::Conceal(std::int16_t* audio, std::size_t samples) {
  plc_.FillIn(audio, samples);
  return static_cast<int>(samples);
}

}  // namespace sonvex
