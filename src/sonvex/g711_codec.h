#pragma once

#include <memory>

#include "sonvex/audio_decoder.h"
#include "sonvex/audio_encoder.h"
#include "sonvex/pitch_concealer.h"

namespace sonvex {

enum class G711Law { Ulaw, Alaw };

class G711Encoder : public webrtc::AudioEncoder {
 public:
  G711Encoder(G711Law law, std::size_t samplesPerPacket) : law_(law), samples_(samplesPerPacket) {}
  int SampleRateHz() const override { return 8000; }
  std::size_t SamplesPerPacket() const override { return samples_; }
  int Encode(const std::int16_t* audio, std::uint8_t* payload, std::size_t maxBytes) override;

 private:
  G711Law law_;
  std::size_t samples_;
};

// Lost packets are filled in by pitch repetition. (spandsp's concealment
// copied its history onto itself with overlapping memcpy, undefined
// behaviour the fuzzer's address sanitizer reported.)
class G711Decoder : public webrtc::AudioDecoder {
 public:
  explicit G711Decoder(G711Law law);
  ~G711Decoder() override;
  int SampleRateHz() const override { return 8000; }
  int Decode(const std::uint8_t* payload, std::size_t bytes, std::int16_t* audio, std::size_t maxSamples) override;
  int Conceal(std::int16_t* audio, std::size_t samples) override;

 private:
  G711Law law_;
  PitchConcealer plc_{8000};
};

}  // namespace sonvex
