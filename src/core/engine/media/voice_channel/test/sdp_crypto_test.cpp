/*
 * Checks the helpers that read crypto attributes from an SDP medium: finding the tag and key for a
 * suite, telling whether keys are present, and comparing two media. WithCrypto turns the strings
 * of a table row into a medium with its lines in the same order, which matters where the first
 * line decides.
 */
#include "engine/media/voice_channel/sdp_crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/voice_engine/srtp_crypto.h"

namespace {

using Medium = resip::SdpContents::Session::Medium;

Medium WithCrypto(const std::vector<std::string>& lines) {
  Medium m("audio", 4000, 1, "RTP/SAVP");
  m.addAttribute("sendrecv");
  for (const auto& line : lines) m.addAttribute("crypto", resip::Data(line));
  return m;
}

// The name is enough, because the look-ups match a line by its suite name.
mdl::SRTPCrypto Named(const char* name) {
  mdl::SRTPCrypto suite;
  suite.name = name;
  return suite;
}

TEST(SdpCrypto, TagAndKeyOfTheFirstLineNamingTheSuite) {
  struct Row {
    std::vector<std::string> lines;
    const char* suite;
    const char* tag;
    const char* key;
  };
  // The key ends at the first bar, so "inline:KEY1|2^20|1:32" gives KEY1. A matching line without
  // a key still gives its tag, as with tag 4, while a suite that no line names gives neither; the
  // _32 variant does not count as _80.
  const Row rows[] = {
      {{"1 AES_CM_128_HMAC_SHA1_80 inline:KEY1|2^20|1:32"}, "AES_CM_128_HMAC_SHA1_80", "1", "KEY1"},
      {{"1 AEAD_AES_128_GCM inline:G1", "2 AES_CM_128_HMAC_SHA1_80 inline:C2"}, "AES_CM_128_HMAC_SHA1_80", "2", "C2"},
      {{"5 AES_CM_128_HMAC_SHA1_80 inline:A", "6 AES_CM_128_HMAC_SHA1_80 inline:B"}, "AES_CM_128_HMAC_SHA1_80", "5",
       "A"},
      // Session parameters after the key are not part of it.
      {{"3 AEAD_AES_256_GCM inline:K256 KDR=1"}, "AEAD_AES_256_GCM", "3", "K256"},
      {{"1 AES_CM_128_HMAC_SHA1_32 inline:X"}, "AES_CM_128_HMAC_SHA1_80", "", ""},
      {{"4 AES_CM_128_HMAC_SHA1_80"}, "AES_CM_128_HMAC_SHA1_80", "4", ""},
      {{}, "AES_CM_128_HMAC_SHA1_80", "", ""},
      {{"1 AES_CM_128_HMAC_SHA1_80 inline:K"}, "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.empty() ? std::string("none") : row.lines.front());
    const Medium m = WithCrypto(row.lines);
    EXPECT_EQ(row.tag, mdl::GetCryptoTag(Named(row.suite), m));
    EXPECT_EQ(row.key, mdl::GetCryptoKey(Named(row.suite), m));
  }
}

TEST(SdpCrypto, PresenceAndInlineKeys) {
  EXPECT_FALSE(mdl::HasCryptoAttribute(WithCrypto({})));
  EXPECT_FALSE(mdl::HasInlineCrypto(WithCrypto({})));
  EXPECT_TRUE(mdl::HasCryptoAttribute(WithCrypto({"1 AES_CM_128_HMAC_SHA1_80 inline:K"})));
  EXPECT_TRUE(mdl::HasInlineCrypto(WithCrypto({"1 AES_CM_128_HMAC_SHA1_80 inline:K"})));
  EXPECT_FALSE(mdl::HasInlineCrypto(WithCrypto({"1 AES_CM_128_HMAC_SHA1_80 uri:x", "2 AES_CM inline:K"})))
      << "only the first line counts";
}

TEST(SdpCrypto, EqualityIsTheSameSetOfLines) {
  struct Row {
    std::vector<std::string> a, b;
    bool equal;
  };
  // Order makes no difference, but a changed key or an extra line on either side does.
  const Row rows[] = {
      {{}, {}, true},
      {{"1 X inline:A", "2 Y inline:B"}, {"2 Y inline:B", "1 X inline:A"}, true},
      {{"1 X inline:A"}, {"1 X inline:B"}, false},
      {{"1 X inline:A"}, {"1 X inline:A", "2 Y inline:B"}, false},
      {{}, {"1 X inline:A"}, false},
      {{"1 X inline:A"}, {}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.equal, mdl::AreCryptoAttributesEqual(WithCrypto(row.a), WithCrypto(row.b)));
  }
}

}  // namespace
