// The voice channel on a real voice engine: calls between two channels on
// loopback, a plain UDP socket as a peer we do not control, and libsrtp on
// that peer's side.

#include "engine/media/voice_channel/voice_channel.h"

#include <gtest/gtest.h>

#include <srtp2/srtp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brisolutils/crypto.h"
#include "brisolutils/test/log_capture.h"
#include "engine/media/voice_channel/sdp_crypto.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/media/voice_engine/srtp_crypto.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "media_harness.h"
#include "resip/sdp_contents.h"
#include "sonvex/g711.h"
#include "sonvex/telephone_event_observer.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_dtmf.h"
#include "sonvex/wave_file.h"
#include "brisolutils/text_conversions.h"
#include "support/temp_dir.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "voice_test_fixture.h"

namespace {

using namespace std::chrono_literals;
using Medium = resip::SdpContents::Session::Medium;
using Codec = resip::SdpContents::Session::Codec;

const std::vector<std::string> kCodecs = {"pcmu/8000", "pcma/8000", "g722/16000", "opus/48000",
                                          "telephone-event/8000"};

// Returns a reference into the SDP passed in, so that SDP has to outlive it; with a temporary the
// result is good until the end of the full expression. It throws when there is no audio medium, so
// callers need no check.
const Medium& AudioOf(const resip::SdpContents& sdp) {
  for (const auto& m : sdp.session().media())
    if (m.name() == "audio") return m;
  throw std::runtime_error("no audio medium");
}

// Session ids count from 10001 in the process (this is the first case of the
// program's first suite, and CTest runs each suite in a process of its own); a
// construction that fails takes none and leaves the count of channels.
TEST(VoiceChannel, SessionIdsCountFrom10001AndAFailedConstructionTakesNone) {
  vctest::UdpPeer taken;  // the only port of the range below is in use
  // The stop port is excluded, so a range from p to p + 1 holds the one candidate p, which the
  // socket above occupies.
  const std::string range = "<rtp-start-port>" + std::to_string(taken.Port()) + "</rtp-start-port><rtp-stop-port>" +
                            std::to_string(taken.Port() + 1) + "</rtp-stop-port>";
  const auto engine = vctest::MakeEngine(kCodecs);
  const auto full = vctest::MakeEngine(kCodecs, range);
  testsupport::ManualTimerSource timers;
  testsupport::LogCapture log;

  auto first = std::make_unique<mdl::VoiceChannel>(engine, "127.0.0.1", timers);
  const int firstId = first->GetSessionId();
  EXPECT_EQ(10001, firstId) << "only when this case runs first in its process, as it does under CTest";
  // No port can be bound on this engine, so the constructor throws. The next line fails for
  // another reason, an address that does not parse; neither may use up a session id.
  EXPECT_THROW(mdl::VoiceChannel(full, "127.0.0.1", timers), RidiZoziveviz);
  EXPECT_THROW(mdl::VoiceChannel(engine, "not an address", timers), std::exception);
  auto second = engine->CreateChannel("127.0.0.1");
  // The next number follows directly, although two constructions failed in between.
  EXPECT_EQ(firstId + 1, second->GetSessionId());
  // The count of 2 covers the two live channels; the failed ones are not in it.
  EXPECT_TRUE(vctest::AnyLineHas(log.Lines(), "SessionID: " + std::to_string(firstId + 1) + " Nb channel: 2"));
  EXPECT_NE(first->GetReceivePort(), second->GetReceivePort());
}

// One call to try. The name ends up in the test's own name, and gtest takes letters, digits and
// underscores there, so it cannot hold the codec or suite text with its slash.
struct CallRow {
  const char* name;
  const char* codec;  // the one voice codec both sides allow
  const char* suite;  // null: plain RTP
  int packetMs;       // 0: as negotiated
  const char* peerName = nullptr;  // the suite under another name, as the offering peer writes it
};

// gtest finds this by argument-dependent look-up and prints the row by name instead of dumping its
// bytes.
void PrintTo(const CallRow& row, std::ostream* out) { *out << row.name; }

class VoiceCall : public ::testing::TestWithParam<CallRow> {};

// A call between two channels carries each side's tone to the other.
TEST_P(VoiceCall, CarriesAudioBothWays) {
  const CallRow& row = GetParam();
  // Each side has an engine of its own that allows a single voice codec, so the negotiation cannot
  // settle on a codec other than the one under test.
  const auto engineA = vctest::MakeEngine({row.codec, "telephone-event/8000"});
  const auto engineB = vctest::MakeEngine({row.codec, "telephone-event/8000"});
  // The two tones differ, so a side that heard its own signal would not pass for one that hears
  // the other.
  vctest::PlayTone(*engineA, 700);
  vctest::PlayTone(*engineB, 1100);
  auto a = engineA->CreateChannel("127.0.0.1");
  auto b = engineB->CreateChannel("127.0.0.1");
  vctest::ReceivedAudio atA(*engineA, a->GetRemoteChannel());
  vctest::ReceivedAudio atB(*engineB, b->GetRemoteChannel());

  // Rows with a suite use the mandatory level, so a call that fell back to plain RTP could not
  // pass as an encrypted one.
  const mdl::PreferedRTPEncryptionLevel level = row.suite ? mdl::Mandatory : mdl::Off;
  resip::SdpContents offer = a->CreateLocalSdp(level, mdl::SendRecv, nullptr);
  if (row.suite) {
    // Offer only the suite under test, as a peer that knows no other would.
    auto& audio = offer.session().media().front();
    // Held as a copy, because the attribute is cleared on the next line while the loop still reads
    // the values.
    const auto lines = audio.getValues("crypto");
    audio.clearAttribute("crypto");
    for (const auto& line : lines) {
      std::string text = line.str();
      // The spaces around the name make it match as a whole word between the tag and the key.
      const std::size_t at = text.find(std::string(" ") + row.suite + " ");
      if (at == std::string::npos) continue;
      // Starts one past the leading space and replaces just the name; the tag and the key stay as
      // offered.
      if (row.peerName) text.replace(at + 1, std::strlen(row.suite), row.peerName);
      audio.addAttribute("crypto", resip::Data(text));
    }
    // Zero lines would mean that the engine does not offer the suite, and the row would otherwise
    // go on to test nothing.
    ASSERT_EQ(1u, audio.getValues("crypto").size());
  }
  // b answers the trimmed offer, so it sees one suite and has to take that one or none.
  const resip::SdpContents answer = b->CreateLocalSdp(level, mdl::SendRecv, &offer);
  ASSERT_TRUE(vctest::Apply(*b, *engineB, answer, offer));
  ASSERT_TRUE(vctest::Apply(*a, *engineA, offer, answer));
  if (row.suite) {
    EXPECT_TRUE(a->IsSrtpProtecting());
    EXPECT_TRUE(b->IsSrtpProtecting());
    // The answer must repeat the suite under the name the offer used, which is the peer's spelling
    // where the row gives one.
    EXPECT_NE(std::string::npos,
              AudioOf(answer).getValues("crypto").front().str().find(row.peerName ? row.peerName : row.suite));
  }
  if (row.packetMs) {
    webrtc::CodecInst inst{};
    ASSERT_TRUE(engineA->GetCodecInst(AudioOf(answer).codecs().front(), inst));
    // pacsize counts samples: 8000 * 10 / 1000 = 80, and PCMA takes one byte for each.
    inst.pacsize = inst.plfreq * row.packetMs / 1000;
    // Only A's sending side changes, so it is B's hearing of the 700 Hz tone that tests the short
    // packets.
    a->SetSendCodec(inst);
  }
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return atA.HasTone(1100) && atB.HasTone(700); }, 20000ms))
      << "A hears B: " << atA.HasTone(1100) << ", B hears A: " << atB.HasTone(700);
}

