/*
 * Tracks one incoming stream's sequence numbers, losses and jitter and turns them into report
 * blocks. OnPacket extends the 16-bit sequence numbers to 32 bits and smooths the variation in
 * transit time. MakeReport compares packets expected with packets received, in total and since the
 * previous report, and moves the interval's starting point forward.
 */
#include "sonvex/receive_statistics.h"

#include <algorithm>
#include <cmath>

namespace sonvex {
namespace {
constexpr std::uint32_t kMaxDropout = 3000;
constexpr std::uint32_t kMaxMisorder = 100;
constexpr std::uint32_t kSeqMod = 1u << 16;
}  // namespace

void ReceiveStatistics::OnPacket(std::uint16_t seq, std::uint32_t timestamp, std::uint32_t arrivalRtp, bool timed) {
  if (!started_) {
    started_ = true;
    baseSeq_ = seq;
    maxSeq_ = seq;
    cycles_ = 0;
  } else {
    std::uint16_t udelta = static_cast<std::uint16_t>(seq - maxSeq_);
    if (udelta < kMaxDropout) {
      // A smaller number inside the forward window means the 16 bits wrapped: after 65534, packet
      // 2 gives udelta 4, adds 65536 to cycles_ and makes the extended maximum 65538.
      if (seq < maxSeq_) cycles_ += kSeqMod;
      maxSeq_ = seq;
    } else if (udelta <= kSeqMod - kMaxMisorder) {
      // A large jump: taken as a restart of the sender only when the next
      // packet follows it.
      if (seq == badSeq_) {
        baseSeq_ = seq;
        maxSeq_ = seq;
        cycles_ = 0;
        received_ = 0;
        expectedPrior_ = 0;
        receivedPrior_ = 0;
      } else {
        // The packet is dropped uncounted and only its successor is remembered; the mask turns
        // 65536 into 0, so a jump to 65535 is confirmed by packet 0.
        badSeq_ = (seq + 1u) & (kSeqMod - 1);
        return;
      }
    }
    // else: a duplicate or a reordered packet, counted below
  }
  ++received_;
  if (!timed) return;
  std::int64_t transit = static_cast<std::int64_t>(arrivalRtp) - static_cast<std::int64_t>(timestamp);
  // Both are 32-bit clocks: keep the difference in range across wrap-around.
  transit = static_cast<std::int32_t>(static_cast<std::uint32_t>(transit));
  if (haveTransit_) {
    double d = std::fabs(static_cast<double>(transit - transit_));
    jitter_ += (d - jitter_) / 16.0;
  }
  transit_ = transit;
  haveTransit_ = true;
}

ReportBlock ReceiveStatistics::MakeReport() {
  if (!started_) return last_;
  std::uint32_t extMax = ExtendedMax();
  std::uint32_t expected = extMax - baseSeq_ + 1;
  std::int64_t lost = static_cast<std::int64_t>(expected) - received_;
  std::uint32_t expectedInterval = expected - expectedPrior_;
  std::uint32_t receivedInterval = received_ - receivedPrior_;
  expectedPrior_ = expected;
  receivedPrior_ = received_;
  std::int64_t lostInterval = static_cast<std::int64_t>(expectedInterval) - receivedInterval;
  ReportBlock b;
  // Loss in 256ths: 50 expected and 45 received give 1280 / 50 = 25. Duplicates can make the
  // interval's loss negative, which is reported as 0.
  b.fractionLost = (expectedInterval == 0 || lostInterval <= 0)
                       ? 0
                       : static_cast<std::uint8_t>((lostInterval << 8) / expectedInterval);
  b.cumulativeLost = lost < 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(lost, 0x7FFFFF));
  b.extendedMax = extMax;
  b.jitter = static_cast<std::uint32_t>(jitter_);
  last_ = b;
  return b;
}

}  // namespace sonvex
