#pragma once

#include <cstddef>
#include <cstdint>

namespace webrtc {

// A speech encoder the media library drives: it is handed one packet's worth
// of audio at its own sampling rate and writes the RTP payload.
class AudioEncoder {
 public:
  virtual ~AudioEncoder() = default;
  // Rate of the audio it takes, in Hz.
  virtual int SampleRateHz() const = 0;
  // Rate of the RTP timestamps of its packets (G.722: 8000 for 16000 Hz audio).
  virtual int RtpTimestampRateHz() const { return SampleRateHz(); }
  // Audio per packet, in samples at SampleRateHz().
  virtual std::size_t SamplesPerPacket() const = 0;
  // Encodes SamplesPerPacket() samples; returns the payload length, 0 when
  // nothing is to be sent, -1 on failure.
  virtual int Encode(const std::int16_t* audio, std::uint8_t* payload, std::size_t maxBytes) = 0;
};

}  // namespace webrtc
