// The voice-engine interfaces as the calling code relies on them: return
// codes, the codec table, payload-type rules, lifetimes.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <cstring>
#include <string>
#include <vector>

#include "media_harness.h"
#include "sonvex/engine_control.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_errors.h"
#include "sonvex/voe_file.h"
#include "sonvex/voe_hardware.h"
#include "sonvex/voe_network.h"
#include "sonvex/voe_rtp_rtcp.h"
#include "sonvex/wave_file.h"
#include "support/temp_dir.h"

namespace {

using mediatest::Peer;
using mediatest::ToneCapture;

TEST(Codecs, tableHasTheProposedPayloadTypesInOrder) {
  Peer p(nullptr, "");
  struct Row {
    const char* name;
    int pltype, plfreq, channels;
  };
  const std::vector<Row> expected = {{"opus", 111, 48000, 2},           {"G722", 9, 16000, 1},
                                     {"PCMU", 0, 8000, 1},              {"PCMA", 8, 8000, 1},
                                     {"telephone-event", 106, 8000, 1}, {"telephone-event", 110, 16000, 1},
                                     {"telephone-event", 126, 48000, 1}, {"CN", 13, 8000, 1},
                                     {"CN", 105, 16000, 1}};
  ASSERT_EQ(static_cast<int>(expected.size()), p.codec->NumOfCodecs());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    webrtc::CodecInst c{};
    ASSERT_EQ(0, p.codec->GetCodec(static_cast<int>(i), c));
    EXPECT_STREQ(expected[i].name, c.plname);
    EXPECT_EQ(expected[i].pltype, c.pltype) << c.plname;
    EXPECT_EQ(expected[i].plfreq, c.plfreq) << c.plname;
    EXPECT_EQ(expected[i].channels, c.channels) << c.plname;
  }
  webrtc::CodecInst c{};
  EXPECT_EQ(-1, p.codec->GetCodec(static_cast<int>(expected.size()), c));
  EXPECT_EQ(sonvex::kVoeInvalidArgument, p.base->LastError());
}

struct Refusal {
  const char* name;
  std::function<int(Peer&)> call;
  int error;
};

class RefusedOperations : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedOperations, answerMinusOneWithTheCode) {
  Peer p(nullptr, "");
  EXPECT_EQ(-1, GetParam().call(p));
  EXPECT_EQ(GetParam().error, p.base->LastError());
}

webrtc::CodecInst Named(const char* name, int pltype, int plfreq, int pacsize) {
  webrtc::CodecInst c{};
  c.pltype = pltype;
  std::strncpy(c.plname, name, sizeof c.plname - 1);
  c.plfreq = plfreq;
  c.pacsize = pacsize;
  c.channels = 1;
  c.rate = 64000;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Api, RefusedOperations,
    ::testing::Values(
        Refusal{"unknownChannel", [](Peer& p) { return p.base->StartSend(p.channel + 7); }, sonvex::kVoeChannelNotValid},
        Refusal{"deletedTwice",
                [](Peer& p) {
                  int ch = p.base->CreateChannel();
                  p.base->DeleteChannel(ch);
                  return p.base->DeleteChannel(ch);
                },
                sonvex::kVoeChannelNotValid},
        Refusal{"unknownCodec",
                [](Peer& p) { return p.codec->SetSendCodec(p.channel, Named("GSM", 3, 8000, 160)); },
                sonvex::kVoeInvalidPlname},
        Refusal{"eventsAsSendCodec",
                [](Peer& p) { return p.codec->SetSendCodec(p.channel, Named("telephone-event", 106, 8000, 160)); },
                sonvex::kVoeInvalidPlname},
        Refusal{"oddPacketSize",
                [](Peer& p) { return p.codec->SetSendCodec(p.channel, Named("PCMU", 0, 8000, 100)); },
                sonvex::kVoeInvalidPacsize},
        Refusal{"staticReceiveType",
                [](Peer& p) { return p.codec->SetRecPayloadType(p.channel, Named("opus", 95, 48000, 960)); },
                sonvex::kVoeInvalidPltype},
        Refusal{"comfortNoiseRate",
                [](Peer& p) { return p.codec->SetSendCNPayloadType(p.channel, 98, webrtc::kFreq8000Hz); },
                sonvex::kVoeInvalidPlfreq},
        Refusal{"windowsDeviceLayer",
                [](Peer& p) {
                  return sonvex::Sonvex::GetVoEHardware(p.engine)->SetAudioDeviceLayer(webrtc::kAudioWindowsCore);
                },
                sonvex::kVoeFuncNotSupported},
        Refusal{"missingFile",
                [](Peer& p) { return p.file->StartPlayingFileLocally(p.channel, "/nonexistent/x.wav"); },
                sonvex::kVoeBadFile},
        Refusal{"remoteDataBeforeAReport",
                [](Peer& p) {
                  unsigned a, b, c, d;
                  return p.rtp->GetRemoteRTCPData(p.channel, a, b, c, d);
                },
                sonvex::kVoeNoRemoteReport}),
    [](const auto& info) { return std::string(info.param.name); });

