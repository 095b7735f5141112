// How the jitter buffer comes back down after a burst of jitter, beside the
// speex buffer's own adaptation (what the channel had before: it held a
// burst's growth some 14 s, then dropped it in one jump).
//
//   build/src/sonvex/benchmark/sonvex_benchmarks --benchmark_filter=JitterRecovery
//
// A 20 ms stream on the buffer's own packet clock, 2 s of 0-40 ms random
// delay from 5 s; printed: the audio held every half second from 4 to 22 s,
// both buffers side by side; counters: held before, at the burst's end, and
// the seconds from the burst's end until each is back to what it held
// before, within 2 ms (-1: not within 17 s). The argument: how much of each
// step the buffer allows the playout leaves out, in percent (the channel
// leaves out half a step to a step, whole periods of the sound).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <speex/speex_jitter.h>

#include "packet_clock.h"

namespace {

// The speex buffer with nothing of ours on top, read as the channel reads.
class SpeexAlone {
 public:
  struct Packet {
    std::uint32_t span = 0;
  };
  SpeexAlone(int rtpRate, int minimumDelayMs) : state_(jitter_buffer_init(rtpRate / 100)) {
    spx_int32_t margin = minimumDelayMs * rtpRate / 1000;
    jitter_buffer_ctl(state_, JITTER_BUFFER_SET_MARGIN, &margin);
  }
  ~SpeexAlone() { jitter_buffer_destroy(state_); }
  SpeexAlone(const SpeexAlone&) = delete;
  SpeexAlone& operator=(const SpeexAlone&) = delete;

  void Put(const std::uint8_t* payload, std::size_t bytes, std::uint32_t timestamp, std::uint32_t span,
           std::uint16_t sequence, std::uint32_t) {
    JitterBufferPacket p{};
    p.data = const_cast<char*>(reinterpret_cast<const char*>(payload));
    p.len = static_cast<spx_uint32_t>(bytes);
    p.timestamp = timestamp;
    p.span = span;
    p.sequence = sequence;
    jitter_buffer_put(state_, &p);
    if (!haveNewest_ || static_cast<std::int32_t>(timestamp + span - newestEnd_) > 0) newestEnd_ = timestamp + span;
    haveNewest_ = true;
  }
  bool Get(Packet& packet, std::uint32_t desiredSpan) {
    char data[64];
    JitterBufferPacket p{};
    p.data = data;
    p.len = sizeof data;
    spx_int32_t offset = 0;
    if (jitter_buffer_get(state_, &p, static_cast<spx_int32_t>(desiredSpan), &offset) != JITTER_BUFFER_OK) return false;
    packet.span = p.span;
    return true;
  }
  std::uint32_t Tick(std::uint32_t remaining) {
    jitter_buffer_remaining_span(state_, remaining);
    jitter_buffer_tick(state_);
    remaining_ = remaining;
    return 0;
  }
  void LeftOut(std::uint32_t) {}
  std::uint32_t PointerTimestamp() const {
    return static_cast<std::uint32_t>(jitter_buffer_get_pointer_timestamp(state_));
  }
  const Packet* Peek(std::uint32_t) const { return nullptr; }
  int DelayMs() const {
    if (!haveNewest_) return 0;
    std::int32_t held = static_cast<std::int32_t>(newestEnd_ - PointerTimestamp()) + static_cast<std::int32_t>(remaining_);
    return std::max(0, held) * 1000 / jittertest::kRate;
  }

 private:
  JitterBuffer_* state_;
  bool haveNewest_ = false;
  std::uint32_t newestEnd_ = 0;
  std::uint32_t remaining_ = 0;
};

template <class Buffer>
struct Recovery {
  std::vector<int> trace;  // held every 500 ms from 4 s
  int before = 0, atEnd = 0;
  double backAfterS = -1;
};

template <class Buffer>
Recovery<Buffer> Run(double cutShare) {
  Recovery<Buffer> r;
  jittertest::PacketClock<Buffer> clock(jittertest::Bursts({{500, 700}}), cutShare);
  clock.Run(400);
  for (int tick = 400; tick < 2200; tick += 10) {
    clock.Run(10);
    const int held = clock.HeldMs();
    if (tick + 10 == 500) r.before = held;
    if (tick + 10 == 700) r.atEnd = held;
    if (tick + 10 > 700 && r.backAfterS < 0 && held <= r.before + 2) r.backAfterS = (tick + 10 - 700) / 100.0;
    if ((tick + 10) % 50 == 0) r.trace.push_back(held);
  }
  return r;
}

void JitterRecovery(benchmark::State& state) {
  Recovery<sonvex::JitterBuffer> ours;
  Recovery<SpeexAlone> speex;
  const double share = static_cast<double>(state.range(0)) / 100;
  for (auto _ : state) {
    ours = Run<sonvex::JitterBuffer>(share);
    speex = Run<SpeexAlone>(share);
  }
  std::printf("held (ms), burst of 0-40 ms jitter 5-7 s, %d %% of each step left out:\n  time   this buffer   speex alone\n",
              static_cast<int>(state.range(0)));
  for (std::size_t i = 0; i < ours.trace.size(); ++i)
    std::printf("  %4.1f s %8d %13d\n", 4.5 + 0.5 * static_cast<double>(i), ours.trace[i], speex.trace[i]);
  state.counters["held_before_ms"] = ours.before;
  state.counters["held_at_burst_end_ms"] = ours.atEnd;
  state.counters["back_after_s"] = ours.backAfterS;
  state.counters["speex_held_at_burst_end_ms"] = speex.atEnd;
  state.counters["speex_back_after_s"] = speex.backAfterS;
}
BENCHMARK(JitterRecovery)->ArgName("cut_percent")->Arg(100)->Arg(70)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
