/*
 * Declares the Opus voice encoder and decoder behind the webrtc interfaces, each owning one
 * libopus state for its lifetime. A failed creation shows as a null state: check IsValid() before
 * calling Encode, while the decoder tests for null itself.
 */
#pragma once

#include "sonvex/audio_decoder.h"
#include "sonvex/audio_encoder.h"

// Declared here so that users of this header need not include the Opus headers.
struct OpusEncoder;
struct OpusDecoder;

namespace sonvex {

// Mono Opus at 48 kHz for voice, with in-band FEC.
class OpusVoiceEncoder : public webrtc::AudioEncoder {
 public:
  OpusVoiceEncoder(std::size_t samplesPerPacket, int bitrate);
  ~OpusVoiceEncoder() override;
  bool IsValid() const { return state_ != nullptr; }
  int SampleRateHz() const override { return 48000; }
  std::size_t SamplesPerPacket() const override { return samples_; }
  int Encode(const std::int16_t* audio, std::uint8_t* payload, std::size_t maxBytes) override;

 private:
  // Samples read by each Encode call; must be an Opus frame length, such as 960 for 20 ms.
  std::size_t samples_;
  OpusEncoder* state_ = nullptr;
};

// Decodes mono or stereo packets to mono; concealment is Opus's own.
class OpusVoiceDecoder : public webrtc::AudioDecoder {
 public:
  OpusVoiceDecoder();
  ~OpusVoiceDecoder() override;
  int SampleRateHz() const override { return 48000; }
  int Decode(const std::uint8_t* payload, std::size_t bytes, std::int16_t* audio, std::size_t maxSamples) override;
  int Conceal(std::int16_t* audio, std::size_t samples) override;
  int DecodeRedundant(const std::uint8_t* nextPayload, std::size_t bytes, std::int16_t* audio,
                      std::size_t samples) override;

 private:
  OpusDecoder* state_ = nullptr;
};

}  // namespace sonvex
