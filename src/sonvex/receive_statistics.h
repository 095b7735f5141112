#pragma once

#include <cstdint>

namespace sonvex {

// What a receiver report says about one incoming stream.
struct ReportBlock {
  std::uint8_t fractionLost = 0;
  std::uint32_t cumulativeLost = 0;  // 24 bits on the wire, never below 0
  std::uint32_t extendedMax = 0;
  std::uint32_t jitter = 0;
};

// Sequence, loss and interarrival jitter bookkeeping of one incoming stream
// (RFC 3550 appendix A.1, A.3 and A.8).
class ReceiveStatistics {
 public:
  // arrivalRtp is the arrival time on the packet's own RTP clock. A packet
  // whose timestamp is not its sampling instant (`timed` false: an RFC 4733
  // event, stamped with the event's start however long it runs) counts for
  // the sequence and loss but leaves the jitter alone.
  void OnPacket(std::uint16_t sequence, std::uint32_t timestamp, std::uint32_t arrivalRtp, bool timed = true);
  // The RTP clock changed (a codec of another rate): jitter starts again.
  void ClockChanged() { haveTransit_ = false; }
  bool HasPackets() const { return received_ > 0; }
  // Computes the block for a report now; fraction lost covers the time since
  // the previous call.
  ReportBlock MakeReport();
  const ReportBlock& LastReport() const { return last_; }
  std::uint32_t Received() const { return received_; }

 private:
  std::uint32_t ExtendedMax() const { return cycles_ + maxSeq_; }

  bool started_ = false;
  std::uint16_t maxSeq_ = 0;
  std::uint32_t cycles_ = 0;
  std::uint32_t baseSeq_ = 0;
  std::uint32_t badSeq_ = 0x10001;
  std::uint32_t received_ = 0;
  std::uint32_t expectedPrior_ = 0;
  std::uint32_t receivedPrior_ = 0;
  bool haveTransit_ = false;
  std::int64_t transit_ = 0;
  double jitter_ = 0;
  ReportBlock last_;
};

}  // namespace sonvex
