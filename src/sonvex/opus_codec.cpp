/*
 * Wraps libopus for mono voice at 48 kHz. The constructors create the codec state and leave it
 * null on failure; the destructors free it. For a lost packet the decoder either recovers audio
 * from the packet after it or conceals, and both advance the same state, so calls must follow
 * playout order.
 */
#include "sonvex/opus_codec.h"

#include <algorithm>

#include <opus/opus.h>

namespace sonvex {

OpusVoiceEncoder::OpusVoiceEncoder(std::size_t samplesPerPacket, int bitrate) : samples_(samplesPerPacket) {
  int err = 0;
  state_ = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &err);
  if (err != OPUS_OK) {
    state_ = nullptr;
    return;
  }
  opus_encoder_ctl(state_, OPUS_SET_BITRATE(bitrate > 0 ? bitrate : 32000));
  opus_encoder_ctl(state_, OPUS_SET_INBAND_FEC(1));
  // Opus spends bits on in-band FEC only when it is told to expect loss, so this goes with the
  // line above.
  opus_encoder_ctl(state_, OPUS_SET_PACKET_LOSS_PERC(5));
}

OpusVoiceEncoder::~OpusVoiceEncoder() {
  if (state_) opus_encoder_destroy(state_);
}

int OpusVoiceEncoder::Encode(const std::int16_t* audio, std::uint8_t* payload, std::size_t maxBytes) {
  int n = opus_encode(state_, audio, static_cast<int>(samples_), payload, static_cast<opus_int32>(maxBytes));
  return n < 0 ? -1 : n;
}

OpusVoiceDecoder::OpusVoiceDecoder() {
  int err = 0;
  state_ = opus_decoder_create(48000, 1, &err);
  if (err != OPUS_OK) state_ = nullptr;
}

OpusVoiceDecoder::~OpusVoiceDecoder() {
  if (state_) opus_decoder_destroy(state_);
}

int OpusVoiceDecoder::Decode(const std::uint8_t* payload, std::size_t bytes, std::int16_t* audio,
                             std::size_t maxSamples) {
  if (!state_) return -1;
  int n = opus_decode(state_, payload, static_cast<opus_int32>(bytes), audio, static_cast<int>(maxSamples), 0);
  return n < 0 ? -1 : n;
}

int OpusVoiceDecoder::Conceal(std::int16_t* audio, std::size_t samples) {
  // A null payload makes Opus extrapolate; samples must be a multiple of 2.5 ms (120). On failure
  // silence fills the gap, so the caller gets audio either way.
  int n = state_ ? opus_decode(state_, nullptr, 0, audio, static_cast<int>(samples), 0) : -1;
  if (n < 0) {
    std::fill(audio, audio + samples, std::int16_t{0});
    n = static_cast<int>(samples);
  }
  return n;
}

}  // namespace sonvex

namespace sonvex {

// Call this for the lost packet before Decode gets the same nextPayload; samples is the length of
// the loss.
int OpusVoiceDecoder::DecodeRedundant(const std::uint8_t* nextPayload, std::size_t bytes, std::int16_t* audio,
                                      std::size_t samples) {
  if (!state_) return -1;
  // Without redundancy in the packet Opus conceals, which is the fallback anyway.
  int n = opus_decode(state_, nextPayload, static_cast<opus_int32>(bytes), audio, static_cast<int>(samples), 1);
  return n < 0 ? -1 : n;
}

}  // namespace sonvex
