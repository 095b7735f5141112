#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace sonvex {

// The microphone audio a sound server has delivered and the audio thread
// has not read yet. The server delivers in its own rhythm, the audio thread
// reads a 10 ms frame on its own clock; what comes early waits for the next
// read. A delivery that comes after the read it was meant for leaves that
// read without audio (a frame of silence) and, once it arrives, the audio
// after it a frame later than it need be: without a correction every late
// delivery would add 10 ms to the call's delay for good.
//
// So whole frames that stayed queued through every read of a window (half
// a second) were never needed and are dropped, as the playout side drops a
// frame its full buffer has no room for: after a late burst the delay is
// back within a window, and it stays longer only while deliveries really
// are that uneven. Not thread-safe: its owner locks.
class CaptureQueue {
 public:
  static constexpr int kTrimWindowReads = 50;
  // The most kept after a stall (the engine sends what a late server
  // delivers at once after it, so this is no lasting delay): beyond it,
  // old audio is worth less than delay.
  static constexpr std::size_t kMaxQueuedFrames = 50;

  explicit CaptureQueue(std::size_t frameSamples) : frameSamples_(frameSamples) {}

  void Push(const std::int16_t* samples, std::size_t count);
  // A hole in the server's stream: that much silence.
  void PushSilence(std::size_t count);
  // False, with nothing taken, when less than a frame is queued.
  bool Pop(std::int16_t* frame);
  std::size_t Queued() const { return samples_.size(); }
  // Frames dropped so far to bring the delay back.
  std::uint64_t Dropped() const { return dropped_; }
  // Where the frame the last successful Pop took starts in the stream, in
  // samples since the first Push: what was dropped is counted in.
  std::int64_t LastFrameAt() const { return lastFrameAt_; }

 private:
  void Bound();
  void Trim();

  const std::size_t frameSamples_;
  std::deque<std::int16_t> samples_;
  std::size_t lowest_ = 0;
  bool windowOpen_ = false;
  int reads_ = 0;
  std::uint64_t dropped_ = 0;
  std::int64_t taken_ = 0;  // samples popped or dropped
  std::int64_t lastFrameAt_ = -1;
};

}  // namespace sonvex