// PCMA in 10 ms packets is 92 bytes on the wire: a size rule that drops
// short PCMA silenced such calls, so the row stands for that mend.
INSTANTIATE_TEST_SUITE_P(
    Codecs, VoiceCall,
    ::testing::Values(CallRow{"Pcmu", "pcmu/8000", nullptr, 0}, CallRow{"Pcma", "pcma/8000", nullptr, 0},
                      CallRow{"PcmaIn10msPackets", "pcma/8000", nullptr, 10},
                      CallRow{"G722", "g722/16000", nullptr, 0}, CallRow{"Opus", "opus/48000", nullptr, 0},
                      CallRow{"PcmuAesCm128", "pcmu/8000", "AES_CM_128_HMAC_SHA1_80", 0},
                      CallRow{"PcmuGcm128", "pcmu/8000", "AEAD_AES_128_GCM", 0},
                      CallRow{"OpusGcm256", "opus/48000", "AEAD_AES_256_GCM", 0},
                      CallRow{"G722AesCm256", "g722/16000", "AES_CM_256_HMAC_SHA1_80", 0},
                      CallRow{"PcmuAes192ByItsRfcName", "pcmu/8000", "AES_CM_192_HMAC_SHA1_80", 0,
                              "AES_192_CM_HMAC_SHA1_80"}),
    [](const ::testing::TestParamInfo<CallRow>& info) { return std::string(info.param.name); });

// A suite described twice over: by name and lengths for the channel, and by a libsrtp setter for
// the peer, so both ends do not depend on the same reading of the name.
struct SrtpRow {
  const char* name;
  const char* suite;
  int keyLength, saltLength;
  void (*policy)(srtp_crypto_policy_t*);
};

void PrintTo(const SrtpRow& row, std::ostream* out) { *out << row.name; }

