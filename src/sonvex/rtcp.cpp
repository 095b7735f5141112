/*
 * Reads and writes compound RTCP packets. ParseRtcp walks the packets by their length fields,
 * picks out the sender details, the report block about our SSRC and a BYE, and steps over other
 * types in the RTCP range. WriteRtcpReport lays out an SR or RR followed by an SDES, deriving the
 * length fields from the parts it writes.
 */
#include "sonvex/rtcp.h"

#include <algorithm>
#include <cstring>

#include "sonvex/rtp_packet.h"

namespace sonvex {
namespace {

RemoteReportBlock ReadBlock(const std::uint8_t* p) {
  RemoteReportBlock r;
  r.ssrc = Read32(p);
  r.block.fractionLost = p[4];
  r.block.cumulativeLost = (static_cast<std::uint32_t>(p[5]) << 16) | (p[6] << 8) | p[7];
  r.block.extendedMax = Read32(p + 8);
  r.block.jitter = Read32(p + 12);
  r.lastSr = Read32(p + 16);
  r.delaySinceLastSr = Read32(p + 20);
  return r;
}

}  // namespace

// info is filled during the walk, so a false return can leave it holding values from packets ahead
// of the malformed one.
bool ParseRtcp(const std::uint8_t* data, std::size_t len, std::uint32_t ourSsrc, RtcpInfo& info) {
  std::size_t at = 0;
  bool any = false;
  while (at + 4 <= len) {
    const std::uint8_t* p = data + at;
    if ((p[0] >> 6) != 2) return false;
    // The length field counts 32-bit words less one: 6 means 28 bytes. The result is at least 4,
    // so the walk always advances.
    std::size_t bytes = 4u * (Read16(p + 2) + 1u);
    if (at + bytes > len) return false;
    int count = p[0] & 0x1F;
    int type = p[1];
    if (type == 200 || type == 201) {
      // Report blocks follow the 8 bytes of header and SSRC, and in an SR another 20 bytes of
      // sender details.
      std::size_t blocksAt = type == 200 ? 28 : 8;
      if (bytes < blocksAt + 24u * count) return false;
      info.senderSsrc = Read32(p + 4);
      if (type == 200) {
        SenderInfo s;
        s.ntp = (static_cast<std::uint64_t>(Read32(p + 8)) << 32) | Read32(p + 12);
        s.rtpTimestamp = Read32(p + 16);
        s.packets = Read32(p + 20);
        s.octets = Read32(p + 24);
        info.sender = s;
      }
      for (int i = 0; i < count; ++i) {
        RemoteReportBlock b = ReadBlock(p + blocksAt + 24u * i);
        if (b.ssrc == ourSsrc) info.aboutUs = b;
      }
    } else if (type == 203) {
      info.bye = true;
    } else if (type < 192 || type > 223) {
      return false;
    }
    any = true;
    at += bytes;
  }
  // One to three leftover bytes end the loop but still make the packet malformed, as does empty
  // input.
  return any && at == len;
}

std::size_t WriteRtcpReport(std::uint8_t* out, std::uint32_t ssrc, const SenderInfo* sender,
                            std::uint32_t remoteSsrc, const ReportBlock* block, std::uint32_t lastSr,
                            std::uint32_t delaySinceLastSr, const std::string& cname) {
  std::size_t at = 0;
  // Words after the first: 1 for the SSRC, 5 for the sender details, 6 for the block. An SR with a
  // block has 12, thus 52 bytes.
  std::size_t words = (sender ? 6 : 1) + (block ? 6 : 0);
  out[0] = static_cast<std::uint8_t>(0x80 | (block ? 1 : 0));
  out[1] = sender ? 200 : 201;
  Write16(out + 2, static_cast<std::uint16_t>(words));
  Write32(out + 4, ssrc);
  at = 8;
  if (sender) {
    Write32(out + at, static_cast<std::uint32_t>(sender->ntp >> 32));
    Write32(out + at + 4, static_cast<std::uint32_t>(sender->ntp));
    Write32(out + at + 8, sender->rtpTimestamp);
    Write32(out + at + 12, sender->packets);
    Write32(out + at + 16, sender->octets);
    at += 20;
  }
  if (block) {
    Write32(out + at, remoteSsrc);
    out[at + 4] = block->fractionLost;
    out[at + 5] = static_cast<std::uint8_t>(block->cumulativeLost >> 16);
    out[at + 6] = static_cast<std::uint8_t>(block->cumulativeLost >> 8);
    out[at + 7] = static_cast<std::uint8_t>(block->cumulativeLost);
    Write32(out + at + 8, block->extendedMax);
    Write32(out + at + 12, block->jitter);
    Write32(out + at + 16, lastSr);
    Write32(out + at + 20, delaySinceLastSr);
    at += 24;
  }
  // SDES: one chunk with the CNAME, ended by a null item and padded.
  std::size_t nameLen = std::min<std::size_t>(cname.size(), 255);
  std::size_t chunk = 4 + 2 + nameLen + 1;
  // Rounds up to whole words: a 6-character name needs 13 bytes and takes 16. The memset below
  // supplies the null item and the padding.
  std::size_t padded = (chunk + 3) & ~std::size_t{3};
  std::uint8_t* s = out + at;
  std::memset(s, 0, 4 + padded);
  s[0] = 0x81;
  s[1] = 202;
  Write16(s + 2, static_cast<std::uint16_t>(padded / 4));
  Write32(s + 4, ssrc);
  s[8] = 1;
  s[9] = static_cast<std::uint8_t>(nameLen);
  std::memcpy(s + 10, cname.data(), nameLen);
  at += 4 + padded;
  return at;
}

}  // namespace sonvex
