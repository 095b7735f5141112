#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <webrtc/common_types.h>

#include "sonvex/builtin_codecs.h"

namespace webrtc {
class AudioEncoder;
}

namespace sonvex {

class Resampler;

// The microphone encoded once for every sending channel with the same codec
// settings: every call sends the same voice, and the encoder was nearly all
// of the audio thread's time with many calls. An encoding is the resampler,
// the audio towards the next packet and the encoder; a channel takes the
// packets of the encoding whose next packet starts where its own does, so
// that its stream is the one its own encoder would have made. Audio thread
// only; a channel that is muted, plays an in-band tone or has an encoder
// of its own goes on alone with its own encoder.
class SharedEncoders {
 public:
  struct Packet {
    std::vector<std::int16_t> audio;     // at the encoder's rate
    std::vector<std::uint8_t> payload;   // empty when the encoder made none
  };
  class Encoding;

  SharedEncoders();
  ~SharedEncoders();
  SharedEncoders(const SharedEncoders&) = delete;
  SharedEncoders& operator=(const SharedEncoders&) = delete;

  // The microphone frame the encodings take this frame.
  void BeginFrame(const std::int16_t* microphone);
  // The encoding for a channel sending `kind` with `inst` that holds
  // `pending` towards its next packet, encoded for this frame; `fresh`: it
  // has sent nothing yet, and any encoding of the codec will do (its audio
  // towards the next packet becomes the channel's). When none fits, a new
  // one takes over `own`, the channel's encoder, so that the channel's
  // stream goes on from its state, and the channel is given a new encoder.
  // Null when no encoder could be made.
  const Encoding* Join(CodecKind kind, const webrtc::CodecInst& inst, const std::vector<std::int16_t>& pending,
                       bool fresh, std::unique_ptr<webrtc::AudioEncoder>& own);
  // Encodings no channel took this frame end.
  void EndFrame();

  // Packets encoded since the last call.
  std::uint64_t TakeEncoded();

  // What an encoding made this frame, and holds towards its next packet.
  static std::span<const Packet> Packets(const Encoding& encoding);
  static const std::vector<std::int16_t>& Pending(const Encoding& encoding);

 private:
  void Encode(Encoding& encoding);

  const std::int16_t* microphone_ = nullptr;
  std::vector<std::unique_ptr<Encoding>> encodings_;
  std::uint64_t encoded_ = 0;
};

}  // namespace sonvex
