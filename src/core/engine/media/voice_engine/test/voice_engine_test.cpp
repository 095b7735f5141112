/*
 * Tests the voice engine without sound hardware: codec lists, receive ports, crypto suites, SDP
 * answers, audio processing and device choice. The engines run on a virtual clock, over null
 * devices or a layer whose device names the test sets. The server's configuration is a small XML
 * document built by Remote, which a test keeps in a variable declared before the engine because
 * the engine is given a raw pointer. The position of the receive port search is shared by the
 * engines of the process, so the port tests cannot assume where it starts.
 */
#include "engine/media/voice_engine/voice_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/media/test/memory_settings.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "engine/remote_settings/remote_settings.h"
#include "platform/voice_environment.h"
#include "resip/data.h"
#include "sonvex/audio_device.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"

namespace {

using Codec = mdl::VoiceEngine::SdpCodec;
using Codecs = mdl::VoiceEngine::SdpCodecs;

// Devices with the names a test gives; remembers which ones the engine opened.
class NamedDeviceLayer : public sonvex::IDeviceLayer {
 public:
  std::vector<sonvex::AudioDeviceInfo> playout;
  std::vector<sonvex::AudioDeviceInfo> recording;
  // Names are added in the order of opening. A test that wants just the effect of one call clears
  // both lists first.
  std::vector<std::string> openedPlayout;
  std::vector<std::string> openedRecording;
  // Makes both open methods return null before they note the name, so a failed attempt leaves no
  // trace in the lists above.
  bool failOpen = false;

