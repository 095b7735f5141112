/*
 * Feeds pairs of local and remote SDP texts to mdl::SdpExecution and checks, call by call and in
 * order, what it asks of the voice channel. RecordingTarget stands in for that channel: it logs
 * the calls and decides from small codec and suite lists what can be served. The fixture parses
 * the texts, runs the execution and gathers the encryption levels it signals. The execution
 * remembers the pair it was last given, so a test's later runs depend on its earlier ones. Tests
 * therefore empty the log with Take() between runs, and the table-driven ones build a new target
 * and execution for each case.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sdp_text.h"
#include "engine/media/sdp/isdp_media_target.h"
#include "engine/media/sdp/sdp_execution.h"
#include "sonvex/amr_codec.h"

namespace {

using sdptest::Replace;
using sdptest::Sdp;

using mdl::PreferedRTPEncryptionLevel;
using mdl::RTPEncryptionLevel;
using Codec = resip::SdpContents::Session::Codec;

// Suites the fake can key. F8_128_HMAC_SHA1_80, which some tests swap in, contains neither name
// and so counts as unknown.
const char* const kCryptoSuites[] = {"AEAD_AES_128_GCM", "AES_CM_128_HMAC_SHA1_80"};

// The voice channel as the execution sees it: every call it gets is
// written down, and it serves the codecs and suites of a small engine.
class RecordingTarget : public mdl::ISdpMediaTarget {
 public:
  std::vector<std::string> calls;
  // Both switches throw before the call is logged, so a failed step leaves no entry in `calls`.
  bool throwOnEnableSrtp = false;
  bool throwOnStop = false;

  // Not logged, so a test sees a refusal as a false result with an empty log.
  bool IsMediaPossible(const resip::SdpContents& remote, PreferedRTPEncryptionLevel level) const override {
    const auto* audio = mdl::FindMedium(&remote, "audio");
    if (!audio) return false;
    bool common = false;
    for (const auto& codec : audio->codecs()) common = common || Supported(codec);
    // A suite is demanded at Mandatory alone; at the other levels a common codec is enough, even
    // when the peer's suite is unknown.
    if (level == PreferedRTPEncryptionLevel::Mandatory) return common && SuiteOf(*audio) != nullptr;
    return common;
  }
  void StopPlayout() override {
    if (throwOnStop) throw std::runtime_error("stop failed");
    calls.push_back("StopPlayout");
  }
  void StopListen() override { calls.push_back("StopListen"); }
  void StopSend() override { calls.push_back("StopSend"); }
  // The remote order decides: with 8 0 101 from the peer and 0 8 106 from us, PCMA is tried first,
  // matches our second entry and wins. When nothing matches, the output arguments stay as they
  // were.
  bool SetupCodecs(const mdl::SdpMedium& local, const mdl::SdpMedium& remote, Codec& localCodec, Codec& sendCodec,
                   int& remotePort) override {
    for (const auto& theirs : remote.codecs()) {
      // These carry tones and comfort noise, not speech, so a stream that shares nothing else with
      // ours ends as "SetupCodecs none".
      if (theirs.getName() == "telephone-event" || theirs.getName() == "CN") continue;
      for (const auto& ours : local.codecs()) {
        if (!(ours == theirs)) continue;
        // The two sides may number one codec differently, so our entry goes out for receiving and
        // theirs for sending; for AMR below that is 96 and 97.
        localCodec = ours;
        sendCodec = theirs;
        remotePort = static_cast<int>(remote.port());
        calls.push_back("SetupCodecs " + std::string(theirs.getName().view()));
        return true;
      }
    }
    calls.push_back("SetupCodecs none");
    return false;
  }
  // Two ways to fail: an exception, which logs nothing, or an unknown suite, which logs
  // "EnableSrtp none" and returns false.
  bool EnableSrtp(const mdl::SdpMedium&, const mdl::SdpMedium& remote) override {
    if (throwOnEnableSrtp) throw std::runtime_error("srtp_create failed");
    const char* suite = SuiteOf(remote);
    calls.push_back(std::string("EnableSrtp ") + (suite ? suite : "none"));
    return suite != nullptr;
  }
  void DisableSrtp() override { calls.push_back("DisableSrtp"); }
  // AMR at 8000 is the one codec reported as not built in, which sends the execution down the path
  // with external codec objects.
  bool HasBuiltInCodec(const Codec& codec) const override { return !(codec == Codec("AMR", 8000)); }
  void SetExternalReceiveCodec(int payloadType, webrtc::AudioDecoder*, int) override {
    calls.push_back("SetExternalReceiveCodec " + std::to_string(payloadType));
  }
  void StartListen() override { calls.push_back("StartListen"); }
  void StartPlayout() override { calls.push_back("StartPlayout"); }
  void SetSendCodec(const Codec& codec) override { calls.push_back("SetSendCodec " + std::string(codec.getName().view())); }
  void SetExternalSendCodec(int payloadType, webrtc::AudioEncoder*) override {
    calls.push_back("SetExternalSendCodec " + std::to_string(payloadType));
  }
  void SetSendDestination(int port, const std::string& address) override {
    calls.push_back("SetSendDestination " + address + ":" + std::to_string(port));
  }
  void StartSend() override { calls.push_back("StartSend"); }

  // Hands over the log and leaves it empty, so the next check sees just the calls made after this
  // one.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

 private:
  static bool Supported(const Codec& codec) {
    for (const char* name : {"PCMU", "PCMA", "AMR", "telephone-event"})
      if (codec.getName() == name) return true;
    return false;
  }
  // Searches each crypto line for a suite name and looks at nothing else in it. A line whose key
  // lacks "inline:" still yields its suite, which the Mandatory test relies on to get past
  // IsMediaPossible.
  static const char* SuiteOf(const mdl::SdpMedium& medium) {
    for (const auto& line : medium.getValues("crypto"))
      for (const char* suite : kCryptoSuites)
        if (line.view().find(suite) != std::string_view::npos) return suite;
    return nullptr;
  }
};

// Lists PCMU before PCMA and telephone-event as 106, where the peer has PCMA first and 101. A
// logged PCMA thus shows that the peer's order was followed.
const std::string kLocal =
    "v=0\r\no=BrisolHalvex 7 1 IN IP4 192.0.2.1\r\ns=Brisol Halvex\r\nc=IN IP4 192.0.2.1\r\nt=0 0\r\n"
    "m=audio 20000 RTP/AVP 0 8 106\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
    "a=rtpmap:106 telephone-event/8000\r\na=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:bG9jYWxrZXk=\r\n"
    "a=ptime:20\r\na=sendrecv\r\n";
// The cases are made by replacing exact pieces of this text, such as "m=audio 30000" or
// "a=sendrecv", so a change of wording here must be carried into them.
const std::string kRemote =
    "v=0\r\no=peer 3 3 IN IP4 192.0.2.9\r\ns=-\r\nc=IN IP4 192.0.2.9\r\nt=0 0\r\n"
    "m=audio 30000 RTP/AVP 8 0 101\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:0 PCMU/8000\r\n"
    "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n"
    "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:cmVtb3Rla2V5\r\na=sendrecv\r\n";

// A pair that is accepted and differs from the one before begins with these three, in this order,
// before any codec or key is touched.
const std::vector<std::string> kStops = {"StopPlayout", "StopListen", "StopSend"};

// Takes `a` by value, so the shared lists such as kStops are not altered.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class SdpExecutionTest : public ::testing::Test {
 protected:
  // The signal is connected before a test body runs, so `reported` holds the levels from the first
  // Execute on.
  explicit SdpExecutionTest(PreferedRTPEncryptionLevel level = PreferedRTPEncryptionLevel::Prefer)
      : execution(level),
        connection(execution.ConnectOnEncryptionLevelChanged(
            [this](const RTPEncryptionLevel& level) { reported.push_back(level); })) {}

  // The parsed SDPs end with this call, so a later Run can be compared with this one just through
  // what the execution itself keeps.
  bool Run(const std::string& local, const std::string* remote) {
    const auto l = Sdp(local);
    if (!remote) return execution.Execute(target, l, nullptr);
    const auto r = Sdp(*remote);
    return execution.Execute(target, l, &r);
  }
  // Run(kLocal, nullptr) still picks the pointer overload, because a null pointer converts to it
  // without building a string.
  bool Run(const std::string& local, const std::string& remote) { return Run(local, &remote); }

  RecordingTarget target;
  mdl::SdpExecution execution;
  std::vector<RTPEncryptionLevel> reported;
  // Declared last: it is made after `execution` and `reported`, which it uses, and destroyed
  // before them.
  mdl::SdpExecution::EncryptionSignal::Connection connection;
};

// Must stay below kStops, which it copies during static initialisation. Keys are set before
// listening starts, and the send codec and destination before sending starts.
const std::vector<std::string> kFullStart = Join(
    kStops, {"SetupCodecs PCMA", "EnableSrtp AES_CM_128_HMAC_SHA1_80", "StartListen", "StartPlayout",
             "SetSendCodec PCMA", "SetSendDestination 192.0.2.9:30000", "StartSend"});

TEST_F(SdpExecutionTest, APairIsPlayedOnceAndTheSamePairAgainChangesNothing) {
  EXPECT_EQ(execution.EncryptionInForce(), RTPEncryptionLevel::NotNegotiated);
  EXPECT_TRUE(Run(kLocal, kRemote));
  EXPECT_EQ(target.Take(), kFullStart);
  EXPECT_EQ(reported, std::vector<RTPEncryptionLevel>{RTPEncryptionLevel::Encrypted});
  EXPECT_TRUE(execution.MediaStarted());
  EXPECT_TRUE(execution.TelephoneEvent());

  // An unchanged pair succeeds without stopping or restarting anything, and the level is not
  // signalled a second time.
  EXPECT_TRUE(Run(kLocal, kRemote));
  EXPECT_TRUE(target.Take().empty());
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(SdpExecutionTest, ARemoteChangeThatTheMediaDependOnRestartsThem) {
  struct Case {
    const char* what;
    std::string from, to;
    bool restarts;
  };
  // The last three rows mark what may change without interrupting the audio: the number of
  // telephone-event, its fmtp line and the origin version.
  const Case cases[] = {
      {"connection address", "c=IN IP4 192.0.2.9", "c=IN IP4 192.0.2.10", true},
      {"port", "m=audio 30000", "m=audio 30002", true},
      {"codec order", "RTP/AVP 8 0 101", "RTP/AVP 0 8 101", true},
      {"direction", "a=sendrecv", "a=sendonly", true},
      {"crypto key", "inline:cmVtb3Rla2V5", "inline:b3RoZXJrZXk=", true},
      {"payload type", "8 0 101\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101",
       "8 0 96\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:96 telephone-event/8000\r\na=fmtp:96", false},
      {"fmtp", "a=fmtp:101 0-15", "a=fmtp:101 0-16", false},
      {"origin version", "o=peer 3 3", "o=peer 3 4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingTarget fresh;
    mdl::SdpExecution execution(PreferedRTPEncryptionLevel::Prefer);
    const auto local = Sdp(kLocal);
    const auto first = Sdp(kRemote);
    const auto second = Sdp(Replace(kRemote, c.from, c.to));
    ASSERT_TRUE(execution.Execute(fresh, local, &first));
    fresh.calls.clear();
    ASSERT_TRUE(execution.Execute(fresh, local, &second));
    if (c.restarts) {
      // Guards the iterator range below, which would run past the end of a shorter log.
      ASSERT_GE(fresh.calls.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(fresh.calls.begin(), fresh.calls.begin() + 3), kStops);
    } else {
      EXPECT_TRUE(fresh.calls.empty());
    }
  }
}

// Port 0 rejects a stream in SDP. The fake's media test ignores the port, so the pair is accepted,
// the media stop and codec setup is not reached.
TEST_F(SdpExecutionTest, ARejectedAudioStreamStopsTheMediaWithoutAReport) {
  ASSERT_TRUE(Run(kLocal, kRemote));
  target.Take();
  EXPECT_TRUE(Run(kLocal, Replace(kRemote, "m=audio 30000", "m=audio 0")));
  EXPECT_EQ(target.Take(), kStops);
  EXPECT_EQ(reported.size(), 1u);
}

// No remote SDP is a valid input: Execute returns true, stops the media and drops the remembered
// remote SDP.
TEST_F(SdpExecutionTest, WithoutARemoteSdpTheMediaStop) {
  ASSERT_TRUE(Run(kLocal, kRemote));
  target.Take();
  EXPECT_TRUE(Run(kLocal, nullptr));
  EXPECT_EQ(target.Take(), kStops);
  EXPECT_EQ(execution.LastRemoteSdp(), nullptr);
}

// The second audio stream wins over the first, and the video stream after it is passed over. Its
// port 30010 is used with the session's address, and the first stream's key does not carry over to
// it, hence DisableSrtp.
TEST_F(SdpExecutionTest, TheLastAudioStreamWithAPortIsPlayed) {
  const std::string twoStreams =
      kRemote + "m=audio 30010 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\nm=video 30020 RTP/AVP 96\r\n";
  ASSERT_TRUE(Run(kLocal, twoStreams));
  const auto calls = target.Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetSendDestination 192.0.2.9:30010"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DisableSrtp"), calls.end());
}

TEST_F(SdpExecutionTest, ARemoteSdpThatCannotBeServedIsRefusedAndForgotten) {
  ASSERT_TRUE(Run(kLocal, kRemote));
  target.Take();
  const std::string noCommonCodec = Replace(Replace(Replace(kRemote, "RTP/AVP 8 0 101", "RTP/AVP 9"),
                                                    "a=rtpmap:8 PCMA/8000\r\na=rtpmap:0 PCMU/8000\r\n"
                                                    "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n",
                                                    "a=rtpmap:9 G722/8000\r\n"),
                                            "", "");
  // G722 is not among the fake's codecs, so the refusal comes before the stops and the media
  // already running are left alone.
  EXPECT_FALSE(Run(kLocal, noCommonCodec));
  EXPECT_TRUE(target.Take().empty());
  EXPECT_EQ(execution.LastRemoteSdp(), nullptr);
  ASSERT_NE(execution.LastLocalSdp(), nullptr);
  // The pair played before is played again in full: nothing is skipped.
  EXPECT_TRUE(Run(kLocal, kRemote));
  EXPECT_EQ(target.Take(), kFullStart);
}

// In the second variant the crypto line still names a known suite, so the target could have
// accepted it. The logged DisableSrtp shows that the execution itself looks for the inline key.
TEST_F(SdpExecutionTest, APeerThatAnswersWithoutUsableKeysRunsInClearAtPrefer) {
  const std::string noCrypto = Replace(kRemote, "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:cmVtb3Rla2V5\r\n", "");
  const std::string noInline = Replace(kRemote, "inline:cmVtb3Rla2V5", "cmVtb3Rla2V5");
  for (const auto* remote : {&noCrypto, &noInline}) {
    RecordingTarget fresh;
    mdl::SdpExecution execution(PreferedRTPEncryptionLevel::Prefer);
    std::vector<RTPEncryptionLevel> levels;
    auto c = execution.ConnectOnEncryptionLevelChanged([&](const RTPEncryptionLevel& l) { levels.push_back(l); });
    const auto local = Sdp(kLocal);
    const auto r = Sdp(*remote);
    ASSERT_TRUE(execution.Execute(fresh, local, &r));
    EXPECT_EQ(fresh.calls, Join(kStops, {"SetupCodecs PCMA", "DisableSrtp", "StartListen", "StartPlayout",
                                         "SetSendCodec PCMA", "SetSendDestination 192.0.2.9:30000", "StartSend"}));
    EXPECT_EQ(levels, std::vector<RTPEncryptionLevel>{RTPEncryptionLevel::NotEncrypted});
  }
}

// Keys are needed on both sides: the peer's usable key line does not help when our SDP has none.
TEST_F(SdpExecutionTest, OurSideWithoutKeysNeverRunsSrtp) {
  ASSERT_TRUE(Run(Replace(kLocal, "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:bG9jYWxrZXk=\r\n", ""), kRemote));
  const auto calls = target.Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DisableSrtp"), calls.end());
  EXPECT_EQ(reported, std::vector<RTPEncryptionLevel>{RTPEncryptionLevel::NotEncrypted});
}

// Runs the same fixture with SRTP required, which changes both the media test and what follows
// when keys are missing.
class MandatorySdpExecutionTest : public SdpExecutionTest {
 protected:
  MandatorySdpExecutionTest() : SdpExecutionTest(PreferedRTPEncryptionLevel::Mandatory) {}
};

TEST_F(MandatorySdpExecutionTest, APairWithoutSrtpNeverRunsInClear) {
  // The peer named a suite (the media test passes), but its key line holds
  // no inline key: SRTP cannot be set up, and the microphone stays off.
  ASSERT_TRUE(Run(kLocal, Replace(kRemote, "inline:cmVtb3Rla2V5", "cmVtb3Rla2V5")));
  // Not even listening starts, though the same remote SDP runs in clear at Prefer.
  EXPECT_EQ(target.Take(), Join(kStops, {"SetupCodecs PCMA", "DisableSrtp"}));
  EXPECT_EQ(reported, std::vector<RTPEncryptionLevel>{RTPEncryptionLevel::NotEncrypted});
  // A peer without any supported suite is refused before anything stops.
  EXPECT_FALSE(Run(kLocal, Replace(kRemote, "AES_CM_128_HMAC_SHA1_80", "F8_128_HMAC_SHA1_80")));
  EXPECT_TRUE(target.Take().empty());
}

// Unlike missing keys, which at Prefer fall back to clear audio, keys that are present but fail to
// set up end the start after SetupCodecs. Execute catches the exception and still returns true.
TEST_F(SdpExecutionTest, SrtpThatCannotBeSetUpIsReportedAndNothingRunsInClear) {
  target.throwOnEnableSrtp = true;
  ASSERT_TRUE(Run(kLocal, kRemote));
  EXPECT_EQ(target.Take(), Join(kStops, {"SetupCodecs PCMA"}));
  EXPECT_EQ(reported, std::vector<RTPEncryptionLevel>{RTPEncryptionLevel::NotEncrypted});

  // A suite the engine does not know: the same.
  RecordingTarget fresh;
  mdl::SdpExecution other(PreferedRTPEncryptionLevel::Prefer);
  const auto local = Sdp(Replace(kLocal, "AES_CM_128_HMAC_SHA1_80", "F8_128_HMAC_SHA1_80"));
  const auto remote = Sdp(Replace(kRemote, "AES_CM_128_HMAC_SHA1_80", "F8_128_HMAC_SHA1_80"));
  // Prefer matters here: at Mandatory the media test would refuse the unknown suite before
  // EnableSrtp was reached.
  ASSERT_TRUE(other.Execute(fresh, local, &remote));
  EXPECT_EQ(fresh.calls, Join(kStops, {"SetupCodecs PCMA", "EnableSrtp none"}));
  EXPECT_EQ(other.EncryptionInForce(), RTPEncryptionLevel::NotEncrypted);
}

// We receive when our side receives and the peer sends, and send when the reverse holds. So
// sendrecv with sendonly gives the receive calls alone, and inactive on either side gives none.
TEST_F(SdpExecutionTest, DirectionsDecideWhatRuns) {
  struct Case {
    const char* local;
    const char* remote;
    std::vector<std::string> after;
  };
  const std::vector<std::string> receive = {"StartListen", "StartPlayout"};
  const std::vector<std::string> send = {"SetSendCodec PCMA", "SetSendDestination 192.0.2.9:30000", "StartSend"};
  const Case cases[] = {
      {"sendonly", "recvonly", send},
      {"sendrecv", "sendonly", receive},
      {"recvonly", "sendrecv", receive},
      {"inactive", "sendrecv", {}},
      {"sendrecv", "inactive", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.local) + " with " + c.remote);
    RecordingTarget fresh;
    mdl::SdpExecution execution(PreferedRTPEncryptionLevel::Prefer);
    const auto local = Sdp(Replace(kLocal, "a=sendrecv", std::string("a=") + c.local));
    const auto remote = Sdp(Replace(kRemote, "a=sendrecv", std::string("a=") + c.remote));
    ASSERT_TRUE(execution.Execute(fresh, local, &remote));
    EXPECT_EQ(fresh.calls, Join(Join(kStops, {"SetupCodecs PCMA", "EnableSrtp AES_CM_128_HMAC_SHA1_80"}), c.after));
    // SRTP is set up before the directions are looked at, so the level is Encrypted even when no
    // audio flows.
    EXPECT_EQ(execution.EncryptionInForce(), RTPEncryptionLevel::Encrypted);
  }
}

// Without a c= line there is no destination, so all three send steps are left out, SetSendCodec
// included, while receiving runs as usual.
TEST_F(SdpExecutionTest, NothingIsSentToAPeerThatNamesNoAddress) {
  ASSERT_TRUE(Run(kLocal, Replace(kRemote, "c=IN IP4 192.0.2.9\r\n", "")));
  EXPECT_EQ(target.Take(),
            Join(kStops, {"SetupCodecs PCMA", "EnableSrtp AES_CM_128_HMAC_SHA1_80", "StartListen", "StartPlayout"}));
}

// StopPlayout comes first, so its exception prevents every later step and no level is signalled.
// The pair is remembered all the same, and the second Run, with stopping possible again, treats it
// as unchanged and does nothing.
TEST_F(SdpExecutionTest, AFailureToStopEndsTheExecutionButThePairCounts) {
  target.throwOnStop = true;
  ASSERT_TRUE(Run(kLocal, kRemote));
  EXPECT_TRUE(target.Take().empty());
  EXPECT_TRUE(reported.empty());
  ASSERT_NE(execution.LastRemoteSdp(), nullptr);
  target.throwOnStop = false;
  EXPECT_TRUE(Run(kLocal, kRemote));
  EXPECT_TRUE(target.Take().empty());
}

// The first stream's PCMA satisfies the media test, but the stream chosen for playing is the last,
// with G722 alone. The failure thus shows up after the stops, and Execute still returns true.
TEST_F(SdpExecutionTest, ALaterAudioStreamWithoutACommonCodecLeavesTheMediaStopped) {
  const std::string secondG722 = kRemote + "m=audio 30010 RTP/AVP 9\r\na=rtpmap:9 G722/8000\r\n";
  ASSERT_TRUE(Run(kLocal, secondG722));
  EXPECT_EQ(target.Take(), Join(kStops, {"SetupCodecs none"}));
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(execution.MediaStarted());
}

// The peer lists AMR first, so it is chosen although ours comes after PCMU and PCMA. Its name is
// "amr" there and "AMR" here, so the match depends on codec comparison ignoring case.
TEST_F(SdpExecutionTest, AnAmrSendCodecMakesItsCodecObjectAndAG711OneKeepsIt) {
  const std::string amrLocal = Replace(Replace(kLocal, "RTP/AVP 0 8 106", "RTP/AVP 0 8 96 106"),
                                       "a=rtpmap:106", "a=rtpmap:96 AMR/8000\r\na=fmtp:96 octet-align=1\r\na=rtpmap:106");
  const std::string amrRemote = Replace(Replace(kRemote, "RTP/AVP 8 0 101", "RTP/AVP 97 8 0 101"), "a=rtpmap:8",
                                        "a=rtpmap:97 amr/8000\r\na=fmtp:97 octet-align=1\r\na=rtpmap:8");
  ASSERT_TRUE(Run(amrLocal, amrRemote));
  ASSERT_NE(execution.ExternalCodec(), nullptr);
  const auto calls = target.Take();
  // We receive with the number we announced, 96, and send with the one the peer announced, 97.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetExternalReceiveCodec 96"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetExternalSendCodec 97"), calls.end());

  ASSERT_TRUE(Run(amrLocal, Replace(amrRemote, "m=audio 30000", "m=audio 30002")));
  EXPECT_NE(execution.ExternalCodec(), nullptr);
  target.Take();

  // This pair has no AMR on either side; sending moves to PCMA through SetSendCodec while the AMR
  // object stays in place.
  ASSERT_TRUE(Run(kLocal, kRemote));
  EXPECT_NE(execution.ExternalCodec(), nullptr);
  const auto g711 = target.Take();
  EXPECT_NE(std::find(g711.begin(), g711.end(), "SetSendCodec PCMA"), g711.end());
}

}  // namespace