class IndependentSrtpReceiver : public ::testing::TestWithParam<SrtpRow> {};

// A peer of its own, with nothing of ours but libsrtp and the key we would
// have announced, receives the keep-alive and then decrypts our tone.
TEST_P(IndependentSrtpReceiver, DecryptsWhatTheChannelSends) {
  const SrtpRow& row = GetParam();
  const auto engine = vctest::MakeEngine({"pcmu/8000"});
  vctest::PlayTone(*engine, 1000);
  testsupport::ManualTimerSource timers;
  // Built directly rather than through CreateChannel so that the test supplies the timers. The
  // keep-alive then does not repeat by itself in the middle of the media read below.
  mdl::VoiceChannel channel(engine, "127.0.0.1", timers);
  vctest::UdpPeer peer;

  mdl::SRTPCrypto suite;
  suite.name = row.suite;
  suite.keyLength = row.keyLength;
  suite.saltLength = row.saltLength;
  const std::string ourKey = brisol::MakeKeyMaterial(row.keyLength, row.saltLength).second;
  const std::string theirKey = brisol::MakeKeyMaterial(row.keyLength, row.saltLength).second;
  // Comes before StartSend, so the first media packet is already protected; the loop below fails
  // on any datagram that does not unprotect.
  ASSERT_TRUE(channel.EnableSrtp(suite, ourKey, theirKey));
  webrtc::CodecInst pcmu{};
  ASSERT_TRUE(engine->GetCodecInst(Codec("PCMU", 0, 8000), pcmu));
  channel.SetSendCodec(pcmu);
  // Setting the destination sends the keep-alive at once, ahead of any media, because sending has
  // not started yet.
  ASSERT_TRUE(channel.SetSendDestination(peer.Port(), "127.0.0.1"));
  channel.StartSend();

  // Has to be taken off the socket here. Left in the queue, it would reach srtp_unprotect in the
  // loop and fail the test.
  const auto stun = peer.Receive();
  ASSERT_TRUE(stun);
  EXPECT_EQ(20u, stun->bytes.size());
  EXPECT_EQ(0x00, stun->bytes[0]);
  EXPECT_EQ(0x01, stun->bytes[1]);
  EXPECT_EQ(channel.GetReceivePort(), stun->fromPort) << "the keep-alive must leave from the RTP socket";

  vctest::LibsrtpPeer receiver(row.policy, ourKey, ssrc_any_inbound);
  std::vector<std::int16_t> heard;
  int decrypted = 0;
  // 8000 samples are one second of PCMU at 8 kHz.
  while (heard.size() < 8000) {
    auto datagram = peer.Receive();
    ASSERT_TRUE(datagram) << "the channel stopped sending";
    int length = static_cast<int>(datagram->bytes.size());
    ASSERT_EQ(srtp_err_status_ok, srtp_unprotect(receiver.get(), datagram->bytes.data(), &length));
    ++decrypted;
    // The mask removes the marker bit, so a marked packet still reads as payload type 0.
    ASSERT_EQ(0, datagram->bytes[1] & 0x7f) << "PCMU";
    // Starts behind a 12-byte header without CSRC entries or extension. Each PCMU byte is one
    // sample, and length is already the size without the tag.
    for (int i = 12; i < length; ++i) heard.push_back(sonvex::UlawToLinear(datagram->bytes[i]));
  }
  // Skips the first half second, so that the start of the stream does not lower the figure, and
  // measures samples 4000 to 7999. The loop above makes sure there are that many.
  EXPECT_GT(mediatest::ToneSnrDb(heard.data() + 4000, 4000, 1000, 8000), 10) << decrypted << " packets";
}

INSTANTIATE_TEST_SUITE_P(Suites, IndependentSrtpReceiver,
                         ::testing::Values(SrtpRow{"AesCm128", "AES_CM_128_HMAC_SHA1_80", 16, 14, &srtp_crypto_policy_set_rtp_default},
                                           SrtpRow{"Gcm128", "AEAD_AES_128_GCM", 16, 12,
                                                   &srtp_crypto_policy_set_aes_gcm_128_16_auth}),
                         [](const ::testing::TestParamInfo<SrtpRow>& info) {
                           return std::string(info.param.name);
                         });