  std::vector<sonvex::AudioDeviceInfo> PlayoutDevices() override { return playout; }
  std::vector<sonvex::AudioDeviceInfo> RecordingDevices() override { return recording; }
  std::unique_ptr<sonvex::IPlayoutDevice> OpenPlayout(const sonvex::AudioDeviceInfo& device) override {
    if (failOpen) return nullptr;
    openedPlayout.push_back(device.name);
    return std::make_unique<sonvex::NullPlayoutDevice>();
  }
  std::unique_ptr<sonvex::ICaptureDevice> OpenRecording(const sonvex::AudioDeviceInfo& device) override {
    if (failOpen) return nullptr;
    openedRecording.push_back(device.name);
    return std::make_unique<sonvex::NullCaptureDevice>();
  }
};

// The desktop's media players are none of the tests' business.
class QuietEnvironment : public wave::VoiceEnvironment {
 public:
  void SetSoundDevices(int, int) override {}
};

// Without a layer the null devices are used, so a test needs to pass one only when it looks at the
// devices themselves.
mdl::VoiceEngineOptions TestOptions(std::shared_ptr<sonvex::IDeviceLayer> layer = nullptr) {
  mdl::VoiceEngineOptions options;
  options.deviceLayer = layer ? layer : std::make_shared<sonvex::NullDeviceLayer>();
  options.virtualClock = true;
  options.voiceEnvironment = [] { return std::make_unique<QuietEnvironment>(); };
  return options;
}

// A configuration document with the given codecs ("name/rate" each) and port elements.
std::unique_ptr<mdl::RemoteSettings> Remote(const std::vector<std::string>& codecs, const std::string& ports = "") {
  std::string list;
  for (const auto& codec : codecs) {
    // "pcmu/8000" becomes name "pcmu" and rate "8000". The slash is required: without it npos + 1
    // wraps round to 0 and the whole text would be written as the rate too.
    const auto slash = codec.find('/');
    list += "<codec name=\"" + codec.substr(0, slash) + "\" rate=\"" + codec.substr(slash + 1) + "\"/>";
  }
  return std::make_unique<mdl::RemoteSettings>("<user-info><configuration-settings>" + ports + "<codecs>" + list +
                                               "</codecs></configuration-settings></user-info>");
}

// The engine gets plain pointers to the configuration and the settings, so the caller keeps both
// alive for as long as the engine. A null configuration stands for a client that has not received
// one.
std::shared_ptr<mdl::VoiceEngine> MakeEngine(const mdl::IRemoteSettings* remote,
                                             mdl::ISettingsManager* settings = nullptr,
                                             std::shared_ptr<sonvex::IDeviceLayer> layer = nullptr) {
  return std::make_shared<mdl::VoiceEngine>(settings, remote, TestOptions(layer));
}

// "name/pt/rate[/channels]" per codec, in order.
std::vector<std::string> Describe(const Codecs& codecs) {
  std::vector<std::string> out;
  for (const auto& c : codecs) {
    std::string text = c.getName().str() + "/" + std::to_string(c.payloadType()) + "/" + std::to_string(c.getRate());
    // Channels and parameters are written only when present, so comparing the whole text also
    // proves that a codec carries none.
    if (!c.encodingParameters().empty()) text += "/" + c.encodingParameters().str();
    if (!c.parameters().empty()) text += " " + c.parameters().str();
    out.push_back(text);
  }
  return out;
}

// The parameters come before the channels, so a codec with channels alone needs an empty string in
// between, as in MakeCodec("PCMA", 8, 8000, "", "1").
Codec MakeCodec(const char* name, int pt, unsigned long rate, const char* fmtp = "", const char* channels = "") {
  Codec codec(name, pt, rate);
  codec.parameters() = fmtp;
  codec.encodingParameters() = channels;
  return codec;
}

resip::SdpContents::Session::Medium AudioMedium(const Codecs& codecs, const std::vector<std::string>& cryptos = {},
                                                const char* protocol = "RTP/AVP") {
  // The port is not zero, because port 0 marks a rejected stream in SDP. Tests that need a
  // rejected one set it afterwards.
  resip::SdpContents::Session::Medium medium("audio", 4000, 1, protocol);
  for (const auto& c : codecs) medium.addCodec(c);
  for (const auto& crypto : cryptos) medium.addAttribute("crypto", crypto.c_str());
  return medium;
}

resip::SdpContents Sdp(const std::vector<resip::SdpContents::Session::Medium>& media) {
  resip::SdpContents sdp;
  // The address comes from a block reserved for documentation, so it belongs to no real host.
  sdp.session().connection() = resip::SdpContents::Session::Connection(resip::SdpContents::IP4, "192.0.2.1");
  for (const auto& m : media) sdp.session().addMedium(m);
  return sdp;
}

// The server's list only says what is allowed; the order is the engine's own. The second row
// allows pcma before pcmu and still expects PCMU first. Telephone-event and comfort noise stay
// only where a voice codec with the same clock rate is left.
TEST(VoiceEngineTest, SupportedCodecsFollowTheServersListInPreferenceOrder) {
  struct Row {
    std::vector<std::string> allowed;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      // Nothing allowed without codec elements.
      {{}, {}},
      {{"pcma/8000", "pcmu/8000", "telephone-event/8000", "cn/8000"},
       {"PCMU/0/8000", "PCMA/8/8000", "telephone-event/106/8000", "CN/13/8000"}},
      // G.722 is written at 8000 Hz, so DTMF and comfort noise at 16000 Hz have no voice codec to go with.
      {{"g722/16000", "telephone-event/16000", "telephone-event/8000", "cn/16000"},
       {"G722/9/8000", "telephone-event/106/8000"}},
      // Opus is announced with its two channels (RFC 7587) and our own
      // parameters; its DTMF clock is 48000 Hz.
      {{"opus/48000", "telephone-event/48000", "telephone-event/8000", "pcmu/8000"},
       {"opus/111/48000/2 useinbandfec=1", "PCMU/0/8000", "telephone-event/106/8000", "telephone-event/126/48000"}},
      // DTMF alone is no voice: dropped.
      {{"telephone-event/8000"}, {}},
      // A pair the library does not have (rate) is not offered.
      {{"pcmu/16000", "pcma/8000"}, {"PCMA/8/8000"}},
      // The library cannot encode AMR-WB: never offered, and so no 16000 Hz DTMF either.
      {{"amr-wb/16000", "telephone-event/16000", "amr/8000"}, {"AMR/114/8000 mode-change-capability=2; max-red=0"}},
      {{"g729/8000"}, {"G729/18/8000 annexb=no"}},
  };
  for (const auto& row : rows) {
    const auto remote = Remote(row.allowed);
    const auto engine = MakeEngine(remote.get());
    EXPECT_EQ(Describe(engine->GetSupportedCodecs()), row.expected) << ::testing::PrintToString(row.allowed);
    // The list of voice codecs must be free of DTMF and comfort noise even when the full list has
    // them.
    for (const auto& c : engine->GetSupportedVoiceCodecs()) {
      EXPECT_NE(c.getName(), "telephone-event");
      EXPECT_NE(c.getName(), "CN");
    }
  }
}

TEST(VoiceEngineTest, WithoutRemoteConfigurationNoMediaIsPossible) {
  const auto engine = MakeEngine(nullptr);
  EXPECT_TRUE(engine->GetSupportedCodecs().empty());
  // PCMU is a codec the engine offers when configured, so the refusal comes from the missing
  // configuration and not from the offer.
  const auto offer = Sdp({AudioMedium({MakeCodec("PCMU", 0, 8000)})});
  EXPECT_FALSE(engine->IsMediaPossible(offer, mdl::Off));
}

TEST(VoiceEngineTest, PortRangeFromConfiguration) {
  struct Row {
    std::string ports;
    int start;
    int stop;
  };
  // A bound that cannot be used is replaced by itself, and the other one stays. Start 99 becomes
  // 49152 while stop 50000 is kept; a stop of 40000 below start 50000 becomes 60000. In the last
  // row the start equals the highest port, which leaves no room for a range, so the start goes
  // back to 49152.
  const Row rows[] = {
      {"", 49152, 60000},
      {"<rtp-start-port>20000</rtp-start-port><rtp-stop-port>30000</rtp-stop-port>", 20000, 30000},
      {"<rtp-start-port>99</rtp-start-port><rtp-stop-port>50000</rtp-stop-port>", 49152, 50000},
      {"<rtp-start-port>50000</rtp-start-port><rtp-stop-port>40000</rtp-stop-port>", 50000, 60000},
      // Ports past the last UDP port do not exist.
      {"<rtp-start-port>40000</rtp-start-port><rtp-stop-port>70000</rtp-stop-port>", 40000, 65535},
      {"<rtp-start-port>65535</rtp-start-port><rtp-stop-port>65535</rtp-stop-port>", 49152, 65535},
  };
  for (const auto& row : rows) {
    const auto remote = Remote({"pcmu/8000"}, row.ports);
    const auto engine = MakeEngine(remote.get());
    EXPECT_EQ(engine->GetRtpStartPort(), row.start) << row.ports;
    EXPECT_EQ(engine->GetRtpStopPort(), row.stop) << row.ports;
  }
}

TEST(VoiceEngineTest, ReceivePortSearchGoesRoundTheRangeOnceThenThrows) {
  const auto remote = Remote({"pcmu/8000"}, "<rtp-start-port>30000</rtp-start-port><rtp-stop-port>30010</rtp-stop-port>");
  const auto engine = MakeEngine(remote.get());
  std::set<int> free = {30004};
  std::vector<int> tried;
  // Plays the part of the socket: 0 means bound, anything else means that the port is taken. It
  // captures both containers by reference, so changing the set of free ports between searches
  // changes its answers.
  auto bind = [&](std::uint16_t port) {
    tried.push_back(port);
    return free.count(port) ? 0 : -1;
  };
  // The shared start lies wherever earlier tests left it; a port of ours comes first.
  EXPECT_EQ(engine->InitRecPort(bind, [] { return 7; }), 30004);
  // The next search begins two ports further on. The search moves in steps of two, which leaves
  // the odd port after each RTP port for RTCP, as is the custom.
  EXPECT_EQ(mdl::VoiceEngine::NextReceivePort(), 30006);

  // From 30006: 30006, 30008, then round to 30000, 30002, 30004 and no further.
  tried.clear();
  free.clear();
  try {
    engine->InitRecPort(bind, [] { return 42; });
    ADD_FAILURE() << "no port is free";
  } catch (const RidiZoziveviz& e) {
    EXPECT_EQ(e.Message(), "VoiceEngine::InitRecPort");
    // The code is the result of the second callback, which is asked for the last error once the
    // search has failed.
    EXPECT_EQ(e.Code(), 42);
  }
  // The stop port is not tried: 30010 is missing and the search goes from 30008 to 30000. Each of
  // the five ports comes up once.
  EXPECT_EQ(tried, (std::vector<int>{30006, 30008, 30000, 30002, 30004}));
  // A search that fails leaves the shared start where it was.
  EXPECT_EQ(mdl::VoiceEngine::NextReceivePort(), 30006);

  // Wrapping finds a free port below the start of the search and moves the start past it.
  free = {30002};
  tried.clear();
  EXPECT_EQ(engine->InitRecPort(bind, [] { return 0; }), 30002);
  // The search stops at the first free port, so 30004 is not tried this time.
  EXPECT_EQ(tried, (std::vector<int>{30006, 30008, 30000, 30002}));
  EXPECT_EQ(mdl::VoiceEngine::NextReceivePort(), 30004);
}

// The stop of 90000 is cut to 65535. After 65534 a step of two gives 65536, which as a 16-bit port
// would be 0, so the search has to end or wrap before it gets there.
TEST(VoiceEngineTest, ReceivePortSearchAtTheTopOfThePortSpaceStaysInRange) {
  const auto remote = Remote({"pcmu/8000"}, "<rtp-start-port>65530</rtp-start-port><rtp-stop-port>90000</rtp-stop-port>");
  const auto engine = MakeEngine(remote.get());
  std::vector<int> tried;
  auto bind = [&](std::uint16_t port) {
    tried.push_back(port);
    return -1;
  };
  EXPECT_THROW(engine->InitRecPort(bind, [] { return 1; }), RidiZoziveviz);
  // The exact list shows that the search starts inside this range, although other tests leave the
  // shared start near 30000.
  EXPECT_EQ(tried, (std::vector<int>{65530, 65532, 65534}));
}

TEST(VoiceEngineTest, CodecMatchingRules) {
  struct Row {
    const char* what;
    Codec local;
    Codec remote;
    bool match;
  };
  // A G.729 description that does not mention annexb means that annex B is in use, as that is the
  // parameter's default. This is why the remote codec with empty parameters fails to match our
  // "annexb=no".
  const Row rows[] = {
      {"same codec, other case and payload type", MakeCodec("PCMU", 0, 8000), MakeCodec("pcmu", 96, 8000), true},
      {"other rate", MakeCodec("PCMU", 0, 8000), MakeCodec("PCMU", 0, 16000), false},
      {"opus whatever its rate and channels", MakeCodec("opus", 111, 48000, "", "2"), MakeCodec("opus", 101, 16000),
       true},
      {"opus only by that exact name", MakeCodec("opus", 111, 48000, "", "2"), MakeCodec("OPUS", 101, 48000), false},
      {"channels none and 1 are the same", MakeCodec("PCMA", 8, 8000, "", "1"), MakeCodec("PCMA", 8, 8000), true},
      {"G.729 with annex B", MakeCodec("G729", 18, 8000, "annexb=no"), MakeCodec("G729", 18, 8000), false},
      {"G.729 without annex B", MakeCodec("G729", 18, 8000, "annexb=no"), MakeCodec("G729", 18, 8000, "annexb=no"),
       true},
      {"AMR in octet-aligned mode", MakeCodec("AMR", 114, 8000), MakeCodec("AMR", 97, 8000, "octet-align=1"), true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(mdl::VoiceEngine::CodecsMatch(row.local, row.remote), row.match) << row.what;
  }
}

// Local and remote list the same two voice codecs in opposite order, and DTMF comes first in both.
// This tells the remote order from the local one and shows whether DTMF is skipped when a single
// codec is chosen.
TEST(VoiceEngineTest, CommonCodecsKeepTheRemoteOrderAndSkipDtmf) {
  const Codecs local = {MakeCodec("telephone-event", 106, 8000), MakeCodec("PCMU", 0, 8000),
                        MakeCodec("PCMA", 8, 8000)};
  const Codecs remote = {MakeCodec("telephone-event", 101, 8000), MakeCodec("PCMA", 8, 8000),
                         MakeCodec("PCMU", 0, 8000)};
  Codec localOut;
  const Codec found = mdl::VoiceEngine::FindCommonCodec(remote, local, &localOut);
  EXPECT_EQ(found.getName(), "PCMA");
  EXPECT_EQ(localOut.payloadType(), 8);

  // This list holds the local entries and the next one the remote entries, both in the remote
  // order. The payload type of telephone-event tells them apart: 106 is ours, 101 is the peer's.
  EXPECT_EQ(Describe(mdl::VoiceEngine::GetCommonCodecs(local, remote)),
            (std::vector<std::string>{"telephone-event/106/8000", "PCMA/8/8000", "PCMU/0/8000"}));
  EXPECT_EQ(Describe(mdl::VoiceEngine::SelectMatchingCodecs(local, remote)),
            (std::vector<std::string>{"telephone-event/101/8000", "PCMA/8/8000", "PCMU/0/8000"}));

  // With DTMF as the only common codec nothing is found. The result is an empty codec with payload
  // type -1, and the local output is overwritten too, so the PCMA from the search above does not
  // linger in it.
  const Codec none = mdl::VoiceEngine::FindCommonCodec({MakeCodec("telephone-event", 101, 8000)}, local, &localOut);
  EXPECT_EQ(none.payloadType(), -1);
  EXPECT_TRUE(none.getName().empty());
  EXPECT_EQ(localOut.payloadType(), -1);
}

TEST(VoiceEngineTest, CodecDescriptionsOfTheLibrary) {
  // The configuration allows G.722 alone, yet telephone-event is found below: the lookup goes by
  // what the library has, not by what the server allows.
  const auto remote = Remote({"g722/16000"});
  const auto engine = MakeEngine(remote.get());
  webrtc::CodecInst inst{};
  // G.722 as SDP writes it maps back to the library's 16000 Hz codec.
  ASSERT_TRUE(engine->GetCodecInst(MakeCodec("g722", 9, 8000), inst));
  EXPECT_EQ(inst.plfreq, 16000);
  EXPECT_EQ(inst.pltype, 9);
  ASSERT_TRUE(engine->GetCodecInst(MakeCodec("telephone-event", 101, 8000), inst));
  // The payload type is taken from the description passed in, here the peer's 101, and not from
  // our own 106.
  EXPECT_EQ(inst.pltype, 101);
  EXPECT_EQ(inst.plfreq, 8000);
  EXPECT_FALSE(engine->GetCodecInst(MakeCodec("PCMU", 0, 16000), inst));
  EXPECT_FALSE(engine->GetCodecInst(MakeCodec("iLBC", 97, 8000), inst));
}

TEST(VoiceEngineTest, CryptoSuitesByAttributeOrder) {
  const auto engine = MakeEngine(nullptr);
  const auto& suites = engine->GetCryptoSuites();
  ASSERT_EQ(suites.size(), 5u);
  EXPECT_EQ(suites[0].name, "AEAD_AES_128_GCM");
  // The master length is key plus salt: 16 + 12 bytes for the GCM suite, 16 + 14 for AES_CM_128
  // and 32 + 14 for AES_CM_256.
  EXPECT_EQ(suites[0].MasterLength(), 28);
  EXPECT_EQ(suites[1].name, "AES_CM_128_HMAC_SHA1_80");
  EXPECT_EQ(suites[1].MasterLength(), 30);
  EXPECT_EQ(suites[4].name, "AES_CM_256_HMAC_SHA1_80");
  EXPECT_EQ(suites[4].MasterLength(), 46);

  struct Row {
    std::vector<std::string> cryptos;
    std::string found;  // empty: none
  };
  const Row rows[] = {
      {{}, ""},
      {{"1 AES_CM_128_HMAC_SHA1_32 inline:AAAA"}, ""},
      // A suite whose name begins with one of ours is another suite (8-byte tag).
      {{"1 AEAD_AES_128_GCM_8 inline:AAAA"}, ""},
      {{"garbage"}, ""},
      // RFC 6188 names the 192- and 256-bit suites differently; the peer's name is kept.
      {{"3 AES_256_CM_HMAC_SHA1_80 inline:AAAA"}, "AES_256_CM_HMAC_SHA1_80"},
      {{"3 AES_CM_192_HMAC_SHA1_80 inline:AAAA"}, "AES_CM_192_HMAC_SHA1_80"},
      {{"1 F8_128_HMAC_SHA1_80 inline:AAAA", "2 AES_CM_128_HMAC_SHA1_80 inline:BBBB"}, "AES_CM_128_HMAC_SHA1_80"},
      // The remote order decides between attributes.
      {{"1 AES_CM_256_HMAC_SHA1_80 inline:AAAA", "2 AEAD_AES_128_GCM inline:BBBB"}, "AES_CM_256_HMAC_SHA1_80"},
  };
  for (const auto& row : rows) {
    // A new suite for each row, so that a failed search is seen to leave the name empty.
    mdl::SRTPCrypto suite;
    const bool found = engine->FindCryptoSuite(AudioMedium({}, row.cryptos), suite);
    EXPECT_EQ(found, !row.found.empty()) << ::testing::PrintToString(row.cryptos);
    EXPECT_EQ(suite.name, row.found);
  }
  mdl::SRTPCrypto suite;
  ASSERT_TRUE(engine->FindCryptoSuite(AudioMedium({}, {"3 AES_192_CM_HMAC_SHA1_80 inline:AAAA"}), suite));
  // The RFC 6188 name leads to the same entry as the SDES spelling. Its key has 24 bytes, which is
  // 192 bits.
  EXPECT_EQ(suite.suiteId, 2);
  EXPECT_EQ(suite.keyLength, 24);
}

// Each row changes one thing: the codec, the encryption level, the crypto attribute or the
// transport profile. Plain RTP may go without keys up to Prefer, while Mandatory requires a known
// suite that comes with its key.
TEST(VoiceEngineTest, MediaPossibleNeedsACommonCodecAndAtMandatoryASuite) {
  const auto remote = Remote({"pcmu/8000", "telephone-event/8000"});
  const auto engine = MakeEngine(remote.get());
  const auto pcmu = MakeCodec("PCMU", 0, 8000);
  const auto dtmf = MakeCodec("telephone-event", 101, 8000);
  const std::string kKey = "1 AES_CM_128_HMAC_SHA1_80 inline:AAAA";
  struct Row {
    const char* what;
    resip::SdpContents sdp;
    mdl::PreferedRTPEncryptionLevel level;
    bool possible;
  };
  const Row rows[] = {
      {"common codec", Sdp({AudioMedium({pcmu})}), mdl::Off, true},
      {"only DTMF in common", Sdp({AudioMedium({dtmf})}), mdl::Off, false},
      {"no audio medium", Sdp({}), mdl::Off, false},
      {"prefer without keys", Sdp({AudioMedium({pcmu})}), mdl::Prefer, true},
      {"mandatory without keys", Sdp({AudioMedium({pcmu})}), mdl::Mandatory, false},
      {"mandatory with an unknown suite", Sdp({AudioMedium({pcmu}, {"1 NULL_HMAC_SHA1_80 inline:AAAA"})}),
       mdl::Mandatory, false},
      {"mandatory with a suite", Sdp({AudioMedium({pcmu}, {"1 AES_CM_128_HMAC_SHA1_80 inline:AAAA"})}),
       mdl::Mandatory, true},
      // A suite without its key would leave the call in clear.
      {"mandatory with a suite but no key", Sdp({AudioMedium({pcmu}, {"1 AES_CM_128_HMAC_SHA1_80"})}),
       mdl::Mandatory, false},
      // RTP/SAVP is SRTP or no audio at all: it needs a key we can use at
      // every level, and is never served at Off.
      {"RTP/SAVP with a key at Off", Sdp({AudioMedium({pcmu}, {kKey}, "RTP/SAVP")}), mdl::Off, false},
      {"RTP/SAVP with a key at Prefer", Sdp({AudioMedium({pcmu}, {kKey}, "RTP/SAVP")}), mdl::Prefer, true},
      {"RTP/SAVP with a key at Mandatory", Sdp({AudioMedium({pcmu}, {kKey}, "RTP/SAVP")}), mdl::Mandatory, true},
      {"RTP/SAVP without keys at Prefer", Sdp({AudioMedium({pcmu}, {}, "RTP/SAVP")}), mdl::Prefer, false},
      {"RTP/SAVP with an unknown suite at Prefer",
       Sdp({AudioMedium({pcmu}, {"1 NULL_HMAC_SHA1_80 inline:AAAA"}, "RTP/SAVP")}), mdl::Prefer, false},
      {"RTP/SAVPF with a key at Prefer", Sdp({AudioMedium({pcmu}, {kKey}, "RTP/SAVPF")}), mdl::Prefer, true},
      {"RTP/AVPF at Off", Sdp({AudioMedium({pcmu}, {}, "RTP/AVPF")}), mdl::Off, true},
      // Profiles an answer of ours cannot carry.
      {"DTLS-SRTP", Sdp({AudioMedium({pcmu}, {kKey}, "UDP/TLS/RTP/SAVP")}), mdl::Prefer, false},
      {"RTP over TCP", Sdp({AudioMedium({pcmu}, {}, "TCP/RTP/AVP")}), mdl::Off, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(engine->IsMediaPossible(row.sdp, row.level), row.possible) << row.what;
  }
  // Only the first audio medium counts.
  const auto twoAudio = Sdp({AudioMedium({MakeCodec("G729", 18, 8000)}), AudioMedium({pcmu})});
  // The second stream has PCMU, which the engine supports, but the first offers only G.729, which
  // this configuration does not allow, so the answer is no.
  EXPECT_FALSE(engine->IsMediaPossible(twoAudio, mdl::Off));
}

TEST(VoiceEngineTest, NewSdpCarriesOurCodecsAndPtime) {
  const auto remote = Remote({"pcmu/8000", "pcma/8000", "telephone-event/8000"});
  const auto engine = MakeEngine(remote.get());

  // The local description starts with a codec and a ptime that the engine does not use, so the
  // test can tell replacing them from adding to them.
  auto audio = AudioMedium({MakeCodec("iLBC", 97, 8000)});
  audio.addAttribute("ptime", "30");
  resip::SdpContents::Session::Medium video("video", 5000, 1, "RTP/AVP");
  const auto local = Sdp({audio, video});

  // An offer gets every codec we support.
  const auto offer = engine->GenerateNewSdpFromLocalSdp(local, nullptr);
  const auto& offerMedia = offer.session().media();
  ASSERT_EQ(offerMedia.size(), 2u);
  EXPECT_EQ(Describe(offerMedia.front().codecs()),
            (std::vector<std::string>{"PCMU/0/8000", "PCMA/8/8000", "telephone-event/106/8000"}));
  // Exactly one value is expected: the 30 of the local description is gone and not merely followed
  // by a second entry.
  EXPECT_EQ(offerMedia.front().getValues("ptime"), (std::list<resip::Data>{"20"}));
  // The video stream is refused with port 0 but stays in the list, because offer and answer pair
  // their streams by position.
  EXPECT_EQ(offerMedia.back().port(), 0u);

  // An answer takes the remote entries we can serve, in the remote order and with its payload types.
  const auto remoteOffer = Sdp({AudioMedium({MakeCodec("telephone-event", 101, 8000), MakeCodec("G722", 9, 8000),
                                             MakeCodec("PCMA", 8, 8000), MakeCodec("PCMU", 0, 8000)})});
  // G.722 drops out because the configuration does not allow it. Telephone-event keeps the peer's
  // 101, where the offer above used our 106.
  const auto answer = engine->GenerateNewSdpFromLocalSdp(local, &remoteOffer);
  EXPECT_EQ(Describe(answer.session().media().front().codecs()),
            (std::vector<std::string>{"telephone-event/101/8000", "PCMA/8/8000", "PCMU/0/8000"}));
  EXPECT_EQ(answer.session().media().front().getValues("ptime"), (std::list<resip::Data>{"20"}));
}

// The offer's Opus parameters say how the offerer receives and sends
// ("stereo=1": send it two channels); ours say how we do, and we send one.
TEST(VoiceEngineTest, AnOpusAnswerCarriesOurParametersNotTheOffers) {
  const auto remote = Remote({"opus/48000", "pcmu/8000"});
  const auto engine = MakeEngine(remote.get());
  const auto local = Sdp({AudioMedium({})});
  const char* const offered[] = {"minptime=10;useinbandfec=1;stereo=1;sprop-stereo=1", "stereo=1", ""};
  for (const char* fmtp : offered) {
    // Payload type 109 differs from our own 111, so the expected text shows which side each part
    // comes from: the number from the offer, the parameters from us.
    const auto offer = Sdp({AudioMedium({MakeCodec("opus", 109, 48000, fmtp, "2"), MakeCodec("PCMU", 0, 8000)})});
    const auto answer = engine->GenerateNewSdpFromLocalSdp(local, &offer);
    EXPECT_EQ(Describe(answer.session().media().front().codecs()),
              (std::vector<std::string>{"opus/109/48000/2 useinbandfec=1", "PCMU/0/8000"}))
        << fmtp;
  }
}

// An answer's audio takes its codecs from the offer's stream the call
// plays, and an audio stream of ours that the answer rejects stays so.
TEST(VoiceEngineTest, AnAnswerTakesTheCodecsOfThePlayedStream) {
  // Two audio streams, the first rejected on both sides. The codec differs between the offered
  // streams, so the answer shows which of them it was taken from.
  const auto remote = Remote({"pcmu/8000", "pcma/8000"});
  const auto engine = MakeEngine(remote.get());
  auto rejectedOffer = AudioMedium({MakeCodec("PCMU", 0, 8000)});
  rejectedOffer.setPort(0);
  const auto offer = Sdp({rejectedOffer, AudioMedium({MakeCodec("PCMA", 8, 8000)})});
  auto rejected = AudioMedium({MakeCodec("PCMU", 0, 8000)});
  rejected.setPort(0);
  const auto local = Sdp({rejected, AudioMedium({})});
  const auto answer = engine->GenerateNewSdpFromLocalSdp(local, &offer);
  ASSERT_EQ(answer.session().media().size(), 2u);
  EXPECT_EQ(answer.session().media().front().port(), 0u);
  // The rejected stream keeps the codec it had in the local description, as it is not rebuilt from
  // the offer.
  EXPECT_EQ(Describe(answer.session().media().front().codecs()), (std::vector<std::string>{"PCMU/0/8000"}));
  // PCMA is found in the second offered stream only; taking the first audio stream regardless of
  // its port would have given PCMU.
  EXPECT_EQ(Describe(answer.session().media().back().codecs()), (std::vector<std::string>{"PCMA/8/8000"}));
}

TEST(VoiceEngineTest, ProcessingFollowsTheSettings) {
  struct Row {
    int minimumCpu;
    int micGain;
    bool processing;
    bool gain;
  };
  // The last row asks for microphone gain but sets the minimum CPU mode, which turns off echo
  // cancellation, noise suppression and gain together. The middle row shows that the gain setting
  // by itself affects the gain alone.
  const Row rows[] = {{0, 1, true, true}, {0, 0, true, false}, {1, 1, false, false}};
  for (const auto& row : rows) {
    mediatest::MemorySettings settings;
    settings.SetInt(L"/general/test-mode-gips-minimum-cpu", row.minimumCpu);
    settings.SetInt(L"/general/automatic-mic-gain", row.micGain);
    const auto engine = MakeEngine(nullptr, &settings);
    bool ec = false, ns = false, agc = false;
    webrtc::EcModes ecMode;
    webrtc::NsModes nsMode;
    webrtc::AgcModes agcMode;
    auto apm = engine->GetAudioProcessingInterface();
    // The status calls fill in the flags, so their own result is asserted first. Otherwise a
    // failed call would leave false and look like processing that is switched off.
    ASSERT_EQ(apm->GetEcStatus(ec, ecMode), 0);
    ASSERT_EQ(apm->GetNsStatus(ns, nsMode), 0);
    ASSERT_EQ(apm->GetAgcStatus(agc, agcMode), 0);
    EXPECT_EQ(ec, row.processing);
    EXPECT_EQ(ns, row.processing);
    EXPECT_EQ(agc, row.gain);
  }
}

TEST(VoiceEngineTest, TestModeLeavesTheLibraryUninitialised) {
  mediatest::MemorySettings settings;
  settings.SetInt(L"/general/test-mode-no-gips-init", 1);
  const auto engine = MakeEngine(nullptr, &settings);
  // Creating a channel fails because the library was not initialised. The crypto suites do not
  // depend on it and are still there.
  EXPECT_EQ(engine->GetBaseInterface()->CreateChannel(), -1);
  EXPECT_EQ(engine->GetCryptoSuites().size(), 5u);
}

TEST(VoiceEngineTest, SoundDevicesAreSelectedByName) {
  auto layer = std::make_shared<NamedDeviceLayer>();
  const std::string longName = "Built-in Audio Analog Stereo Ou";  // 31 characters: the lists cut names there
  layer->playout = {{"HDMI Output", "hdmi"}, {longName, "analog-out"}};
  layer->recording = {{"USB Headset Mic", "usb-in"}, {"Webcam Mic", "webcam"}};
  const auto engine = MakeEngine(nullptr, nullptr, layer);
  // Building the engine may already open devices; clearing the lists leaves just what the next
  // call opens.
  layer->openedPlayout.clear();
  layer->openedRecording.clear();

  // The first name is the recording device and the second the playout device. The full playout
  // name is longer than the 31 characters in the list, so it has to be cut to that length before
  // it can match.
  engine->SetSoundDevices({1, 1, 1}, {L"Webcam Mic", L"Built-in Audio Analog Stereo Output", L"x"});
  EXPECT_EQ(layer->openedPlayout, std::vector<std::string>{longName});
  EXPECT_EQ(layer->openedRecording, std::vector<std::string>{"Webcam Mic"});

  // A name that no device has keeps the devices in use; a shorter name is no prefix match.
  layer->openedPlayout.clear();
  layer->openedRecording.clear();
  // The IDs 0 belong to real devices, yet nothing is opened, so an ID does not stand in for a name
  // that fails to match.
  engine->SetSoundDevices({0, 0, 0}, {L"Webcam", L"HDMI", L"HDMI"});
  EXPECT_TRUE(layer->openedPlayout.empty());
  EXPECT_TRUE(layer->openedRecording.empty());

  // With valid names and a layer that refuses to open, the engine has to report the failure with
  // an exception and a code other than 0.
  layer->failOpen = true;
  try {
    engine->SetSoundDevices({0, 0, 0}, {L"Webcam Mic", L"HDMI Output", L"HDMI Output"});
    ADD_FAILURE() << "the device could not be opened";
  } catch (const RidiZoziveviz& e) {
    EXPECT_EQ(e.Message(), "Can't SetSoundDevices");
    EXPECT_NE(e.Code(), 0);
  }
}

TEST(VoiceEngineTest, EnginesComeAndGoAndTheLastHolderEndsOne) {
  const auto remote = Remote({"pcmu/8000"});
  std::weak_ptr<mdl::VoiceEngine> weak;
  {
    auto first = MakeEngine(remote.get());
    auto second = MakeEngine(remote.get());  // two at once share the process-wide trace
    weak = first;
    // A second owner of the first engine. Once the original pointer is reset, this one alone must
    // keep the engine usable, and creating a channel proves it.
    auto holder = first;
    first.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_GE(holder->GetBaseInterface()->CreateChannel(), 0);
  }
  // The end of the block released both engines, so nothing inside the engine still holds a shared
  // pointer to itself.
  EXPECT_TRUE(weak.expired());
  // An engine made after the others have ended must work as well, which shows that their shutdown
  // left the shared state of the process usable.
  const auto again = MakeEngine(remote.get());
  EXPECT_GE(again->GetBaseInterface()->CreateChannel(), 0);
}

}  // namespace
