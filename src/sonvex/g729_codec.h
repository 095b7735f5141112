#pragma once

#include <memory>

#include <webrtc/common_types.h>

#include "sonvex/codec.h"

namespace sonvex {

// G.729 annex A (bcg729) without annex B: payload type 18, 8000 Hz, 20 ms
// packets of two 10-byte frames.
class G729Codec : public Codec {
 public:
  static const webrtc::CodecInst g729CodecInst;

  G729Codec();
  ~G729Codec() override;
  int getSampleRate() const override { return 8000; }
  int getEncoderPayloadType() const override { return g729CodecInst.pltype; }
  webrtc::AudioEncoder* getEncoder() override;
  webrtc::AudioDecoder* getDecoder() override;

 private:
  class Encoder;
  class Decoder;
  std::unique_ptr<Encoder> encoder_;
  std::unique_ptr<Decoder> decoder_;
};

}  // namespace sonvex
