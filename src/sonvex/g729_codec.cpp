/*
 * Joins a bcg729 encoder and decoder in one codec object, each with its own channel context that
 * carries over between calls. The library works in frames of 80 samples, so the code here splits
 * packets and gaps into such frames. Losses are concealed by the same decoder context that handles
 * speech, which keeps its state in step with the stream.
 */
#include "sonvex/g729_codec.h"

#include <algorithm>

// bcg729's headers declare C functions without saying so.
extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "sonvex/audio_decoder.h"
#include "sonvex/audio_encoder.h"

namespace sonvex {

// The packet size of 160 samples has to match what Encoder::SamplesPerPacket returns.
const webrtc::CodecInst G729Codec::g729CodecInst = {18, "G729", 8000, 160, 1, 8000};

class G729Codec::Encoder : public webrtc::AudioEncoder {
 public:
  // The 0 turns voice activity detection off, so each frame comes out as 10 bytes of speech.
  Encoder() : state_(initBcg729EncoderChannel(0)) {}
  ~Encoder() override { closeBcg729EncoderChannel(state_); }
  int SampleRateHz() const override { return 8000; }
  std::size_t SamplesPerPacket() const override { return 160; }
  int Encode(const std::int16_t* audio, std::uint8_t* payload, std::size_t maxBytes) override {
    // Two frames of 10 bytes make a packet; the check comes first because bcg729Encoder is given
    // no buffer size.
    if (maxBytes < 20) return -1;
    std::uint8_t length = 0;
    int total = 0;
    for (int frame = 0; frame < 2; ++frame) {
      bcg729Encoder(state_, audio + 80 * frame, payload + total, &length);
      total += length;
    }
    return total;
  }

 private:
  bcg729EncoderChannelContextStruct* state_;
};

class G729Codec::Decoder : public webrtc::AudioDecoder {
 public:
  Decoder() : state_(initBcg729DecoderChannel()) {}
  ~Decoder() override { closeBcg729DecoderChannel(state_); }
  int SampleRateHz() const override { return 8000; }
  int Decode(const std::uint8_t* payload, std::size_t bytes, std::int16_t* audio, std::size_t maxSamples) override {
    std::size_t written = 0;
    // 10-byte speech frames, then possibly one 2-byte comfort-noise frame.
    while (bytes >= 10 && written + 80 <= maxSamples) {
      bcg729Decoder(state_, payload, 10, 0, 0, 0, audio + written);
      payload += 10;
      bytes -= 10;
      written += 80;
    }
    if (bytes == 2 && written + 80 <= maxSamples) {
      bcg729Decoder(state_, payload, 2, 0, 1, 1, audio + written);
      written += 80;
    }
    // Reports failure when no frame was decoded, as with 5 bytes of input or room for fewer than
    // 80 samples.
    return written ? static_cast<int>(written) : -1;
  }
  int Conceal(std::int16_t* audio, std::size_t samples) override {
    std::size_t written = 0;
    // A null payload with the erasure flag set makes the decoder extrapolate from its past. For
    // 200 samples it fills two frames, and the last 40 samples become silence.
    for (; written + 80 <= samples; written += 80) bcg729Decoder(state_, nullptr, 0, 1, 0, 0, audio + written);
    std::fill(audio + written, audio + samples, std::int16_t{0});
    return static_cast<int>(samples);
  }

 private:
  bcg729DecoderChannelContextStruct* state_;
};

G729Codec::G729Codec() : encoder_(std::make_unique<Encoder>()), decoder_(std::make_unique<Decoder>()) {}
G729Codec::~G729Codec() = default;
// Both getters lend pointers that stay owned by the codec and die with it.
webrtc::AudioEncoder* G729Codec::getEncoder() { return encoder_.get(); }
webrtc::AudioDecoder* G729Codec::getDecoder() { return decoder_.get(); }

}  // namespace sonvex
