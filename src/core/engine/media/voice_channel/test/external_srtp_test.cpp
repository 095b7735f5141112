// The SRTP object against an independent libsrtp context on the other side:
// what we protect must unprotect there, and what it protects must unprotect
// here, for every suite we offer.

#include <gtest/gtest.h>

#include <srtp2/srtp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brisolutils/crypto.h"
#include "brisolutils/test/log_capture.h"
#include "engine/media/voice_channel/external_srtp.h"
#include "engine/media/voice_channel/iexternal_encryption_host.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/media/voice_engine/srtp_crypto.h"
#include "voice_test_fixture.h"

namespace {

// The channel id given to each ExternalSrtp in this file. The tests pass kChannel + 1 when they
// need a packet that belongs to some other channel.
constexpr int kChannel = 3;

// Registration as the media library answers it: accepted, or refused.
class Host : public mdl::IExternalEncryptionHost {
 public:
  // Read at each registration, so a test can have one try refused and the next accepted on the
  // same objects.
  bool refuse = false;
  // A net count: an accepted registration adds one and a deregistration takes one away. The value
  // 1 therefore means that exactly one registration is in force, and 0 that none is.
  int registered = 0;
  void RegisterExternalEncryption(webrtc::Encryption&) override {
    // The throw comes before the increment, so a refused registration leaves the count as it was.
    if (refuse) throw RidiZoziveviz("Can't RegisterExternalEncryption", 8090);
    ++registered;
  }
  void DeRegisterExternalEncryption() override { --registered; }
};

// Builds the suite description by hand, so that a test can pair any name with any lengths,
// including pairs that enable() has to turn down.
mdl::SRTPCrypto Suite(const std::string& name, int keyLength, int saltLength) {
  mdl::SRTPCrypto suite;
  suite.name = name;
  suite.keyLength = keyLength;
  suite.saltLength = saltLength;
  return suite;
}

// One suite as both sides see it: the name and lengths go to our object, while the libsrtp setter
// configures the independent peer. A name read wrongly by our side then shows up as a packet the
// peer cannot unprotect.
struct SuiteRow {
  const char* name;
  int keyLength, saltLength;
  void (*policy)(srtp_crypto_policy_t*);
  // Bytes that protection adds to an RTP packet: 10 for the 80-bit HMAC tag, 16 for the GCM tag. A
  // packet of 172 bytes leaves as 182 or 188.
  unsigned rtpTrailer;
};

// Tests below pick rows by index: row 0 as the GCM suite with lengths 16 and 12, row 1 as
// AES_CM_128 with 16 and 14 written out as literals. Reordering the table would break them. The
// last two rows repeat the 192 and 256 bit counter mode policies under the other word order of
// their names, so both spellings must work.
const SuiteRow kSuites[] = {
    {"AEAD_AES_128_GCM", 16, 12, &srtp_crypto_policy_set_aes_gcm_128_16_auth, 16},
    {"AES_CM_128_HMAC_SHA1_80", 16, 14, &srtp_crypto_policy_set_rtp_default, 10},
    {"AES_CM_192_HMAC_SHA1_80", 24, 14, &srtp_crypto_policy_set_aes_cm_192_hmac_sha1_80, 10},
    {"AEAD_AES_256_GCM", 32, 12, &srtp_crypto_policy_set_aes_gcm_256_16_auth, 16},
    {"AES_CM_256_HMAC_SHA1_80", 32, 14, &srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80, 10},
    {"AES_192_CM_HMAC_SHA1_80", 24, 14, &srtp_crypto_policy_set_aes_cm_192_hmac_sha1_80, 10},
    {"AES_256_CM_HMAC_SHA1_80", 32, 14, &srtp_crypto_policy_set_aes_cm_256_hmac_sha1_80, 10},
};

// A 12-byte header followed by a constant payload. The sequence number goes in big-endian, high
// byte first: 2750 becomes 0x0a 0xbe.
std::vector<unsigned char> RtpPacket(std::uint16_t sequence, std::size_t payload) {
  std::vector<unsigned char> p(12 + payload, 0x55);
  // Version 2 with no padding, extension or CSRC entries, which is what fixes the header at 12
  // bytes and lets the tests compare payloads from offset 12.
  p[0] = 0x80;
  p[1] = 0x00;  // PCMU
  p[2] = static_cast<unsigned char>(sequence >> 8);
  p[3] = static_cast<unsigned char>(sequence);
  // The timestamp is the same in each packet. That does no harm, since SRTP derives its packet
  // index from the sequence number.
  std::memset(&p[4], 0, 4);
  // The SSRC, 0x12345678. The stray stream in the last test overwrites these same four bytes.
  p[8] = 0x12, p[9] = 0x34, p[10] = 0x56, p[11] = 0x78;
  return p;
}

// SRTCP leaves the first 8 bytes of a packet in clear, and this report has no more than that. Its
// round trip therefore exercises the tag and the index, and the RTCP check below makes no "left in
// clear" comparison.
std::vector<unsigned char> RtcpReceiverReport() {
  // RR with no report blocks: V=2, PT=201, length 1 (8 bytes), SSRC.
  return {0x80, 201, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78};
}

// Key and salt joined in one string for each direction. The local one protects what our object
// sends, the remote one opens what it receives.
struct Keys {
  std::string local, remote;
};

// Two separate calls give each direction its own key. With one shared key, an object that mixed up
// local and remote would still pass.
Keys MakeKeys(const SuiteRow& row) {
  return {brisol::MakeKeyMaterial(row.keyLength, row.saltLength).second,
          brisol::MakeKeyMaterial(row.keyLength, row.saltLength).second};
}

// Each row runs on a new object with new keys. Packets from encrypt are opened by a libsrtp
// context holding the local key, and packets protected under the remote key go through decrypt. An
// ASSERT that fails ends the whole test, so later suites are then not tried.
TEST(ExternalSrtp, EverySuiteInteroperatesWithAnIndependentLibsrtpBothWays) {
  for (const SuiteRow& row : kSuites) {
    SCOPED_TRACE(row.name);
    // Declared before the SRTP object and so destroyed after it. The object takes the host by
    // reference and still calls it when it is disabled.
    Host host;
    mdl::ExternalSrtp srtp(host, kChannel);
    const Keys keys = MakeKeys(row);
    ASSERT_TRUE(srtp.enable(Suite(row.name, row.keyLength, row.saltLength), keys.local, keys.remote));
    EXPECT_EQ(1, host.registered);

    // Ours out, theirs in: RTP and RTCP.
    vctest::LibsrtpPeer receiver(row.policy, keys.local, ssrc_any_inbound);
    // The three packets go through one receiver context, so its replay and sequence state must
    // follow our output from packet to packet.
    for (std::uint16_t seq = 1; seq <= 3; ++seq) {
      std::vector<unsigned char> plain = RtpPacket(seq, 160);
      // encrypt is not told how large the output buffer is, so the caller has to leave kMaxTrailer
      // bytes beyond the plain size.
      std::vector<unsigned char> wire(plain.size() + webrtc::Encryption::kMaxTrailer);
      unsigned length = 0;
      srtp.encrypt(kChannel, plain.data(), wire.data(), static_cast<unsigned>(plain.size()), &length);
      ASSERT_EQ(plain.size() + row.rtpTrailer, length);
      // The comparison starts at byte 12 because SRTP authenticates the RTP header but sends it
      // unencrypted.
      EXPECT_NE(0, std::memcmp(plain.data() + 12, wire.data() + 12, 160)) << "payload left in clear";
      int len = static_cast<int>(length);
      // libsrtp works in place and uses the length both ways: it goes in as the wire length, say
      // 182, and comes back as the plain length, 172.
      ASSERT_EQ(srtp_err_status_ok, srtp_unprotect(receiver.get(), wire.data(), &len));
      ASSERT_EQ(plain.size(), static_cast<std::size_t>(len));
      EXPECT_EQ(0, std::memcmp(plain.data(), wire.data(), plain.size()));
    }
    {
      std::vector<unsigned char> plain = RtcpReceiverReport();
      std::vector<unsigned char> wire(plain.size() + webrtc::Encryption::kMaxTrailer);
      unsigned length = 0;
      srtp.encrypt_rtcp(kChannel, plain.data(), wire.data(), static_cast<unsigned>(plain.size()), &length);
      // No exact size here, because SRTCP adds a 4-byte index word as well as the tag. With an
      // 80-bit tag the 8 bytes become 22.
      ASSERT_GT(length, plain.size());
      int len = static_cast<int>(length);
      ASSERT_EQ(srtp_err_status_ok, srtp_unprotect_rtcp(receiver.get(), wire.data(), &len));
      EXPECT_EQ(0, std::memcmp(plain.data(), wire.data(), plain.size()));
    }

    // Theirs out, ours in.
    vctest::LibsrtpPeer sender(row.policy, keys.remote, ssrc_any_outbound);
    {
      std::vector<unsigned char> plain = RtpPacket(7, 80);
      std::vector<unsigned char> wire(plain);
      // srtp_protect appends the tag in the same buffer, so the room must be there before the
      // call.
      wire.resize(plain.size() + SRTP_MAX_TRAILER_LEN);
      int len = static_cast<int>(plain.size());
      ASSERT_EQ(srtp_err_status_ok, srtp_protect(sender.get(), wire.data(), &len));
      std::vector<unsigned char> out(len + webrtc::Encryption::kMaxTrailer);
      unsigned length = 0;
      // Pass len and not wire.size(): the buffer is longer than the packet, and the slack after
      // the tag would be taken for packet data.
      srtp.decrypt(kChannel, wire.data(), out.data(), static_cast<unsigned>(len), &length);
      ASSERT_EQ(plain.size(), length);
      EXPECT_EQ(0, std::memcmp(plain.data(), out.data(), plain.size()));
    }
    {
      std::vector<unsigned char> plain = RtcpReceiverReport();
      std::vector<unsigned char> wire(plain);
      // The 4 bytes more than in the RTP case hold the index word that SRTCP puts in its trailer.
      wire.resize(plain.size() + SRTP_MAX_TRAILER_LEN + 4);
      int len = static_cast<int>(plain.size());
      ASSERT_EQ(srtp_err_status_ok, srtp_protect_rtcp(sender.get(), wire.data(), &len));
      std::vector<unsigned char> out(len + webrtc::Encryption::kMaxTrailer);
      unsigned length = 0;
      srtp.decrypt_rtcp(kChannel, wire.data(), out.data(), static_cast<unsigned>(len), &length);
      ASSERT_EQ(plain.size(), length);
      EXPECT_EQ(0, std::memcmp(plain.data(), out.data(), plain.size()));
    }

    // A packet whose tag does not check is dropped, not passed on.
    {
      // A new sequence number. Using 7 again would have the packet refused as a replay, which
      // would hide whether the tag was checked.
      std::vector<unsigned char> plain = RtpPacket(8, 80);
      std::vector<unsigned char> wire(plain);
      wire.resize(plain.size() + SRTP_MAX_TRAILER_LEN);
      int len = static_cast<int>(plain.size());
      ASSERT_EQ(srtp_err_status_ok, srtp_protect(sender.get(), wire.data(), &len));
      // Flips one bit of the encrypted payload, which covers bytes 12 to 91. The header stays
      // valid, so the tag is what has to catch the change.
      wire[20] ^= 0x01;
      std::vector<unsigned char> out(len + webrtc::Encryption::kMaxTrailer);
      // A start value other than zero shows that decrypt writes the zero itself. The tests below
      // preset the length for the same reason.
      unsigned length = 99;
      srtp.decrypt(kChannel, wire.data(), out.data(), static_cast<unsigned>(len), &length);
      EXPECT_EQ(0u, length);
    }
  }
}

// Set-ups that cannot protect: the object says so, and whatever it is still
// given is dropped rather than passed in clear.
TEST(ExternalSrtp, SuitesAndKeysTheSessionsCannotTakeDropEveryPacketAndReportFailure) {
  struct Row {
    const char* what;
    mdl::SRTPCrypto suite;
    std::size_t keyBytes;
  };
  // The first two rows have lengths that fit their 30 key bytes (16 + 14), so it is the name that
  // is refused, and names are case-sensitive. The third has a known name but needs 32 + 14 = 46
  // bytes.
  const Row rows[] = {
      {"32-bit tag variant", Suite("AES_CM_128_HMAC_SHA1_32", 16, 14), 30},
      {"lower-case name", Suite("aes_cm_128_hmac_sha1_80", 16, 14), 30},
      {"key shorter than the suite needs", Suite("AES_CM_256_HMAC_SHA1_80", 32, 14), 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // One capture per row, made before the object: it sees all that the object logs, and lines
    // from an earlier row cannot satisfy the checks of this one.
    testsupport::LogCapture log;
    Host host;
    mdl::ExternalSrtp srtp(host, kChannel);
    // A run of equal control bytes does not turn up in ordinary log text, so finding it in a line
    // means the key itself was written.
    const std::string key(row.keyBytes, '\x11');
    // The host accepts registrations here, so the failure comes from creating the sessions. The
    // object can still be called afterwards, which the rest of the loop relies on.
    EXPECT_FALSE(srtp.enable(row.suite, key, key));
    EXPECT_FALSE(srtp.IsProtecting());

    std::vector<unsigned char> plain = RtpPacket(1, 160);
    std::vector<unsigned char> out(plain.size() + webrtc::Encryption::kMaxTrailer);
    unsigned length = 1;
    srtp.encrypt(kChannel, plain.data(), out.data(), static_cast<unsigned>(plain.size()), &length);
    EXPECT_EQ(0u, length);
    length = 1;
    // The input is a plain packet, but that is not why it is dropped: the log lines checked below
    // give the missing session as the reason.
    srtp.decrypt(kChannel, plain.data(), out.data(), static_cast<unsigned>(plain.size()), &length);
    EXPECT_EQ(0u, length);
    length = 1;
    srtp.decrypt_rtcp(kChannel, plain.data(), out.data(), 8, &length);
    EXPECT_EQ(0u, length);

    const auto lines = log.Lines();
    const auto has = [&lines](const std::string& text) { return vctest::AnyLineHas(lines, text); };
    EXPECT_TRUE(has("ExternalSrtp::encrypt error: No session"));
    EXPECT_TRUE(has("ExternalSrtp::decrypt error: No session"));
    EXPECT_TRUE(has("ExternalSrtp::decrypt_rtcp error: No session"));
    EXPECT_TRUE(has("SrtpSession failed to create session"));
    EXPECT_FALSE(has(key)) << "a key reached the log";
  }
}

// The object has working sessions and would protect this packet for its own channel, so the
// channel number alone causes the drop. The length is set to 0, while the output buffer is not
// written at all, as the 0xAB fill shows.
TEST(ExternalSrtp, AnotherChannelsPacketLeavesTheOutputUntouched) {
  Host host;
  mdl::ExternalSrtp srtp(host, kChannel);
  const Keys keys = MakeKeys(kSuites[1]);
  ASSERT_TRUE(srtp.enable(Suite(kSuites[1].name, 16, 14), keys.local, keys.remote));
  std::vector<unsigned char> plain = RtpPacket(1, 160);
  std::vector<unsigned char> out(plain.size() + webrtc::Encryption::kMaxTrailer, 0xAB);
  unsigned length = 5;
  srtp.encrypt(kChannel + 1, plain.data(), out.data(), static_cast<unsigned>(plain.size()), &length);
  EXPECT_EQ(0u, length);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](unsigned char c) { return c == 0xAB; }));
}

