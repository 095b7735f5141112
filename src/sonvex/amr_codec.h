#pragma once

#include <memory>
#include <string>

#include "sonvex/codec.h"

namespace sonvex {

// AMR (opencore-amrnb) in RTP as RFC 4867 says, one 20 ms frame a packet, in
// the octet-aligned or the bandwidth-efficient form as the fmtp asks. The
// highest mode of "mode-set" is sent (12.2 kbit/s without one).
class AmrCodec : public Codec {
 public:
  // False for what this codec cannot speak: CRCs, robust sorting,
  // interleaving, or a mode set without a mode of AMR's.
  static bool isFormatSupported(const std::string& fmtp);

  AmrCodec(int payloadType, const std::string& fmtp);
  ~AmrCodec() override;
  int getSampleRate() const override { return 8000; }
  int getEncoderPayloadType() const override { return payloadType_; }
  webrtc::AudioEncoder* getEncoder() override;
  webrtc::AudioDecoder* getDecoder() override;

 private:
  class Encoder;
  class Decoder;
  int payloadType_;
  std::unique_ptr<Encoder> encoder_;
  std::unique_ptr<Decoder> decoder_;
};

class AmrCodecFactory {
 public:
  // Null when the fmtp is not supported.
  static std::unique_ptr<Codec> createInstance(int payloadType, const std::string& fmtp);
};

// AMR-WB: Debian's opencore has its decoder but no encoder, so it is never
// offered or accepted.
class AmrWbCodec {
 public:
  static bool isFormatSupported(const std::string& fmtp);
};

class AmrWbCodecFactory {
 public:
  // Always null (see AmrWbCodec).
  static std::unique_ptr<Codec> createInstance(int payloadType, const std::string& fmtp);
};

}  // namespace sonvex
