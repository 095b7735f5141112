#pragma once

#include <cstddef>
#include <cstdint>

namespace wave {

// Results of the output operations: 0 for success, else one of these or, where an output says so,
// the error number of the library or system call that failed.
enum WaveResult {
  kWaveOk = 0,
  kWaveError = 1,         // unspecified failure
  kWaveNoServer = 6,      // the sound server cannot be reached
  kWaveBadFormat = 32,    // the output does not play this format
  kWaveStillPlaying = 33, // a stream plays one buffer only
};

// One opened output, playing at most one buffer.
class IWaveStream {
 public:
  // Stops at once if still playing, and closes. When it returns, the completion function given at
  // opening is not running and never runs again.
  virtual ~IWaveStream() = default;

  // Starts playing the bytes, whole frames of the opened format, once or, with `loop`, over and over
  // until Reset or destruction. The bytes stay valid and unchanged until the stream is destroyed.
  // Without `loop` the completion function runs once, on any thread, after the last frame has played.
  virtual int Write(const uint8_t* data, std::size_t size, bool loop) = 0;

  // Stops at once; a buffer stopped this way reports no completion.
  virtual int Reset() = 0;

  // The frames of the buffer played so far, as far as the output can tell
  // (what was heard, not what was handed over); -1 when it cannot. Any thread.
  virtual std::int64_t PlayedFrames() const { return -1; }
};

}  // namespace wave
