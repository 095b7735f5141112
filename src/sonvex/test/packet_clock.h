#pragma once

// A jitter buffer on its own packet clock, for its tests and benchmark: a
// stream of 20 ms packets delayed by a schedule, played out the way a
// channel plays it (10 ms steps, decoded audio counted as the channel counts
// it, the audio the buffer asks to leave out cut from it).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "sonvex/jitter_buffer.h"

namespace jittertest {


constexpr int kRate = 8000;
constexpr std::uint32_t kPacketSpan = kRate / 50;  // 20 ms
constexpr std::uint32_t kStep = kRate / 100;       // 10 ms

// Drives one buffer tick by tick. A packet is sent every second tick and
// arrives `delayTicks(packetNumber)` ticks later; the playout side keeps its
// decoded-but-unplayed audio as the channel does and, as the channel does in
// sound that never pauses, leaves out at most a step every 200 ms
// of what the buffer allows: `cutShare` of it (the channel leaves out a
// stretch of between half and all of the step, whole periods of the sound).
template <class Buffer = sonvex::JitterBuffer>
class PacketClock {
 public:
  explicit PacketClock(std::function<int(int)> delayTicks, double cutShare = 1.0)
      : delayTicks_(std::move(delayTicks)), cutShare_(cutShare) {}

  void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) RunTick();
  }

  // The most the buffer held over the last 100 ms (a packet's arrival and
  // the steps between make the instant figure swing by a packet).
  int HeldMs() const { return *std::max_element(recent_.begin(), recent_.end()); }
  int Tick() const { return tick_; }
  int Cuts() const { return cuts_; }
  int Silences() const { return silences_; }
  // Largest change of HeldMs from one 100 ms block to the next, downwards,
  // since the last call of WatchFalls.
  int LargestFall() const { return largestFall_; }
  void WatchFalls() { largestFall_ = 0; }

 private:
  void RunTick() {
    if (tick_ % 2 == 0) {
      const int n = tick_ / 2;
      inFlight_.emplace(tick_ + delayTicks_(n), n);
    }
    for (auto it = inFlight_.begin(); it != inFlight_.end() && it->first <= tick_;) {
      const int n = it->second;
      const std::uint8_t payload[4] = {static_cast<std::uint8_t>(n), 1, 2, 3};
      buffer_.Put(payload, sizeof payload, static_cast<std::uint32_t>(n) * kPacketSpan, kPacketSpan,
                  static_cast<std::uint16_t>(n), 0);
      it = inFlight_.erase(it);
    }
    int guard = 0;
    while (remaining_ < kStep && guard++ < 16) Decode();
    ++sinceCut_;
    if (allowed_ > 0 && sinceCut_ >= 20) {
      const auto cut = std::max<std::uint32_t>(
          1, static_cast<std::uint32_t>(std::min(allowed_, kStep) * cutShare_ + 0.5));
      if (remaining_ < kStep + cut && buffer_.Peek(buffer_.PointerTimestamp())) Decode();
      if (remaining_ >= kStep + cut) {
        remaining_ -= cut;
        buffer_.LeftOut(cut);
        sinceCut_ = 0;
        ++cuts_;
      }
    }
    started_ = true;
    remaining_ -= kStep;
    allowed_ = buffer_.Tick(remaining_);
    recent_[static_cast<std::size_t>(tick_ % 10)] = buffer_.DelayMs();
    if (tick_ % 10 == 9) {
      const int held = HeldMs();
      if (lastBlock_ >= 0) largestFall_ = std::max(largestFall_, lastBlock_ - held);
      lastBlock_ = held;
    }
    ++tick_;
  }

  void Decode() {
    typename Buffer::Packet packet;
    if (buffer_.Get(packet, kStep)) {
      remaining_ += packet.span;
    } else {
      remaining_ += kStep;
      if (started_) ++silences_;
    }
  }

  std::function<int(int)> delayTicks_;
  Buffer buffer_{kRate, 10};
  std::multimap<int, int> inFlight_;
  std::uint32_t remaining_ = 0;
  int tick_ = 0;
  std::vector<int> recent_ = std::vector<int>(10, 0);
  double cutShare_;
  std::uint32_t allowed_ = 0;
  int sinceCut_ = 0;
  int cuts_ = 0;
  int silences_ = 0;
  bool started_ = false;
  int lastBlock_ = -1;
  int largestFall_ = 0;
};

// 0-40 ms of random delay (seeded) for the packets sent in [fromTick, toTick).
inline std::function<int(int)> Bursts(std::vector<std::pair<int, int>> bursts) {
  auto random = std::make_shared<std::mt19937>(7);
  auto delays = std::make_shared<std::map<int, int>>();
  return [random, delays, bursts](int n) {
    auto it = delays->find(n);
    if (it != delays->end()) return it->second;
    int d = 0;
    for (const auto& b : bursts)
      if (n * 2 >= b.first && n * 2 < b.second) d = static_cast<int>((*random)() % 5);
    (*delays)[n] = d;
    return d;
  };
}

}  // namespace jittertest