TEST(ExternalSrtp, EnableWhileEnabledKeepsTheKeysInForce) {
  Host host;
  mdl::ExternalSrtp srtp(host, kChannel);
  const Keys first = MakeKeys(kSuites[1]);
  const Keys second = MakeKeys(kSuites[1]);
  ASSERT_TRUE(srtp.enable(Suite(kSuites[1].name, 16, 14), first.local, first.remote));
  // The second call returns true although its keys are ignored. True therefore means that SRTP is
  // enabled, not that the keys just passed are in use; LocalKey() and RemoteKey() tell which ones
  // are.
  EXPECT_TRUE(srtp.enable(Suite(kSuites[1].name, 16, 14), second.local, second.remote));
  EXPECT_EQ(first.local, srtp.LocalKey());
  EXPECT_EQ(first.remote, srtp.RemoteKey());
  // The second enable did not register again, so the one disable below brings the count back to 0.
  EXPECT_EQ(1, host.registered);

  srtp.disable();
  EXPECT_EQ(0, host.registered);
  EXPECT_FALSE(srtp.IsEnabled());
  EXPECT_TRUE(srtp.LocalKey().empty());
}

// A refused registration used to leave the call shown as encrypted while its
// media went out in clear; now the caller is told.
TEST(ExternalSrtp, ARefusedRegistrationIsReportedAndNothingIsInForce) {
  Host host;
  host.refuse = true;
  mdl::ExternalSrtp srtp(host, kChannel);
  const Keys keys = MakeKeys(kSuites[0]);
  // The exception thrown by the host does not leave enable; the caller sees false.
  EXPECT_FALSE(srtp.enable(Suite(kSuites[0].name, 16, 12), keys.local, keys.remote));
  EXPECT_FALSE(srtp.IsEnabled());
  // The keys of the failed try are gone. Had the object kept itself enabled, the retry below would
  // count as a call on an enabled object and register nothing.
  EXPECT_TRUE(srtp.LocalKey().empty());
  host.refuse = false;
  EXPECT_TRUE(srtp.enable(Suite(kSuites[0].name, 16, 12), keys.local, keys.remote)) << "a later try may work";
}