// Negotiated SRTP that is not in force must not turn into clear media, and
// neither may a call at the mandatory level without SRTP.
TEST(VoiceChannel, MediaNeverRunInClearWhereSrtpWasAskedFor) {
  const auto engine = vctest::MakeEngine(kCodecs);
  testsupport::ManualTimerSource timers;
  vctest::UdpPeer peer;
  {
    mdl::VoiceChannel channel(engine, "127.0.0.1", timers);
    mdl::SRTPCrypto unknown;
    // The lengths agree with the 30-byte key, so it is the suite name that makes EnableSrtp fail.
    unknown.name = "AES_CM_128_HMAC_SHA1_32";
    unknown.keyLength = 16;
    unknown.saltLength = 14;
    const std::string key(30, '\x5a');
    EXPECT_FALSE(channel.EnableSrtp(unknown, key, key));
    EXPECT_FALSE(channel.IsSrtpProtecting());
    // With a destination set, the missing encryption is the one thing left that can stop
    // StartSend.
    channel.SetSendDestination(peer.Port(), "127.0.0.1");
    EXPECT_THROW(channel.StartSend(), RidiZoziveviz);
    EXPECT_THROW(channel.StartPlayout(), RidiZoziveviz);
    EXPECT_FALSE(channel.IsSending());
    // The failed EnableSrtp left the channel demanding encryption. This call withdraws that
    // demand, and the same StartSend then goes through.
    channel.DisableSrtp();  // the SDP layer settled on plain RTP
    channel.StartSend();
    EXPECT_TRUE(channel.IsSending());
  }
  {
    mdl::VoiceChannel channel(engine, "127.0.0.1", timers);
    // A separate demand from the one EnableSrtp makes: it stays after DisableSrtp, as the last
    // check of this block shows.
    channel.RequireSrtp(true);
    EXPECT_THROW(channel.StartListen(), RidiZoziveviz);
    EXPECT_THROW(channel.StartSend(), RidiZoziveviz);
    const std::string key = brisol::MakeKeyMaterial(16, 12).second;
    mdl::SRTPCrypto gcm;
    gcm.name = "AEAD_AES_128_GCM";
    gcm.keyLength = 16;
    gcm.saltLength = 12;
    // One key serves both directions because no media flow here; the test looks at the channel's
    // state alone.
    ASSERT_TRUE(channel.EnableSrtp(gcm, key, key));
    channel.StartListen();
    EXPECT_TRUE(channel.IsListening());
    channel.StopListen();
    channel.DisableSrtp();
    EXPECT_THROW(channel.StartListen(), RidiZoziveviz) << "mandatory still holds after SRTP went";
  }
}

// A peer's connection address that leads back to this host is not used: no
// media and no keep-alive go there.
TEST(VoiceChannel, DestinationsThatDoNotReachThePeerSendNothing) {
  struct Row {
    const char* local;
    const char* destination;
    bool used;
  };
  const Row rows[] = {
      {"192.0.2.10", "0.0.0.0", false},   {"192.0.2.10", "127.0.0.1", false}, {"192.0.2.10", "127.1.2.3", false},
      {"127.0.0.1", "0.0.0.0", false},    {"127.0.0.1", "127.0.0.1", true},   {"192.0.2.10", "192.0.2.20", true},
      {"2001:db8::1", "::", false},       {"2001:db8::1", "::1", false},      {"::1", "::1", true},
      {"2001:db8::1", "::ffff:127.0.0.1", false},
  };
  const auto engine = vctest::MakeEngine(kCodecs);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.local) + " -> " + row.destination);
    testsupport::ManualTimerSource timers;
    mdl::VoiceChannel channel(engine, row.local, timers);
    EXPECT_EQ(row.used, channel.SetSendDestination(40000, row.destination));
    EXPECT_EQ(row.used ? 1u : 0u, timers.Pending()) << "keep-alive timer";
    // After a refused destination StartSend does not throw; it leaves the channel not sending. A
    // caller has to ask IsSending() to know.
    channel.StartSend();
    EXPECT_EQ(row.used, channel.IsSending());
  }
}

TEST(VoiceChannel, ADestinationThatDoesNotReachThePeerStopsSendingUntilAGoodOne) {
  const auto engine = vctest::MakeEngine(kCodecs);
  testsupport::ManualTimerSource timers;
  vctest::UdpPeer peer;
  mdl::VoiceChannel channel(engine, "192.0.2.10", timers);
  ASSERT_TRUE(channel.SetSendDestination(peer.Port(), "192.0.2.20"));
  channel.StartSend();
  ASSERT_TRUE(channel.IsSending());
  // A refused destination undoes the previous one as well: sending stops and the keep-alive timer
  // goes, so nothing more is sent to the old address.
  EXPECT_FALSE(channel.SetSendDestination(peer.Port(), "0.0.0.0"));
  EXPECT_FALSE(channel.IsSending());
  EXPECT_EQ(0u, timers.Pending());
  EXPECT_TRUE(channel.SetSendDestination(peer.Port(), "192.0.2.20"));
  channel.StartSend();
  EXPECT_TRUE(channel.IsSending());
}

