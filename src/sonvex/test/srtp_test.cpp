// SRTP through the external encryption hook, done the way the program does
// it: libsrtp on the program's side of the interface.

#include <gtest/gtest.h>

#include <srtp2/srtp.h>

#include <atomic>
#include <cstring>
#include <string>

#include "media_harness.h"
#include "sonvex/encryption.h"
#include "sonvex/engine_control.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_encryption.h"
#include "sonvex/voe_rtp_rtcp.h"
#include "support/temp_dir.h"

namespace {

using mediatest::Peer;
using mediatest::ToneCapture;

// Puts libsrtp behind the engine's encryption hook and runs calls between two peers through it.
// One hook object per peer holds a sending and a receiving context; the engine hands it each RTP
// and RTCP packet, and an output length of 0 makes the packet vanish. The calls check packet size,
// recorded audio and round-trip time with matching keys and with one wrong key. A last test drops
// everything, then removes the hook and expects packets again.
enum class Suite { Cm128Sha80, Gcm128 };

// Sets only the RTP and RTCP ciphers; SSRC, key and window are left to the caller.
void SetPolicy(Suite suite, srtp_policy_t& p) {
  if (suite == Suite::Cm128Sha80) {
    srtp_crypto_policy_set_rtp_default(&p.rtp);
    srtp_crypto_policy_set_rtcp_default(&p.rtcp);
  } else {
    srtp_crypto_policy_set_aes_gcm_128_16_auth(&p.rtp);
    srtp_crypto_policy_set_aes_gcm_128_16_auth(&p.rtcp);
  }
}

// Master key and salt together: 16 + 14 bytes for counter mode, 16 + 12 for GCM. libsrtp takes the
// key as a bare pointer without a length, so a shorter string would be read past its end.
std::size_t KeyLength(Suite suite) { return suite == Suite::Cm128Sha80 ? 30 : 28; }

// One SRTP context each way, as the program's SRTP object keeps them.
class SrtpHook : public webrtc::Encryption {
 public:
  SrtpHook(Suite suite, const std::string& sendKey, const std::string& receiveKey)
      : sendKey_(sendKey), receiveKey_(receiveKey) {
    srtp_policy_t out{}, in{};
    SetPolicy(suite, out);
    SetPolicy(suite, in);
    // The wildcard types let the contexts take any SSRC, so the hook need not know those the
    // engines choose.
    out.ssrc.type = ssrc_any_outbound;
    out.key = reinterpret_cast<unsigned char*>(sendKey_.data());
    in.ssrc.type = ssrc_any_inbound;
    in.key = reinterpret_cast<unsigned char*>(receiveKey_.data());
    // Packets that come late are still accepted within 128 of the newest; older ones count as
    // failures.
    out.window_size = in.window_size = 128;
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(srtp_err_status_ok, srtp_create(&send_, &out));
    EXPECT_EQ(srtp_err_status_ok, srtp_create(&receive_, &in));
  }
  ~SrtpHook() override {
    srtp_dealloc(send_);
    srtp_dealloc(receive_);
  }

  void encrypt(int, unsigned char* in, unsigned char* out, unsigned len, unsigned* outLen) override {
    Run(send_, srtp_protect, in, out, len, outLen, protectFailures);
  }
  void decrypt(int, unsigned char* in, unsigned char* out, unsigned len, unsigned* outLen) override {
    Run(receive_, srtp_unprotect, in, out, len, outLen, unprotectFailures);
  }
  void encrypt_rtcp(int, unsigned char* in, unsigned char* out, unsigned len, unsigned* outLen) override {
    Run(send_, srtp_protect_rtcp, in, out, len, outLen, protectFailures);
  }
  void decrypt_rtcp(int, unsigned char* in, unsigned char* out, unsigned len, unsigned* outLen) override {
    Run(receive_, srtp_unprotect_rtcp, in, out, len, outLen, unprotectFailures);
  }

  // Atomic, as the engine may call the hook on another thread than the one that reads the counts.
  std::atomic<int> protectFailures{0}, unprotectFailures{0};

