/*
 * Wraps spandsp's G.722 encoder and decoder, whose states carry over from one packet to the next,
 * so packets must pass through in stream order. Decoded audio also feeds the concealer used for
 * gaps.
 */
#include "sonvex/g722_codec.h"

#include <spandsp.h>

namespace sonvex {

G722Encoder::G722Encoder(std::size_t samplesPerPacket)
    : samples_(samplesPerPacket), state_(g722_encode_init(nullptr, 64000, 0)) {}

G722Encoder::~G722Encoder() { g722_encode_free(state_); }

int G722Encoder::Encode(const std::int16_t* audio, std::uint8_t* payload, std::size_t maxBytes) {
  // Each byte carries two samples: 320 samples fill 160 bytes.
  if (maxBytes < samples_ / 2) return -1;
  return g722_encode(state_, payload, audio, static_cast<int>(samples_));
}

G722Decoder::G722Decoder() : state_(g722_decode_init(nullptr, 64000, 0)) {}

G722Decoder::~G722Decoder() {
  g722_decode_free(state_);
}

int G722Decoder::Decode(const std::uint8_t* payload, std::size_t bytes, std::int16_t* audio, std::size_t maxSamples) {
  // Shortens the input so that two samples per byte cannot overrun the audio buffer.
  if (bytes * 2 > maxSamples) bytes = maxSamples / 2;
  int n = g722_decode(state_, audio, payload, static_cast<int>(bytes));
  if (n > 0) plc_.Received(audio, static_cast<std::size_t>(n));
  return n;
}

int G722Decoder::Conceal(std::int16_t* audio, std::size_t samples) {
  plc_.FillIn(audio, samples);
  return static_cast<int>(samples);
}

}  // namespace sonvex