// The keep-alive leaves at once and then every 15 s from the RTP socket,
// each with a new transaction id; a new destination replaces it.
TEST(VoiceChannel, StunKeepAliveAtOnceThenEvery15Seconds) {
  const auto engine = vctest::MakeEngine(kCodecs);
  // Declared before the channel, which takes the timers by reference and cancels its keep-alive
  // when it is destroyed.
  testsupport::ManualTimerSource timers;
  vctest::UdpPeer peer;
  auto channel = std::make_unique<mdl::VoiceChannel>(engine, "127.0.0.1", timers);
  ASSERT_TRUE(channel->SetSendDestination(peer.Port(), "127.0.0.1"));
  const auto first = peer.Receive();
  ASSERT_TRUE(first);
  ASSERT_EQ(20u, first->bytes.size());
  EXPECT_EQ(channel->GetReceivePort(), first->fromPort);
  // The fixed part of the request: two bytes of type, two of length and the 4-byte magic cookie.
  // The remaining 12 bytes are the transaction id, compared separately below.
  EXPECT_EQ((std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42}),
            std::vector<std::uint8_t>(first->bytes.begin(), first->bytes.begin() + 8));

  // One millisecond short of 15000, then the last one: the two steps pin the interval from both
  // sides.
  timers.Advance(14999);
  EXPECT_FALSE(peer.Receive(0));
  timers.Advance(1);
  const auto second = peer.Receive();
  ASSERT_TRUE(second);
  ASSERT_EQ(20u, second->bytes.size());
  EXPECT_NE(std::vector<std::uint8_t>(first->bytes.begin() + 8, first->bytes.end()),
            std::vector<std::uint8_t>(second->bytes.begin() + 8, second->bytes.end()));

  vctest::UdpPeer other;
  ASSERT_TRUE(channel->SetSendDestination(other.Port(), "127.0.0.1"));
  EXPECT_TRUE(other.Receive());
  // The change of destination must replace the timer, not add one; two pending would keep sending
  // to the old address as well.
  EXPECT_EQ(1u, timers.Pending()) << "the old keep-alive is gone";
  channel.reset();
  EXPECT_EQ(0u, timers.Pending());
}

class EventLog : public webrtc::TelephoneEventObserver {
 public:
  // Atomic, so that the callback may set it from another thread than the one polling it. The start
  // value -1 is not a telephone event code.
  std::atomic<int> lastStarted{-1};
  void OnReceivedTelephoneEventOutOfBand(int, int code, bool end) override {
    // The end of an event is ignored, so the value shows that the digit arrived, however long it
    // lasts.
    if (!end) lastStarted = code;
  }
  void OnReceivedTelephoneEventInband(int, int, bool) override {}
};

// DTMF is reported as sent only when it went out, and then the peer gets it.
TEST(VoiceChannel, SendDtmfSaysWhetherTheDigitWentOut) {
  const auto engineA = vctest::MakeEngine({"pcmu/8000", "telephone-event/8000"});
  const auto engineB = vctest::MakeEngine({"pcmu/8000", "telephone-event/8000"});
  auto a = engineA->CreateChannel("127.0.0.1");
  auto b = engineB->CreateChannel("127.0.0.1");
  EventLog events;
  ASSERT_EQ(0, engineB->GetDtmfInterface()->RegisterTelephoneEventObserver(b->GetRemoteChannel(), events));
  EXPECT_FALSE(a->SendDTMF(5, true)) << "not sending yet";
  ASSERT_TRUE(vctest::Connect(*a, *engineA, *b, *engineB, mdl::Off));
  EXPECT_TRUE(a->SendDTMF(7, true));
  // SendDTMF returns before the peer has the event, so the arrival is waited for.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return events.lastStarted == 7; }, 10000ms));
  a->Hold();
  EXPECT_FALSE(a->SendDTMF(8, true)) << "on hold nothing is sent";
  // The observer was registered by reference and is destroyed before the channels and engines
  // declared above it, so it has to be taken out first.
  engineB->GetDtmfInterface()->DeRegisterTelephoneEventObserver(b->GetRemoteChannel());
}

TEST(VoiceChannel, HoldStopsPlayoutAndSendingKeepsReceivingAndUnholdRestartsOnlyWhatItStopped) {
  const auto engineA = vctest::MakeEngine(kCodecs);
  const auto engineB = vctest::MakeEngine(kCodecs);
  vctest::PlayTone(*engineB, 900);
  auto a = engineA->CreateChannel("127.0.0.1");
  auto b = engineB->CreateChannel("127.0.0.1");
  ASSERT_TRUE(vctest::Connect(*a, *engineA, *b, *engineB, mdl::Off));

  a->Hold();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_FALSE(a->IsSending());
  EXPECT_TRUE(a->IsListening());
  // A second Hold finds nothing running. It must not replace what the first one noted, or the
  // Unhold below would restart neither playout nor sending.
  a->Hold();
  a->Unhold();
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_TRUE(a->IsSending());

  // A stream stopped after the resume (the call held by SIP) stays stopped
  // through an Unhold without a Hold of its own.
  a->StopSend();
  // The earlier Unhold used up what Hold had noted, so this one has nothing to restart and leaves
  // the stopped stream alone.
  a->Unhold();
  EXPECT_FALSE(a->IsSending());
  EXPECT_TRUE(a->IsPlaying());

  // A channel that neither played nor sent starts nothing on resume.
  a->StopPlayout();
  a->StopSend();
  // Hold notes the state it finds, here neither playing nor sending, and Unhold goes back to just
  // that.
  a->Hold();
  a->Unhold();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_FALSE(a->IsSending());

  // After the hold the audio comes through again.
  a->StartPlayout();
  vctest::ReceivedAudio atA(*engineA, a->GetRemoteChannel());
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return atA.HasTone(900); }, 20000ms));
}