 private:
  template <class F>
  void Run(srtp_t ctx, F f, unsigned char* in, unsigned char* out, unsigned len, unsigned* outLen,
           std::atomic<int>& failures) {
    // libsrtp works in place, so the packet is copied first and the input stays as it was. When
    // protecting, the output buffer needs room for the trailer too.
    std::memcpy(out, in, len);
    int n = static_cast<int>(len);
    // n goes in as the packet's length and comes back as the new one: 172 bytes become 182 with a
    // 10-byte tag.
    if (f(ctx, out, &n) != srtp_err_status_ok) {
      ++failures;
      *outLen = 0;
      return;
    }
    *outLen = static_cast<unsigned>(n);
  }
  std::string sendKey_, receiveKey_;
  srtp_t send_ = nullptr, receive_ = nullptr;
};

struct SrtpCase {
  const char* name;
  Suite suite;
  bool keysMatch;
  // Bytes that protection adds to an RTP packet, the authentication tag.
  std::size_t trailer;
};

class SrtpCall : public ::testing::TestWithParam<SrtpCase> {
 protected:
  // libsrtp must be initialised before the first srtp_create, which the hooks call in the test
  // body.
  static void SetUpTestSuite() { srtp_init(); }
};

TEST_P(SrtpCall, protectsBothWaysAndAWrongKeyGivesSilence) {
  const SrtpCase& c = GetParam();
  testsupport::TempDir temp;
  std::string farWave = (temp.Path() / "far.wav").string();
  std::string keyAB(KeyLength(c.suite), 'a'), keyBA(KeyLength(c.suite), 'b');
  // Only B's receiving key is wrong; the direction from B to A works in every case.
  std::string keyAtB = c.keysMatch ? keyAB : std::string(KeyLength(c.suite), 'x');
  // The hooks are declared before the peers and so destroyed after them, even when an ASSERT
  // leaves the test early.
  SrtpHook hookA(c.suite, keyAB, keyBA);
  SrtpHook hookB(c.suite, keyBA, keyAtB);
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(std::make_unique<ToneCapture>(600, 0.3), farWave);
  a.SendTo(b);
  b.SendTo(a);
  // Registered before anything starts, so that no packet goes out unprotected.
  ASSERT_EQ(0, a.encryption->RegisterExternalEncryption(a.channel, hookA));
  ASSERT_EQ(0, b.encryption->RegisterExternalEncryption(b.channel, hookB));
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 1300);

  auto packets = b.transport->Arrived();
  ASSERT_FALSE(packets.empty());
  // RTP header, 160 bytes of payload and the tag: 182 bytes for counter mode, 188 for GCM. The
  // size is the same with a wrong key, as A protects its packets either way.
  EXPECT_EQ(12u + 160u + c.trailer, packets[5].size());
  auto wave = mediatest::ReadWave(farWave);
  webrtc::CallStatistics atA;
  a.rtp->GetRTCPStatistics(a.channel, atA);
  if (c.keysMatch) {
    EXPECT_EQ(0, hookB.unprotectFailures.load());
    EXPECT_EQ(0, hookA.unprotectFailures.load());
    EXPECT_EQ(1.0, mediatest::AnalyseTone(wave, 1000, 1000, 12000).present);
    EXPECT_GE(atA.rttMs, 0) << "no RTCP came through both ways";
  } else {
    // 1300 frames are 13 s, about 650 packets of 20 ms, and nearly all must have failed.
    EXPECT_GT(hookB.unprotectFailures.load(), 600);
    // Nothing that failed its check is played: not a sample of noise.
    EXPECT_EQ(0.0, mediatest::RmsOf(wave.data(), wave.size()));
    // The round trip is worked out from a report in which B quotes A's last sender report. B's own
    // reports do reach A, but have none to quote.
    EXPECT_EQ(-1, atA.rttMs) << "B cannot have read A's sender reports";
  }
  ASSERT_EQ(0, a.encryption->DeRegisterExternalEncryption(a.channel));
  ASSERT_EQ(0, b.encryption->DeRegisterExternalEncryption(b.channel));
}

INSTANTIATE_TEST_SUITE_P(Suites, SrtpCall,
                         ::testing::Values(SrtpCase{"cm128", Suite::Cm128Sha80, true, 10},
                                           SrtpCase{"cm128WrongKey", Suite::Cm128Sha80, false, 10},
                                           SrtpCase{"gcm128", Suite::Gcm128, true, 16},
                                           SrtpCase{"gcm128WrongKey", Suite::Gcm128, false, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// An output length of 0 drops the packet: nothing goes on the wire.
class DropAll : public webrtc::Encryption {
 public:
  void encrypt(int, unsigned char*, unsigned char*, unsigned, unsigned* outLen) override { *outLen = 0; }
  void decrypt(int, unsigned char*, unsigned char*, unsigned, unsigned* outLen) override { *outLen = 0; }
  void encrypt_rtcp(int, unsigned char*, unsigned char*, unsigned, unsigned* outLen) override { *outLen = 0; }
  void decrypt_rtcp(int, unsigned char*, unsigned char*, unsigned, unsigned* outLen) override { *outLen = 0; }
};

// The second half shows that the hook caused the silence: once it is removed, the same call
// delivers packets within 10 frames (100 ms).
TEST(ExternalEncryption, anEmptyResultDropsThePacket) {
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(nullptr, "");
  a.SendTo(b);
  DropAll drop;
  ASSERT_EQ(0, a.encryption->RegisterExternalEncryption(a.channel, drop));
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 200);
  EXPECT_TRUE(b.transport->Arrived().empty());
  ASSERT_EQ(0, a.encryption->DeRegisterExternalEncryption(a.channel));
  mediatest::RunLockstep(a, b, 10);
  EXPECT_FALSE(b.transport->Arrived().empty());
}

}  // namespace
