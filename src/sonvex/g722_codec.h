/*
 * Declares an encoder and a decoder that each own a spandsp state for their whole life, with the
 * decoder adding its own concealer.
 */
#pragma once

#include "sonvex/audio_decoder.h"
#include "sonvex/pitch_concealer.h"
#include "sonvex/audio_encoder.h"

// Declared here, outside the namespace, so that including this header does not pull in spandsp.h.
struct g722_encode_state_s;
struct g722_decode_state_s;

namespace sonvex {

// G.722 at 64 kbit/s on 16 kHz audio; its RTP clock runs at 8000 Hz.
class G722Encoder : public webrtc::AudioEncoder {
 public:
  explicit G722Encoder(std::size_t samplesPerPacket);
  ~G722Encoder() override;
  int SampleRateHz() const override { return 16000; }
  // Timestamps advance at half the sample rate: a packet of 320 samples moves them by 160.
  int RtpTimestampRateHz() const override { return 8000; }
  std::size_t SamplesPerPacket() const override { return samples_; }
  int Encode(const std::int16_t* audio, std::uint8_t* payload, std::size_t maxBytes) override;

 private:
  std::size_t samples_;
  g722_encode_state_s* state_;
};

class G722Decoder : public webrtc::AudioDecoder {
 public:
  G722Decoder();
  ~G722Decoder() override;
  int SampleRateHz() const override { return 16000; }
  int Decode(const std::uint8_t* payload, std::size_t bytes, std::int16_t* audio, std::size_t maxSamples) override;
  int Conceal(std::int16_t* audio, std::size_t samples) override;

 private:
  g722_decode_state_s* state_;
  // Works on decoded audio, hence the 16000 Hz sample rate and not the RTP clock's 8000.
  PitchConcealer plc_{16000};
};

}  // namespace sonvex