// G.722 is asked for by its SDP clock (8000) as well as its audio rate.
TEST(Codecs, g722AtItsSdpClockIsTheSixteenKilohertzCodec) {
  Peer p(nullptr, "");
  ASSERT_EQ(0, p.codec->SetSendCodec(p.channel, Named("g722", 9, 8000, 320)));
  webrtc::CodecInst c{};
  ASSERT_EQ(0, p.codec->GetSendCodec(p.channel, c));
  EXPECT_EQ(16000, c.plfreq);
  EXPECT_EQ(0, p.codec->SetRecPayloadType(p.channel, Named("G722", 120, 8000, 320)));
}

// A channel without network plays a file to the loudspeaker, and reports it
// playing only while it does.
TEST(File, playsOnAChannelWithoutNetworkUntilItEnds) {
  testsupport::TempDir temp;
  std::string tone = (temp.Path() / "tone.wav").string(), out = (temp.Path() / "out.wav").string();
  {
    sonvex::WaveWriter w(tone, 16000);
    std::vector<std::int16_t> s(8000);  // 0.5 s of 1 kHz
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 1000 * i / 16000.0));
    w.Append(s.data(), s.size());
  }
  Peer p(nullptr, out);
  int local = p.base->CreateChannel();
  ASSERT_EQ(0, p.base->StartPlayout(local));
  ASSERT_EQ(0, p.file->StartPlayingFileLocally(local, tone.c_str(), false));
  EXPECT_EQ(1, p.file->IsPlayingFileLocally(local));
  p.control->RunFrames(30);
  EXPECT_EQ(1, p.file->IsPlayingFileLocally(local));
  p.control->RunFrames(30);
  EXPECT_EQ(0, p.file->IsPlayingFileLocally(local));
  auto wave = mediatest::ReadWave(out);
  EXPECT_EQ(1.0, mediatest::AnalyseTone(wave, 1000, 0, 400).present);
  EXPECT_EQ(0.0, mediatest::AnalyseTone(wave, 1000, 500, 600).present);
}

// An interface still held after the engine was deleted answers, it does not
// touch freed memory.
TEST(Lifetime, interfacesOutliveTheInstance) {
  webrtc::VoiceEngine* engine = sonvex::Sonvex::CreateVoiceEngine();
  ASSERT_NE(nullptr, engine);
  auto base = sonvex::Sonvex::GetVoEBase(engine);
  sonvex::Sonvex::GetEngineControl(engine)->UseVirtualClock();
  ASSERT_EQ(0, base->Init());
  int ch = base->CreateChannel();
  EXPECT_TRUE(sonvex::Sonvex::DeleteVoiceEngine(engine));
  EXPECT_EQ(nullptr, engine);
  EXPECT_EQ(-1, base->StartSend(ch));
  EXPECT_EQ(sonvex::kVoeChannelNotValid, base->LastError());
  EXPECT_EQ(-1, base->CreateChannel());
}

TEST(Transport, aBusyPortIsRefusedAndStunNeverReachesTheChannel) {
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(nullptr, "");
  // Taken by a: refused to another transport, its RTCP port as well.
  mediatest::TestTransport other(b.network.get(), b.channel, false);
  EXPECT_EQ(-1, other.SetLocalReceiver(a.port, "127.0.0.1"));
  EXPECT_EQ(-1, other.SetLocalReceiver(static_cast<std::uint16_t>(a.port - 1), "127.0.0.1"));
  EXPECT_EQ(-1, other.SetSendDestination("not an address", 5000));

  // A STUN binding request (first byte 0) on the RTP port is dropped
  // before the channel; RTP after it still plays.
  a.SendTo(b);
  a.StartAll();
  b.StartAll();
  std::uint8_t stun[20] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
  EXPECT_EQ(20, a.transport->SendRaw(reinterpret_cast<const std::int8_t*>(stun), sizeof stun, 0));
  mediatest::RunLockstep(a, b, 50);
  webrtc::CallStatistics s;
  b.rtp->GetRTCPStatistics(b.channel, s);
  EXPECT_EQ(static_cast<int>(b.transport->Arrived().size()) - 1, s.packetsReceived);
}

// After Destroy returns, no receive entry runs, however fast datagrams come.
class CountingTransport : public sonvex::VoiceChannelTransport {
 public:
  using VoiceChannelTransport::VoiceChannelTransport;
  void IncomingRTPPacket(const std::int8_t* d, std::size_t n, const char* ip, std::uint16_t port) override {
    ++calls;
    if (destroyed) ++lateCalls;
    VoiceChannelTransport::IncomingRTPPacket(d, n, ip, port);
  }
  std::atomic<int> calls{0}, lateCalls{0};
  std::atomic<bool> destroyed{false};
};