// A peer whose every packet is dropped (keys that do not match, packets for
// another channel, no session) sends some fifty a second for the whole call:
// the log tells the first of each kind and then every tenfold, and when the
// keys go, how many there were in all; not a line or two per packet.
TEST(ExternalSrtp, PacketsDroppedAllCallLongTakeAFewLinesWithTheirCount) {
  using Call = void (mdl::ExternalSrtp::*)(int, unsigned char*, unsigned char*, unsigned, unsigned*);
  struct Row {
    const char* what;
    // encrypt, decrypt and decrypt_rtcp share one signature, so a member pointer lets the same
    // loop drive each of them.
    Call call;
    bool goodKeys;  // else a suite the sessions cannot take: no session
    int channel;
    const char* first;
    const char* total;
  };
  // 2750 lies between 1000 and 10000, so lines are due at packets 1, 10, 100 and 1000. The sum is
  // a different number from all of these, so it cannot be confused with one of the tenfold lines.
  const Row rows[] = {
      {"undecryptable RTP", &mdl::ExternalSrtp::decrypt, true, kChannel, "ExternalSrtp::decrypt err: ",
       "ExternalSrtp::decrypt: 2750 packets failed in all"},
      {"undecryptable RTCP", &mdl::ExternalSrtp::decrypt_rtcp, true, kChannel, "ExternalSrtp::decrypt_rtcp err: ",
       "ExternalSrtp::decrypt_rtcp: 2750 packets failed in all"},
      {"RTP without a session", &mdl::ExternalSrtp::encrypt, false, kChannel,
       "ExternalSrtp::encrypt error: No session", "ExternalSrtp::encrypt: 2750 packets dropped without a session"},
      {"RTP of another channel", &mdl::ExternalSrtp::encrypt, true, kChannel + 1,
       "ExternalSrtp::encrypt incorrect channel received: ",
       "ExternalSrtp::encrypt: 2750 packets dropped for another channel"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::LogCapture log;
    {
      // The object lives in an inner block because the sum is written when it goes away. Reading
      // the log before the block ends would miss the fifth line.
      Host host;
      mdl::ExternalSrtp srtp(host, kChannel);
      const Keys keys = MakeKeys(kSuites[1]);
      const mdl::SRTPCrypto suite =
          row.goodKeys ? Suite(kSuites[1].name, 16, 14) : Suite("AES_CM_128_HMAC_SHA1_32", 16, 14);
      // Confirms the premise of the row: the row without a session needs enable to fail, and the
      // others need it to succeed so that packets fail for their own reason.
      EXPECT_EQ(row.goodKeys, srtp.enable(suite, keys.local, keys.remote));
      for (std::uint16_t seq = 1; seq <= 2750; ++seq) {
        // Plain packets, which no tag checks in.
        std::vector<unsigned char> in = RtpPacket(seq, 160);
        std::vector<unsigned char> out(in.size() + webrtc::Encryption::kMaxTrailer);
        unsigned length = 1;
        (srtp.*row.call)(row.channel, in.data(), out.data(), static_cast<unsigned>(in.size()), &length);
        ASSERT_EQ(0u, length) << "packet " << seq << " passed";
      }
    }
    const auto lines = log.Lines();
    std::vector<std::string> told;
    for (const auto& line : lines) {
      // Keeps the object's packet reports and leaves out its lines on state and set-up, which
      // would upset the exact count below.
      if (line.find("ExternalSrtp::") != std::string::npos && line.find("isEnabled_") == std::string::npos &&
          line.find("Initialised") == std::string::npos) {
        told.push_back(line);
      }
    }
    // The 1st, 10th, 100th and 1000th, and the sum.
    ASSERT_EQ(5u, told.size()) << ::testing::PrintToString(told);
    EXPECT_NE(told[0].find(row.first), std::string::npos) << told[0];
    EXPECT_NE(told[3].find("(the 1000th packet so far)"), std::string::npos) << told[3];
    EXPECT_NE(told[4].find(row.total), std::string::npos) << told[4];
  }
}

}  // namespace