TEST(VoiceChannel, SameKeysKeepTheSrtpObjectOtherKeysReplaceIt) {
  const auto engineA = vctest::MakeEngine({"pcmu/8000"});
  const auto engineB = vctest::MakeEngine({"pcmu/8000"});
  vctest::PlayTone(*engineB, 800);
  auto a = engineA->CreateChannel("127.0.0.1");
  auto b = engineB->CreateChannel("127.0.0.1");
  const resip::SdpContents offer = a->CreateLocalSdp(mdl::Prefer, mdl::SendRecv, nullptr);
  const resip::SdpContents answer = b->CreateLocalSdp(mdl::Prefer, mdl::SendRecv, &offer);
  ASSERT_TRUE(vctest::Apply(*b, *engineB, answer, offer));
  ASSERT_TRUE(vctest::Apply(*a, *engineA, offer, answer));
  vctest::ReceivedAudio atA(*engineA, a->GetRemoteChannel());
  // Hearing the tone first shows that the negotiated keys work, so the decrypt errors further down
  // come from the key change.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return atA.HasTone(800); }, 20000ms));

  mdl::SRTPCrypto suite;
  // The suite is looked up from the answer, which settles the choice; the offer lists several.
  ASSERT_TRUE(engineA->FindCryptoSuite(AudioOf(answer), suite));
  // In SDP the key is base64 text while EnableSrtp takes the raw bytes, hence the decoding. A made
  // the offer, so A's own key is in it, and B's is in the answer.
  const std::string ours = resip::Data(mdl::GetCryptoKey(suite, AudioOf(offer))).base64decode().str();
  const std::string theirs = resip::Data(mdl::GetCryptoKey(suite, AudioOf(answer))).base64decode().str();
  {
    // Each block has its own capture, so the line found here cannot reach the check in the next
    // block that it is absent.
    testsupport::LogCapture log;
    EXPECT_TRUE(a->EnableSrtp(suite, ours, theirs));
    EXPECT_TRUE(vctest::AnyLineHas(log.Lines(), "we have an encryptor already, not creating a new one"));
  }
  // A wrong remote key replaces the object: what B sends no longer decrypts,
  // so A stops hearing B.
  std::string wrong = theirs;
  // One flipped bit keeps the length right, so the key is accepted and just fails to open B's
  // packets.
  wrong[0] ^= 0x01;
  {
    testsupport::LogCapture log;
    EXPECT_TRUE(a->EnableSrtp(suite, ours, wrong));
    EXPECT_FALSE(vctest::AnyLineHas(log.Lines(), "we have an encryptor already"));
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return vctest::AnyLineHas(log.Lines(), "ExternalSrtp::decrypt err: "); }, 10000ms));
  }
}

// A peer's audio medium as it would come in an SDP. Port 0 there means that the stream is
// rejected.
Medium RemoteAudio(unsigned long port, const std::vector<Codec>& codecs) {
  Medium m("audio", port, 1, "RTP/AVP");
  for (const auto& c : codecs) m.addCodec(c);
  return m;
}