TEST(Transport, noReceiveAfterDestroy) {
  Peer p(nullptr, "");
  auto t = std::make_unique<CountingTransport>(p.network.get(), p.channel, false);
  std::uint16_t port = 0;
  for (int i = 0; i < 50 && !port; ++i) {
    std::uint16_t candidate = static_cast<std::uint16_t>(p.port + 10 + 2 * i);
    if (t->SetLocalReceiver(candidate, "127.0.0.1") == 0) port = candidate;
  }
  ASSERT_NE(0, port);
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  std::uint8_t rtp[172] = {0x80, 0x00};
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    while (!stop) sendto(fd, rtp, sizeof rtp, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  });
  while (t->calls < 100) std::this_thread::yield();
  t->Destroy();
  t->destroyed = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  flood.join();
  close(fd);
  EXPECT_EQ(0, t->lateCalls.load());
}

}  // namespace

namespace {

class Records : public webrtc::TraceCallback {
 public:
  void Print(webrtc::TraceLevel level, const char* message, int length) override {
    std::lock_guard<std::mutex> lock(mutex);
    levels.push_back(static_cast<unsigned>(level));
    texts.emplace_back(message, static_cast<std::size_t>(length));
  }
  std::mutex mutex;
  std::vector<unsigned> levels;
  std::vector<std::string> texts;
};

// Failures reach the trace callback as API-call records at error level;
// nothing arrives once the callback is removed or filtered out.
TEST(Trace, reportsFailedCallsUntilRemoved) {
  Records records;
  sonvex::Sonvex::SetVoiceEngineTraceFilter(webrtc::kTraceAll);
  sonvex::Sonvex::SetVoiceEngineTraceCallback(&records);
  {
    Peer p(nullptr, "");
    p.base->StartSend(p.channel + 5);
  }
  bool sawError = false;
  {
    std::lock_guard<std::mutex> lock(records.mutex);
    for (std::size_t i = 0; i < records.levels.size(); ++i)
      if ((records.levels[i] & webrtc::kTraceApiCall) && (records.levels[i] & webrtc::kTraceError) &&
          records.texts[i].find("StartSend") != std::string::npos)
        sawError = true;
  }
  EXPECT_TRUE(sawError);
  sonvex::Sonvex::SetVoiceEngineTraceFilter(webrtc::kTraceNone);
  std::size_t before = records.levels.size();
  {
    Peer p(nullptr, "");
    p.base->StartSend(p.channel + 5);
  }
  EXPECT_EQ(before, records.levels.size());
  sonvex::Sonvex::SetVoiceEngineTraceFilter(webrtc::kTraceAll);
  sonvex::Sonvex::SetVoiceEngineTraceCallback(nullptr);
  {
    Peer p(nullptr, "");
    p.base->StartSend(p.channel + 5);
  }
  EXPECT_EQ(before, records.levels.size());
  sonvex::Sonvex::SetVoiceEngineTraceFilter(webrtc::kTraceNone);
}


// Only a failure is an error in the trace: asked before the far end has
// reported (the call's quality, once a second, and many parties report only
// every few seconds or never), the answer is "not yet", at debug level.
TEST(Trace, anAnswerNotThereYetIsNoError) {
  const struct {
    const char* what;
    std::function<int(Peer&)> call;
    const char* operation;
    bool error;
  } rows[] = {
      {"an unknown channel", [](Peer& p) { return p.base->StartSend(p.channel + 5); }, "StartSend", true},
      {"remote data before a report",
       [](Peer& p) {
         unsigned a, b, c, d;
         return p.rtp->GetRemoteRTCPData(p.channel, a, b, c, d);
       },
       "GetRemoteRTCPData", false},
      {"the remote SSRC before a packet",
       [](Peer& p) {
         unsigned ssrc = 0;
         return p.rtp->GetRemoteSSRC(p.channel, ssrc);
       },
       "GetRemoteSSRC", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Records records;
    sonvex::Sonvex::SetVoiceEngineTraceFilter(webrtc::kTraceAll);
    sonvex::Sonvex::SetVoiceEngineTraceCallback(&records);
    {
      Peer p(nullptr, "");
      EXPECT_EQ(-1, row.call(p));
    }
    sonvex::Sonvex::SetVoiceEngineTraceCallback(nullptr);
    sonvex::Sonvex::SetVoiceEngineTraceFilter(webrtc::kTraceNone);
    bool error = false;
    std::lock_guard<std::mutex> lock(records.mutex);
    for (std::size_t i = 0; i < records.levels.size(); ++i) {
      if ((records.levels[i] & webrtc::kTraceError) && records.texts[i].find(row.operation) != std::string::npos)
        error = true;
    }
    EXPECT_EQ(error, row.error);
  }
}

}  // namespace
