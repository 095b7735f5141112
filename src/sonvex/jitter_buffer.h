#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <map>
#include <vector>

struct JitterBuffer_;

namespace sonvex {

// The adaptive jitter buffer of one incoming stream (speexdsp), in units of
// the stream's RTP clock; it is read in 10 ms steps.
class JitterBuffer {
 public:
  JitterBuffer(int rtpRate, int minimumDelayMs);
  ~JitterBuffer();
  JitterBuffer(const JitterBuffer&) = delete;
  JitterBuffer& operator=(const JitterBuffer&) = delete;

  int RtpRate() const { return rtpRate_; }
  void Put(const std::uint8_t* payload, std::size_t bytes, std::uint32_t timestamp, std::uint32_t span,
           std::uint16_t sequence, std::uint32_t tag);

  struct Packet {
    std::vector<std::uint8_t> payload;
    std::uint32_t span = 0;
    std::uint32_t tag = 0;
    // Where its audio starts: before the step's start when it came after
    // a part of its span was filled in.
    std::uint32_t timestamp = 0;
  };
  // One 10 ms step: true with the packet due now, false when the step is to
  // be filled in (missing, late, or the buffer growing).
  bool Get(Packet& packet, std::uint32_t desiredSpan);
  // The last step filled in was one the buffer grew by: the audio due after
  // it is the audio that was due before it.
  bool FillInserted() const { return fillInserted_; }
  std::uint32_t Step() const { return step_; }
  // Ends the step; `remaining` is decoded audio not yet played, in RTP units.
  // Returns how much of the audio held may be left out now (0 when none),
  // to bring the delay down once the jitter that built it is gone: the speex
  // buffer grows at once on late packets but keeps what it grew to while the
  // burst stays in its 20 s history, then drops it in one jump. Here the
  // estimate is the least audio held ahead over the last second, less the
  // minimum delay; once that is a quarter of a step or more it may go.
  // Bursts that come back within 10 s of each other are met for longer: the
  // headroom stays while a next one is due (twice the last pause between
  // them, at most 20 s), so the speech is not filled in again at each.
  std::uint32_t Tick(std::uint32_t remaining);
  // The caller left out `units` of what it holds (after Tick allowed it).
  void LeftOut(std::uint32_t units);

  // Where the next step starts, in RTP units.
  std::uint32_t PointerTimestamp() const;
  // A packet put and not yet played out, by its timestamp; null when none.
  const Packet* Peek(std::uint32_t timestamp) const;

  // Audio held between the newest packet and the playout point (with what
  // is decoded and not yet played), in ms.
  int DelayMs() const;

 private:
  int rtpRate_;
  std::uint32_t step_;
  JitterBuffer_* state_;
  bool fillInserted_ = false;
  bool haveNewest_ = false;
  std::uint32_t newestEnd_ = 0;
  std::vector<char> scratch_;
  std::map<std::uint32_t, Packet> recent_;
  std::uint32_t margin_;
  std::uint32_t remaining_ = 0;
  // The least audio held ahead in each of the last windows, newest at `window_`.
  static constexpr int kWindowTicks = 25;
  static constexpr std::size_t kWindows = 4;
  std::array<std::int64_t, kWindows> windowLeast_{};
  std::size_t window_ = 0;
  std::size_t windowsFilled_ = 0;
  std::int64_t minAhead_ = INT64_MAX;
  std::int64_t maxAhead_ = INT64_MIN;
  std::int64_t excess_ = 0;
  int ticks_ = 0;
  // In steps (10 ms): now, the last window whose arrivals spread more than
  // the packets explain, and until when the headroom stays.
  std::int64_t tick_ = 0;
  std::int64_t lastJitteryTick_ = -1;
  std::int64_t holdUntilTick_ = -1;
  std::int64_t holdTicks_ = 0;
  std::uint32_t lastSpan_ = 0;
};

}  // namespace sonvex