// Telephone events go with the lowest-rate entry the peer offered first,
// until one matches the voice codec's rate; a rejected stream changes nothing.
TEST(VoiceChannel, SetupCodecsTakesThePeersTelephoneEventTypeAndRejectsPortZero) {
  const auto engine = vctest::MakeEngine({"g722/16000", "pcmu/8000", "telephone-event/8000"});
  testsupport::ManualTimerSource timers;
  mdl::VoiceChannel channel(engine, "127.0.0.1", timers);
  vctest::UdpPeer peer;
  const resip::SdpContents local = channel.CreateLocalSdp(mdl::Off, mdl::SendRecv, nullptr);
  // SDP gives G722 a clock rate of 8000 although the codec samples at 16000, and the engine's own
  // list says g722/16000.
  Codec g722("G722", 9, 8000);
  // Two event types at different rates: 101 at 8000 is the one expected on the wire, so a 102
  // fails the payload type check below.
  const Medium remote = RemoteAudio(peer.Port(), {g722, Codec("telephone-event", 101, 8000),
                                                  Codec("telephone-event", 102, 16000)});
  Codec localCodec, sendCodec;
  unsigned short port = 0;
  // The rejected stream offers events as type 120. If this call left anything behind, that type
  // could turn up in the packets checked at the end.
  EXPECT_FALSE(channel.SetupCodecs(AudioOf(local), RemoteAudio(0, {g722, Codec("telephone-event", 120, 8000)}),
                                   localCodec, sendCodec, port));
  EXPECT_EQ(0, port);
  ASSERT_TRUE(channel.SetupCodecs(AudioOf(local), remote, localCodec, sendCodec, port));
  EXPECT_EQ(peer.Port(), port);
  EXPECT_EQ("G722", sendCodec.getName().str());
  webrtc::CodecInst inst{};
  ASSERT_TRUE(engine->GetCodecInst(sendCodec, inst));
  channel.SetSendCodec(inst);
  ASSERT_TRUE(channel.SetSendDestination(port, "127.0.0.1"));
  channel.StartSend();
  ASSERT_TRUE(channel.SendDTMF(1, true));
  bool sawEvent = false;
  // Voice packets arrive between the events, so up to 200 datagrams are looked through. An ASSERT
  // stops the test if the channel falls silent.
  for (int i = 0; i < 200 && !sawEvent; ++i) {
    const auto datagram = peer.Receive();
    ASSERT_TRUE(datagram);
    // Skips the keep-alive, whose first byte is 0, and anything shorter than an RTP header. 0x90
    // is version 2 with the extension bit set.
    if (datagram->bytes.size() < 12 || (datagram->bytes[0] != 0x80 && datagram->bytes[0] != 0x90)) continue;
    const int pt = datagram->bytes[1] & 0x7f;
    EXPECT_TRUE(pt == 9 || pt == 101) << pt;
    sawEvent = pt == 101;
  }
  EXPECT_TRUE(sawEvent);
}

TEST(VoiceChannel, LocalSdpByEncryptionLevel) {
  struct Row {
    mdl::PreferedRTPEncryptionLevel level;
    const char* protocol;
    std::size_t cryptoLines;
  };
  // At the preferred level the keys are offered under the plain RTP/AVP profile, so a peer without
  // SRTP can still take the call; the mandatory level names RTP/SAVP.
  const Row rows[] = {{mdl::Off, "RTP/AVP", 0}, {mdl::Prefer, "RTP/AVP", 5}, {mdl::Mandatory, "RTP/SAVP", 5}};
  const auto engine = vctest::MakeEngine(kCodecs);
  testsupport::ManualTimerSource timers;
  mdl::VoiceChannel channel(engine, "127.0.0.1", timers);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.protocol);
    const resip::SdpContents offer = channel.CreateLocalSdp(row.level, mdl::SendRecv, nullptr);
    EXPECT_EQ(static_cast<std::uint64_t>(channel.GetSessionId()), offer.session().origin().getSessionId());
    EXPECT_EQ("127.0.0.1", offer.session().connection().getAddress().str());
    const Medium& audio = AudioOf(offer);
    EXPECT_EQ(row.protocol, audio.protocol().str());
    EXPECT_EQ(static_cast<unsigned long>(channel.GetReceivePort()), audio.port());
    EXPECT_TRUE(audio.exists("sendrecv"));
    const auto lines = audio.getValues("crypto");
    ASSERT_EQ(row.cryptoLines, lines.size());
    int tag = 1;
    // Lines are numbered from 1 in the order of the engine's suites, so the first suite has tag 1
    // and the second tag 2.
    for (const mdl::SRTPCrypto& suite : engine->GetCryptoSuites()) {
      if (!row.cryptoLines) break;
      EXPECT_EQ(std::to_string(tag++), mdl::GetCryptoTag(suite, audio));
      const std::string key = resip::Data(mdl::GetCryptoKey(suite, audio)).base64decode().str();
      // Key and salt are sent together: 16 + 14 = 30 bytes for AES_CM_128, 16 + 12 = 28 for its
      // GCM counterpart.
      EXPECT_EQ(static_cast<std::size_t>(suite.keyLength + suite.saltLength), key.size()) << suite.name;
    }
  }
}

