#pragma once

#include <cstddef>
#include <cstdint>

namespace sonvex {

inline constexpr std::size_t kRtpHeaderBytes = 12;
inline constexpr std::size_t kMaxPacketBytes = 1500;

struct RtpHeader {
  bool marker = false;
  std::uint8_t payloadType = 0;
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t ssrc = 0;
  std::size_t headerBytes = 0;   // with CSRCs and extension
  std::size_t payloadBytes = 0;  // without padding
};

// Version 2 and a consistent length (CSRC list, extension, padding); false
// for anything else.
bool ParseRtpHeader(const std::uint8_t* data, std::size_t len, RtpHeader& header);
// RTP (not RTCP, not STUN): version 2 and a payload type outside 64..95,
// where RTCP packet types land when read as marker and payload type.
bool LooksLikeRtp(const std::uint8_t* data, std::size_t len);
std::size_t WriteRtpHeader(std::uint8_t* out, bool marker, std::uint8_t payloadType, std::uint16_t sequence,
                           std::uint32_t timestamp, std::uint32_t ssrc);

inline std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t Read32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline void Write16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void Write32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace sonvex
