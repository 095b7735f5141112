#pragma once

namespace webrtc {
class AudioEncoder;
class AudioDecoder;
}  // namespace webrtc

namespace sonvex {

// A codec the voice engine does not have itself, used through
// VoECodec::SetExternalSendCodec and SetExternalReceiveCodec. The object owns
// its encoder and decoder; it must outlive the channel's use of them.
class Codec {
 public:
  virtual ~Codec() = default;
  // Rate of the RTP clock (and of the audio) in Hz.
  virtual int getSampleRate() const = 0;
  virtual int getEncoderPayloadType() const = 0;
  // Null when the codec cannot encode here.
  virtual webrtc::AudioEncoder* getEncoder() = 0;
  virtual webrtc::AudioDecoder* getDecoder() = 0;
};

}  // namespace sonvex