TEST(VoiceChannel, AnswerKeepsThePeersTagRejectsOtherMediaAndOffersNoCryptoForUnknownSuites) {
  const auto engine = vctest::MakeEngine(kCodecs);
  testsupport::ManualTimerSource timers;
  mdl::VoiceChannel channel(engine, "127.0.0.1", timers);

  resip::SdpContents offer;
  offer.session().connection() = resip::SdpContents::Session::Connection(resip::SdpContents::IP4, "192.0.2.5");
  Medium audio = RemoteAudio(4000, {Codec("PCMU", 0, 8000)});
  // A suite the channel does not support, placed first, so taking the first line blindly would
  // give tag 3 instead of 7.
  audio.addAttribute("crypto", "3 AES_CM_128_HMAC_SHA1_32 inline:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
  audio.addAttribute("crypto", "7 AES_CM_128_HMAC_SHA1_80 inline:BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
  offer.session().addMedium(audio);
  offer.session().addMedium(Medium("video", 5000, 1, "RTP/AVP"));

  const resip::SdpContents answer = channel.CreateLocalSdp(mdl::Prefer, mdl::SendRecv, &offer);
  const auto& media = answer.session().media();
  ASSERT_EQ(2u, media.size());
  EXPECT_EQ("audio", media.front().name().str());
  EXPECT_EQ("video", media.back().name().str());
  // SDP answers keep one medium for each offered one, in the same order. The unwanted video
  // therefore stays in the list and is rejected with port 0.
  EXPECT_EQ(0u, media.back().port());
  const auto lines = media.front().getValues("crypto");
  ASSERT_EQ(1u, lines.size());
  // Position 0 means that the line begins with this text: the offered tag 7 is kept and not
  // renumbered to 1.
  EXPECT_EQ(0u, lines.front().str().find("7 AES_CM_128_HMAC_SHA1_80 inline:"));
  EXPECT_EQ(std::string::npos, lines.front().str().find("BBBB")) << "our key is our own";

  Medium only32 = RemoteAudio(4000, {Codec("PCMU", 0, 8000)});
  only32.addAttribute("crypto", "1 AES_CM_128_HMAC_SHA1_32 inline:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
  resip::SdpContents unknown;
  unknown.session().addMedium(only32);
  // With no common suite at the preferred level, the answer has audio without crypto lines; it is
  // not an error.
  EXPECT_FALSE(AudioOf(channel.CreateLocalSdp(mdl::Prefer, mdl::SendRecv, &unknown)).exists("crypto"));
}

TEST(VoiceChannel, QualityScoreTable) {
  struct Row {
    unsigned localLost, localJitter, remoteLost, remoteJitter;
    int score;
  };
  // Jitter of 7000 on one side costs 25 points, and 6874 on both sides costs 50. A local loss of
  // 128 alone takes the score to 87 once the cast has dropped any fraction, and the worst row ends
  // at 0.
  const Row rows[] = {
      {0, 0, 0, 0, 100}, {0, 7000, 0, 0, 75}, {0, 70000, 255, 70000, 0}, {0, 6874, 0, 6874, 50}, {128, 0, 0, 0, 87},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.score);
    EXPECT_EQ(row.score, static_cast<int>(mdl::VoiceChannel::QualityScore(row.localLost, row.localJitter,
                                                                           row.remoteLost, row.remoteJitter)));
  }
}

TEST(VoiceChannel, QualityIsZeroUntilThePeersReportCame) {
  const auto engine = vctest::MakeEngine(kCodecs);
  testsupport::ManualTimerSource timers;
  mdl::VoiceChannel channel(engine, "127.0.0.1", timers);
  // Without the peer's report there is nothing to score, and the result is 0, the same number as
  // the worst quality.
  EXPECT_EQ(0, channel.GetPerceivedQuality());
}

TEST(VoiceChannel, LocalFilePlaybackStartsOnceAndStopsOnlyWhatPlays) {
  testsupport::TempDir dir;
  // The space and the accented letter make the path go through the UTF-8 to wide conversion with
  // more than plain ASCII.
  const std::string path = (dir.Path() / "ring \u00e9.wav").string();
  {
    // The writer has a block of its own so that it is destroyed before the file is opened for
    // playing.
    sonvex::WaveWriter writer(path, 8000);
    const std::vector<std::int16_t> second(8000, 1000);
    writer.Append(second.data(), second.size());
  }
  const auto engine = vctest::MakeEngine(kCodecs);
  testsupport::ManualTimerSource timers;
  mdl::VoiceChannel channel(engine, "127.0.0.1", timers);
  EXPECT_FALSE(channel.IsPlayingFile());
  channel.StopPlayingFile();  // nothing plays: nothing to stop
  channel.PlayFileLocally(brisol::Utf8ToWide(path));
  EXPECT_TRUE(channel.IsPlayingFile()) << "looping, so it still plays";
  channel.PlayFileLocally(brisol::Utf8ToWide(path));
  // One stop is enough after two calls to PlayFileLocally, so the second call did not start
  // another playback beside the first.
  channel.StopPlayingFile();
  EXPECT_FALSE(channel.IsPlayingFile());
  EXPECT_FALSE(channel.IsPlaying()) << "the network channel is not the one that played";
  // A file that cannot be opened is reported by an exception, not by IsPlayingFile() staying
  // false.
  EXPECT_THROW(channel.PlayFileLocally(L"/nonexistent/file.wav"), RidiZoziveviz);
}

}  // namespace
