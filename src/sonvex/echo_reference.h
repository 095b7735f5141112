#pragma once

#include <cstdint>
#include <vector>

namespace sonvex {

// What the loudspeaker played, placed against each microphone frame: the
// echo canceller's far-end signal.
//
// The microphone's samples are the devices' clock: a frame was heard from
// its place in the capture device's count on (frame k from k * 10 ms on
// when the device keeps no count of its own, so that a frame it dropped
// unseen would put every later one a frame early), and the capture latency says how far the device has got
// since. The playback latency says which sample of what it kept the
// loudspeaker plays at that moment. Together they give the loudspeaker's
// place against the microphone's clock, an offset that stays put while it
// plays. For each microphone frame the reference is the loudspeaker's
// signal from `kLeadMs` after the frame was heard, and the canceller is told
// a constant `kLeadMs`.
//
// A frame the device did not keep (its buffer full after the audio thread
// ran late) is not in the reference at all. A device that ran dry played
// what it had, then silence, and went on later: the offset steps back.
// Captured audio the device lost steps it forward. Readings are noisy: the
// capture latency is a frame long now and then (a frame arriving as it is
// read) and whole-ms reports are short by up to a ms. A step is followed
// once a few readings agree on it, and until then the canceller gets no
// reference to learn from (silence, or what a device that ran dry still
// played); smaller moves follow many frames. Each move costs the canceller
// seconds of learning the room again unless it is right to the sample, so
// the rules favour few moves. A device that says it holds nothing frame
// after frame does not know its latency yet; the reference then ends with
// the frame just written.
class EchoReference {
 public:
  static constexpr int kLeadMs = 20;

  EchoReference();

  // A frame handed to the loudspeaker, which held `latencyMs` before it;
  // `kept` is false when the device did not keep it.
  void Played(const std::int16_t* frame, int latencyMs, bool kept);
  // The far-end frame for the microphone frame just read (`captured`: the
  // device had one; otherwise the engine goes on with silence), which the
  // device heard `captureLatencyMs` ago. `position` is where the frame
  // starts in the device's own count of samples (ICaptureDevice::Position);
  // without one (-1) the frames read so far are the count.
  void Reference(bool captured, int captureLatencyMs, std::int16_t* out, std::int64_t position = -1);

  // Times the reference was moved to follow the devices.
  int Moves() const { return moves_; }

 private:
  static constexpr std::int64_t kRingSamples = 1 << 16;  // 1.36 s at 48 kHz

  void Follow(std::int64_t measured, bool ranDry);
  std::int64_t Estimate(const std::int64_t* begin, const std::int64_t* end);
  void MoveTo(std::int64_t offset);

  std::vector<std::int16_t> ring_;
  std::int64_t written_ = 0;     // samples kept so far
  std::int64_t playing_ = 0;     // the sample played at the latest frame
  bool ranDry_ = false;          // the device held nothing before it
  int zeroRun_ = 0;              // latencies of 0 in a row
  std::int64_t writtenBefore_ = 0;  // samples kept up to the frame before
  std::int64_t captured_ = 0;    // microphone frames read

  bool started_ = false;
  std::int64_t offset_ = 0;      // loudspeaker sample = microphone time + offset
  std::vector<std::int64_t> measured_;  // the last frames' offsets
  std::vector<std::int64_t> sorted_;
  bool stepping_ = false;      // a step seen, to be followed if the next frames agree
  bool stepDry_ = false;       // ... when the device had run dry
  // ... ahead of where it was, the device not having run dry: mostly the
  // microphone's audio handed over late while the device could not tell
  // (then it reads the microphone as nearer than it is), far more often
  // than a real jump ahead, since a frame the loudspeaker or the
  // microphone's queue dropped is counted. The reference stays where it
  // was until the readings agree.
  bool stepAhead_ = false;
  std::vector<std::int64_t> stepSeen_, cluster_;  // readings since
  std::int64_t dryFrom_ = 0;   // what the device had when the step was seen
  // After running dry: up to `dryEnd` the loudspeaker went on with the
  // offset before, then played silence until it went on with offset_.
  bool dry_ = false;
  std::int64_t dryEnd_ = 0, dryOffset_ = 0;
  std::int64_t settleUntil_ = 50;  // microphone frame until which the offset follows closely
  int moves_ = 0;
};

}  // namespace sonvex
