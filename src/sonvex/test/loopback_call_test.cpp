// Two engines exchanging audio through the UDP transport on loopback.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <random>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "media_harness.h"
#include "sonvex/engine_control.h"
#include "sonvex/g711.h"
#include "sonvex/rtp_packet.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "support/temp_dir.h"

namespace {

using mediatest::Peer;
using mediatest::ToneCapture;

struct CodecCase {
  const char* name;
  int plfreq;
  int payloadType;
  std::uint32_t timestampStep;  // per 20 ms packet, on the codec's RTP clock
  double minSnrDb;
};

class ToneThroughCodec : public ::testing::TestWithParam<CodecCase> {};

TEST_P(ToneThroughCodec, isHeardAtTheFarEndWithItsRtpClock) {
  const CodecCase& c = GetParam();
  testsupport::TempDir temp;
  std::string farWave = (temp.Path() / "far.wav").string();
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(std::make_unique<ToneCapture>(0, 0), farWave);
  a.SendTo(b);
  b.SendTo(a);
  webrtc::CodecInst inst = mediatest::CodecByName(a, c.name, c.plfreq);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, inst));
  ASSERT_EQ(0, b.codec->SetSendCodec(b.channel, inst));
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 300);

  auto report = mediatest::AnalyseTone(mediatest::ReadWave(farWave), 1000, 1000, 2900);
  std::printf("tone through %s: present %.0f %%, SNR median %.1f dB, min %.1f dB\n", c.name, report.present * 100,
              report.medianSnrDb, report.minSnrDb);
  RecordProperty("snr_median_db", std::to_string(report.medianSnrDb));
  EXPECT_EQ(1.0, report.present);
  EXPECT_GT(report.medianSnrDb, c.minSnrDb);

  auto packets = b.transport->Arrived();
  ASSERT_GT(packets.size(), 100u);
  sonvex::RtpHeader first, next;
  ASSERT_TRUE(sonvex::ParseRtpHeader(packets[10].data(), packets[10].size(), first));
  ASSERT_TRUE(sonvex::ParseRtpHeader(packets[11].data(), packets[11].size(), next));
  EXPECT_EQ(c.payloadType, first.payloadType);
  EXPECT_EQ(c.timestampStep, next.timestamp - first.timestamp);
  EXPECT_EQ(static_cast<std::uint16_t>(first.sequence + 1), next.sequence);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ToneThroughCodec,
                         ::testing::Values(CodecCase{"PCMU", 8000, 0, 160, 30}, CodecCase{"PCMA", 8000, 8, 160, 30},
                                           CodecCase{"G722", 16000, 9, 160, 30},
                                           CodecCase{"opus", 48000, 111, 960, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 20 ms packet leaves with the frame that completes its audio, whatever
// the codec's rate: the second frame of a call sends the first packet.
class FirstPacket : public ::testing::TestWithParam<CodecCase> {};

TEST_P(FirstPacket, leavesWithTheFrameThatCompletesIt) {
  const CodecCase& c = GetParam();
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(std::make_unique<ToneCapture>(0, 0), "");
  a.SendTo(b);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, c.name, c.plfreq)));
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 1);
  EXPECT_EQ(0u, b.transport->Arrived().size());
  mediatest::RunLockstep(a, b, 1);
  EXPECT_EQ(1u, b.transport->Arrived().size());
  mediatest::RunLockstep(a, b, 8);
  EXPECT_EQ(5u, b.transport->Arrived().size());
}

INSTANTIATE_TEST_SUITE_P(Codecs, FirstPacket,
                         ::testing::Values(CodecCase{"PCMU", 8000, 0, 160, 0}, CodecCase{"PCMA", 8000, 8, 160, 0},
                                           CodecCase{"G722", 16000, 9, 160, 0},
                                           CodecCase{"opus", 48000, 111, 960, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hold stops only the sending of the held side; resuming with another codec
// towards another address goes on with the same SSRC and sequence.
TEST(Hold, stopsSendingKeepsReceivingAndResumesTheSameStream) {
  testsupport::TempDir temp;
  std::string waveA = (temp.Path() / "a.wav").string(), waveB = (temp.Path() / "b.wav").string();
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), waveA);
  Peer b(std::make_unique<ToneCapture>(600, 0.3), waveB);
  a.SendTo(b);
  b.SendTo(a);
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 200);
  ASSERT_EQ(0, a.base->StopSend(a.channel));
  mediatest::RunLockstep(a, b, 200);
  b.Bind();  // the peer moves to another port
  a.SendTo(b);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, "opus", 48000)));
  ASSERT_EQ(0, a.base->StartSend(a.channel));
  mediatest::RunLockstep(a, b, 200);

  auto atB = mediatest::ReadWave(waveB);
  auto atA = mediatest::ReadWave(waveA);
  EXPECT_EQ(1.0, mediatest::AnalyseTone(atB, 1000, 500, 2000).present);
  EXPECT_EQ(0.0, mediatest::AnalyseTone(atB, 1000, 2300, 4000).present);
  EXPECT_EQ(1.0, mediatest::AnalyseTone(atB, 1000, 4300, 5900).present);
  EXPECT_EQ(1.0, mediatest::AnalyseTone(atA, 600, 500, 5900).present);

  auto packets = b.transport->Arrived();
  std::set<std::uint32_t> ssrcs;
  std::set<int> types;
  sonvex::RtpHeader previous{};
  int breaks = 0;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    sonvex::RtpHeader h;
    ASSERT_TRUE(sonvex::ParseRtpHeader(packets[i].data(), packets[i].size(), h));
    ssrcs.insert(h.ssrc);
    types.insert(h.payloadType);
    if (i > 0 && h.sequence != static_cast<std::uint16_t>(previous.sequence + 1)) ++breaks;
    previous = h;
  }
  EXPECT_EQ(1u, ssrcs.size());
  EXPECT_EQ((std::set<int>{0, 111}), types);
  EXPECT_EQ(0, breaks);
}

}  // namespace

