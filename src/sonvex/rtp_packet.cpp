/*
 * Checks and reads RTP headers, tells RTP from RTCP by the second byte, and writes plain 12-byte
 * headers without CSRCs, extension or padding.
 */
#include "sonvex/rtp_packet.h"

namespace sonvex {

bool ParseRtpHeader(const std::uint8_t* data, std::size_t len, RtpHeader& header) {
  if (len < kRtpHeaderBytes || (data[0] >> 6) != 2) return false;
  std::size_t at = kRtpHeaderBytes + 4u * (data[0] & 0x0F);
  if (at > len) return false;
  if (data[0] & 0x10) {
    if (at + 4 > len) return false;
    // The extension starts with 4 bytes that hold its length in words, themselves not counted: a
    // length of 2 adds 12 bytes.
    at += 4 + 4u * Read16(data + at + 2);
    if (at > len) return false;
  }
  std::size_t padding = 0;
  if (data[0] & 0x20) {
    padding = data[len - 1];
    // The last byte counts the padding including itself, so 0 is invalid. Up to here a failure
    // leaves header untouched.
    if (padding == 0 || at + padding > len) return false;
  }
  header.marker = (data[1] & 0x80) != 0;
  header.payloadType = data[1] & 0x7F;
  header.sequence = Read16(data + 2);
  header.timestamp = Read32(data + 4);
  header.ssrc = Read32(data + 8);
  header.headerBytes = at;
  header.payloadBytes = len - at - padding;
  return true;
}

bool LooksLikeRtp(const std::uint8_t* data, std::size_t len) {
  if (len < kRtpHeaderBytes || (data[0] >> 6) != 2) return false;
  int pt = data[1] & 0x7F;
  // An SR's type 200 reads as marker plus payload type 72 and is refused.
  return pt < 64 || pt > 95;
}

std::size_t WriteRtpHeader(std::uint8_t* out, bool marker, std::uint8_t payloadType, std::uint16_t sequence,
                           std::uint32_t timestamp, std::uint32_t ssrc) {
  out[0] = 0x80;
  out[1] = static_cast<std::uint8_t>((marker ? 0x80 : 0) | (payloadType & 0x7F));
  Write16(out + 2, sequence);
  Write32(out + 4, timestamp);
  Write32(out + 8, ssrc);
  return kRtpHeaderBytes;
}

}  // namespace sonvex
