/*
 * Reads the SDES crypto lines of an SDP medium as plain text. The tag and key getters both let
 * FindLine choose the line for a suite and then cut their part out of it; an empty string means
 * that it was not found.
 */
#include "engine/media/voice_channel/sdp_crypto.h"

#include <algorithm>
#include <list>

#include "engine/media/voice_engine/srtp_crypto.h"

namespace mdl {
namespace {

const resip::Data kCrypto("crypto");

// The first crypto line whose text contains the suite's name.
const resip::Data* FindLine(const std::list<resip::Data>& lines, const SRTPCrypto& suite) {
  // An empty name would be found in every line and so pick the first one.
  if (suite.name.empty()) return nullptr;
  for (const auto& line : lines)
    if (line.str().find(suite.name) != std::string::npos) return &line;
  return nullptr;
}

}  // namespace

bool HasCryptoAttribute(const resip::SdpContents::Session::Medium& medium) { return medium.exists(kCrypto); }

bool HasInlineCrypto(const resip::SdpContents::Session::Medium& medium) {
  const std::list<resip::Data> lines = medium.getValues(kCrypto);
  // The emptiness test must come first, as front() on an empty list is undefined.
  return !lines.empty() && lines.front().str().find("inline") != std::string::npos;
}

bool AreCryptoAttributesEqual(const resip::SdpContents::Session::Medium& a,
                              const resip::SdpContents::Session::Medium& b) {
  const std::list<resip::Data> mine = a.getValues(kCrypto);
  const std::list<resip::Data> theirs = b.getValues(kCrypto);
  if (mine.size() != theirs.size()) return false;
  return std::all_of(mine.begin(), mine.end(), [&](const resip::Data& line) {
    return std::find(theirs.begin(), theirs.end(), line) != theirs.end();
  });
}

std::string GetCryptoTag(const SRTPCrypto& suite, const resip::SdpContents::Session::Medium& medium) {
  // Kept in a local because FindLine returns a pointer into this list.
  const std::list<resip::Data> lines = medium.getValues(kCrypto);
  const resip::Data* line = FindLine(lines, suite);
  if (!line) return std::string();
  const std::string& text = line->str();
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  // "1 AES_CM_128_HMAC_SHA1_80 inline:abcd" gives "1". Without a blank after the token, the count
  // is large enough to take the rest of the text.
  return text.substr(begin, text.find(' ', begin) - begin);
}

std::string GetCryptoKey(const SRTPCrypto& suite, const resip::SdpContents::Session::Medium& medium) {
  const std::list<resip::Data> lines = medium.getValues(kCrypto);
  const resip::Data* line = FindLine(lines, suite);
  if (!line) return std::string();
  const std::string& text = line->str();
  static const std::string kInline("inline:");
  const std::size_t at = text.find(kInline);
  if (at == std::string::npos) return std::string();
  const std::size_t begin = at + kInline.size();
  const std::size_t bar = text.find('|', begin);
  // Session parameters may follow the key after a blank.
  std::size_t end = std::min(bar, text.find(' ', begin));
  // npos is the largest value, so the minimum is the nearer delimiter that exists:
  // "inline:abcd|2^20" and "inline:abcd X" both give "abcd". If neither exists, the key runs to
  // the end.
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace mdl