// What reached a call's port, as the log must tell it: a stray sender (an
// earlier call's peer still streaming to the port under its own keys) fails
// every packet while the call's own stream decrypts; the log names the
// failing source and says how many packets went through beside, so that
// the two are not taken for one stream that fails.
TEST(ExternalSrtp, FailuresNameTheirSourceAndTheSumTellsWhatWentThrough) {
  struct Row {
    const char* what;
    // The 40 and 1 row sends its stray packet in the first round, and the call's stream then goes
    // on alone.
    int ours, strays;  // packets of the call's stream and of a stray one, interleaved
    const char* firstFailure;  // "" when nothing fails
    const char* sum;           // "" when no sum is told
  };
  const Row rows[] = {
      {"the call's stream alone", 40, 0, "", ""},
      {"a stray stream beside the call's", 40, 40, "ExternalSrtp::decrypt err: 7 from SSRC 0x0badcafe",
       "ExternalSrtp::decrypt: 40 packets failed in all, 40 went through"},
      {"one stray packet beside the call's", 40, 1, "ExternalSrtp::decrypt err: 7 from SSRC 0x0badcafe",
       "ExternalSrtp::decrypt: 1 packets failed in all, 40 went through"},
      {"a stray stream alone", 0, 40, "ExternalSrtp::decrypt err: 7 from SSRC 0x0badcafe",
       "ExternalSrtp::decrypt: 40 packets failed in all, 0 went through"},
  };
  const SuiteRow& suite = kSuites[0];
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::LogCapture log;
    {
      Host host;
      mdl::ExternalSrtp srtp(host, kChannel);
      const Keys keys = MakeKeys(suite);
      ASSERT_TRUE(srtp.enable(Suite(suite.name, suite.keyLength, suite.saltLength), keys.local, keys.remote));
      vctest::LibsrtpPeer peer(suite.policy, keys.remote, ssrc_any_outbound);
      // Keys from a new MakeKeys call, so nothing this peer protects can be opened with the keys
      // our object holds.
      vctest::LibsrtpPeer stray(suite.policy, MakeKeys(suite).remote, ssrc_any_outbound);
      int passed = 0;
      // Runs for the longer of the two streams; the shorter one drops out through the continue
      // once its count is used up.
      for (int n = 0; n < std::max(row.ours, row.strays); ++n) {
        for (const bool ours : {true, false}) {
          if (n >= (ours ? row.ours : row.strays)) continue;
          // Both streams use the same sequence numbers, 100 + n, so it is the SSRC and the key
          // that set them apart.
          std::vector<unsigned char> wire = RtpPacket(static_cast<std::uint16_t>(100 + n), 160);
          // Must be written before srtp_protect, because the tag covers the header. Changed later,
          // the packet would fail for a damaged header and not for its foreign key.
          if (!ours) wire[8] = 0x0b, wire[9] = 0xad, wire[10] = 0xca, wire[11] = 0xfe;
          // Taken before the resize, since srtp_protect needs the packet length and not the buffer
          // size.
          int len = static_cast<int>(wire.size());
          wire.resize(wire.size() + SRTP_MAX_TRAILER_LEN);
          ASSERT_EQ(srtp_err_status_ok, srtp_protect((ours ? peer : stray).get(), wire.data(), &len));
          std::vector<unsigned char> out(len + webrtc::Encryption::kMaxTrailer);
          unsigned length = 0;
          srtp.decrypt(kChannel, wire.data(), out.data(), static_cast<unsigned>(len), &length);
          EXPECT_EQ(ours, length > 0) << "packet " << n;
          // The comparison adds 0 or 1, so passed counts the packets that came through.
          passed += length > 0;
        }
      }
      EXPECT_EQ(row.ours, passed);
    }
    const auto lines = log.Lines();
    const auto find = [&](const std::string& text) {
      return std::find_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    if (*row.firstFailure) {
      EXPECT_NE(find(row.firstFailure), lines.end()) << ::testing::PrintToString(lines);
    } else {
      // The text stops before the error code and the source, so a failure with any code from any
      // stream would be found.
      EXPECT_EQ(find("ExternalSrtp::decrypt err"), lines.end()) << ::testing::PrintToString(lines);
    }
    if (*row.sum) {
      EXPECT_NE(find(row.sum), lines.end()) << ::testing::PrintToString(lines);
    } else {
      EXPECT_EQ(find("in all"), lines.end()) << ::testing::PrintToString(lines);
    }
  }
}