namespace {

class QuietNoise : public sonvex::ICaptureDevice {
 public:
  explicit QuietNoise(double rms) : noise_(0.0, rms) {}
  bool Read(std::int16_t* frame) override {
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) frame[i] = static_cast<std::int16_t>(std::lround(noise_(random_)));
    return true;
  }

 private:
  std::mt19937 random_{3};
  std::normal_distribution<double> noise_;
};

// With voice activity detection a quiet line goes out as comfort noise
// (PT 13, one packet per 200 ms), which the far end plays at its level.
TEST(ComfortNoise, replacesSilenceAndIsPlayedAtItsLevel) {
  testsupport::TempDir temp;
  std::string farWave = (temp.Path() / "far.wav").string();
  Peer a(std::make_unique<QuietNoise>(20), "");
  Peer b(nullptr, farWave);
  a.SendTo(b);
  ASSERT_EQ(0, a.codec->SetVADStatus(a.channel, true));
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 300);

  int cn = 0, speech = 0, level = 0;
  for (auto& p : b.transport->Arrived()) {
    sonvex::RtpHeader h;
    ASSERT_TRUE(sonvex::ParseRtpHeader(p.data(), p.size(), h));
    if (h.payloadType == 13) {
      ++cn;
      EXPECT_EQ(1u, h.payloadBytes);
      // The noise's level in the codec's band (8 kHz of the 48 kHz noise).
      level = p[h.headerBytes];
      EXPECT_NEAR(72, level, 3);
    } else {
      ++speech;
    }
  }
  EXPECT_EQ(0, speech);
  EXPECT_NEAR(15, cn, 1);
  auto wave = mediatest::ReadWave(farWave);
  double rms = mediatest::RmsOf(wave.data() + 48000, 96000);
  double sent = 32768 * std::pow(10.0, -level / 20.0);
  EXPECT_NEAR(0, 20 * std::log10(rms / sent), 3) << rms << " played for " << sent << " sent";
}

}  // namespace

namespace {

// A sound server late under load: the microphone hears a frame of tone
// at each tick of its own clock, and while the server is starved nothing
// of it is delivered; then all of it comes at once.
class LateTone : public sonvex::ICaptureDevice {
 public:
  LateTone(int stallFrom, int stallTicks) : tone_(1000, 0.3), stallFrom_(stallFrom), stallTo_(stallFrom + stallTicks) {}
  // The microphone's 10 ms.
  void Tick() {
    std::array<std::int16_t, sonvex::kFrameSamples> heard;
    tone_.Read(heard.data());
    heard_.push_back(heard);
    ++ticks_;
  }
  bool Read(std::int16_t* frame) override {
    if ((ticks_ > stallFrom_ && ticks_ <= stallTo_) || heard_.empty()) return false;
    std::copy(heard_.front().begin(), heard_.front().end(), frame);
    heard_.pop_front();
    delivered_ = true;
    return true;
  }
  bool IsLate() const override { return delivered_; }

 private:
  mediatest::ToneCapture tone_;
  const int stallFrom_, stallTo_;
  std::deque<std::array<std::int16_t, sonvex::kFrameSamples>> heard_;
  int ticks_ = 0;
  bool delivered_ = false;
};

// The microphone's audio late (a sound server starved for 30, 150 or
// 450 ms on a busy machine) is sent when it comes: what reaches the far end, packet
// after packet as a voicemail records it, is the tone throughout. Before,
// each read that found nothing sent a frame of silence and the audio that
// came late was dropped as delay: the message had a hole.
class LateMicrophone : public ::testing::TestWithParam<int> {};

TEST_P(LateMicrophone, isSentWhenItComesNotReplacedBySilence) {
  auto late = std::make_unique<LateTone>(100, GetParam());
  LateTone& microphone = *late;
  Peer a(std::move(late), "");
  Peer b(std::make_unique<ToneCapture>(0, 0), "");
  a.SendTo(b);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, "PCMU", 8000)));
  a.StartAll();
  b.StartAll();
  for (int i = 0; i < 300; ++i) {
    microphone.Tick();
    mediatest::RunLockstep(a, b, 1);
  }

  std::vector<std::int16_t> recorded;
  for (auto& p : b.transport->Arrived()) {
    sonvex::RtpHeader h;
    ASSERT_TRUE(sonvex::ParseRtpHeader(p.data(), p.size(), h));
    for (std::size_t i = 0; i < h.payloadBytes; ++i) recorded.push_back(sonvex::UlawToLinear(p[h.headerBytes + i]));
  }
  std::string shape;
  int quiet = 0;
  // From the first half second (the processing settled) to the end.
  for (std::size_t at = 4000; at + 800 <= recorded.size(); at += 800) {
    const bool tone = mediatest::ToneSnrDb(recorded.data() + at, 800, 1000, 8000) > 10 &&
                      mediatest::RmsOf(recorded.data() + at, 800) > 32768 * 0.01;
    shape += tone ? 'T' : '.';
    quiet += tone ? 0 : 1;
  }
  EXPECT_EQ(0, quiet) << shape;
  EXPECT_GE(shape.size(), 20u) << shape;
}

INSTANTIATE_TEST_SUITE_P(Stalls, LateMicrophone, ::testing::Values(3, 15, 45),
                         [](const auto& info) { return std::to_string(info.param * 10) + "ms"; });

}  // namespace
