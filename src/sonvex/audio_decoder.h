#pragma once

#include <cstddef>
#include <cstdint>

namespace webrtc {

// A speech decoder the media library drives.
class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  // Rate of the audio it gives, in Hz.
  virtual int SampleRateHz() const = 0;
  // Decodes one payload; returns the number of samples written (at most
  // maxSamples) or -1 when the payload cannot be decoded.
  virtual int Decode(const std::uint8_t* payload, std::size_t bytes, std::int16_t* audio,
                     std::size_t maxSamples) = 0;
  // Fills in `samples` samples for audio that did not arrive; returns the
  // number written (silence is a valid answer).
  virtual int Conceal(std::int16_t* audio, std::size_t samples) = 0;
  // Rebuilds lost audio from the redundancy of the packet after it (Opus
  // FEC); -1 when the codec has none.
  virtual int DecodeRedundant(const std::uint8_t* nextPayload, std::size_t bytes, std::int16_t* audio,
                              std::size_t samples) {
    return -1;
  }
};

}  // namespace webrtc
