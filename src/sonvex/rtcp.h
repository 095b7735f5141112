#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sonvex/receive_statistics.h"

namespace sonvex {

struct SenderInfo {
  std::uint64_t ntp = 0;  // 32.32 fixed point
  std::uint32_t rtpTimestamp = 0;
  std::uint32_t packets = 0;
  std::uint32_t octets = 0;
};

// A report block about one of our streams, as the remote sent it.
struct RemoteReportBlock {
  std::uint32_t ssrc = 0;
  ReportBlock block;
  std::uint32_t lastSr = 0;       // middle 32 bits of the NTP time of our SR it saw
  std::uint32_t delaySinceLastSr = 0;  // 1/65536 s
};

// What an incoming compound packet said, as far as we use it.
struct RtcpInfo {
  std::uint32_t senderSsrc = 0;
  std::optional<SenderInfo> sender;
  std::optional<RemoteReportBlock> aboutUs;  // the block for the SSRC asked for
  bool bye = false;
};

// Reads a compound packet; false when it is not well formed RTCP.
bool ParseRtcp(const std::uint8_t* data, std::size_t len, std::uint32_t ourSsrc, RtcpInfo& info);

// SR when `sender` is given, else RR; one report block when `block` is
// given; then SDES with the CNAME. Returns the length written (out holds at
// least kMaxPacketBytes).
std::size_t WriteRtcpReport(std::uint8_t* out, std::uint32_t ssrc, const SenderInfo* sender,
                            std::uint32_t remoteSsrc, const ReportBlock* block, std::uint32_t lastSr,
                            std::uint32_t delaySinceLastSr, const std::string& cname);

}  // namespace sonvex
