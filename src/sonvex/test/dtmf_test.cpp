// DTMF between two engines: RFC 4733 events and tones in the audio, and
// what the receiving side reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "media_harness.h"
#include "sonvex/dtmf_tones.h"
#include "sonvex/resampler.h"
#include "sonvex/rtp_packet.h"
#include "sonvex/telephone_event_observer.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_dtmf.h"
#include "sonvex/voe_rtp_rtcp.h"
#include "support/temp_dir.h"

namespace {

using mediatest::Peer;
using mediatest::ToneCapture;

// Gathers the reported digits as text, in order of arrival, so that a missing, repeated or swapped
// digit shows up in one string comparison. The callbacks come on the library's threads while the
// test reads, hence the mutex around both.
class Collector : public webrtc::TelephoneEventObserver {
 public:
  void OnReceivedTelephoneEventOutOfBand(int, int code, bool end) override { Add(outOfBandStarts, outOfBandEnds, code, end); }
  void OnReceivedTelephoneEventInband(int, int code, bool end) override { Add(inbandStarts, inbandEnds, code, end); }
  // Pass one of this object's own strings: it is bound by reference and copied only once the lock
  // is held.
  std::string Get(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex);
    return s;
  }
  std::mutex mutex;
  std::string outOfBandStarts, outOfBandEnds, inbandStarts, inbandEnds;

 private:
  void Add(std::string& starts, std::string& ends, int code, bool end) {
    std::lock_guard<std::mutex> lock(mutex);
    (end ? ends : starts) += sonvex::DtmfDigit(code);
  }
};

// Ordered by event code, so the character at index n is the digit of code n: 10 is the star and 11
// the hash.
constexpr const char* kDigits = "0123456789*#";
// Shorter than the 25 frames of 10 ms run after each digit: 250 ms less 120 ms leaves 130 ms for
// the end to arrive and for a gap before the next digit.
constexpr int kLengthMs = 120;

// Starts both sides, then sends every digit from `a`, each with the time to
// arrive before the next.
void SendEveryDigit(Peer& a, Peer& b, bool outOfBand) {
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 10);
  for (int code = 0; code < 12; ++code) {
    // A failed assertion here leaves only this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(0, a.dtmf->SendTelephoneEvent(a.channel, code, outOfBand, kLengthMs, 10));
    mediatest::RunLockstep(a, b, 25);
  }
}

// The audio codec's clock and the events' clock are separate because they may differ: opus runs at
// 48000 Hz in both of its rows, with events at 8000 in one and 48000 in the other.
struct EventCase {
  const char* name;
  const char* codec;
  int plfreq;
  int eventRate;
};

class OutOfBandDtmf : public ::testing::TestWithParam<EventCase> {};

TEST_P(OutOfBandDtmf, everyDigitArrivesOnceWithItsEndRepeatedAtTheNegotiatedClock) {
  const EventCase& c = GetParam();
  Peer a(std::make_unique<ToneCapture>(0, 0), "");
  Peer b(std::make_unique<ToneCapture>(0, 0), "");
  a.SendTo(b);
  b.SendTo(a);
  webrtc::CodecInst inst = mediatest::CodecByName(a, c.codec, c.plfreq);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, inst));
  ASSERT_EQ(0, a.dtmf->SetSendTelephoneEventPayloadType(a.channel, 101, c.eventRate));
  webrtc::CodecInst event = mediatest::CodecByName(b, "telephone-event", c.eventRate);
  // The receiver's number has to equal the one the sender was given above, or the packets would
  // not be recognised as events.
  event.pltype = 101;
  ASSERT_EQ(0, b.codec->SetRecPayloadType(b.channel, event));
  Collector collector;
  ASSERT_EQ(0, b.dtmf->RegisterTelephoneEventObserver(b.channel, collector));
  ASSERT_NO_FATAL_FAILURE(SendEveryDigit(a, b, true));
  EXPECT_EQ(kDigits, collector.Get(collector.outOfBandStarts));
  EXPECT_EQ(kDigits, collector.Get(collector.outOfBandEnds));

  // On the wire: per event, the end packet three times with the whole
  // duration on the event clock, and the marker on the first packet only.
  std::map<std::uint32_t, int> ends, markers;
  std::map<std::uint32_t, std::uint32_t> durations;
  // Audio packets arrive in the same list, so the payload type picks out the events. All packets
  // of one event share its start timestamp, which makes the timestamp the key for counting per
  // event.
  for (auto& p : b.transport->Arrived()) {
    sonvex::RtpHeader h;
    ASSERT_TRUE(sonvex::ParseRtpHeader(p.data(), p.size(), h));
    if (h.payloadType != 101) continue;
    const std::uint8_t* payload = p.data() + h.headerBytes;
    // The top bit of the second payload byte marks the end of the event, and the two bytes after
    // it hold the duration so far in ticks of the event clock.
    if (payload[1] & 0x80) {
      ++ends[h.timestamp];
      durations[h.timestamp] = sonvex::Read16(payload + 2);
    }
    if (h.marker) ++markers[h.timestamp];
  }
  ASSERT_EQ(12u, ends.size());
  for (auto& [ts, n] : ends) {
    EXPECT_EQ(3, n);
    // 120 ms is 960 ticks at 8000 Hz, 1920 at 16000 and 5760 at 48000.
    EXPECT_EQ(static_cast<std::uint32_t>(kLengthMs * c.eventRate / 1000), durations[ts]);
    // An event whose marker never came has no entry, and the lookup then yields 0 and fails the
    // check.
    EXPECT_EQ(1, markers[ts]);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, OutOfBandDtmf,
                         ::testing::Values(EventCase{"pcmuAt8000", "PCMU", 8000, 8000},
                                           EventCase{"opusAt8000", "opus", 48000, 8000},
                                           EventCase{"opusAt48000", "opus", 48000, 48000},
                                           EventCase{"g722At16000", "G722", 16000, 16000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeldDigit {
  const char* codec;
  int rate;  // the codec's and its events' clock
  int lengthMs;
};

class LongEvent : public ::testing::TestWithParam<HeldDigit> {};

// Every packet of an RFC 4733 event carries the event's start as its
// timestamp, so taken for audio a long one looks like packets ever later:
// the jitter figure (and the quality score made of it) must not see them.
TEST_P(LongEvent, leavesTheJitterFigureAlone) {
  const HeldDigit& c = GetParam();
  const int lengthMs = c.lengthMs;
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(nullptr, "");
  a.SendTo(b);
  b.SendTo(a);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, c.codec, c.rate)));
  ASSERT_EQ(0, a.dtmf->SetSendTelephoneEventPayloadType(a.channel, 101, c.rate));
  webrtc::CodecInst event = mediatest::CodecByName(b, "telephone-event", c.rate);
  event.pltype = 101;
  ASSERT_EQ(0, b.codec->SetRecPayloadType(b.channel, event));
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 50);
  // Digits held down one after the other for over six seconds, so that
  // reports each way fall within them.
  for (int sent = 0; sent < 6000; sent += lengthMs)
    ASSERT_EQ(0, a.dtmf->SendTelephoneEvent(a.channel, 5, true, lengthMs, 10));
  unsigned local = 0, remote = 0;
  // The digits were all queued beforehand, so this only lets time pass: 700 frames, or 7 s, in
  // steps of 10. The figures are sampled after each step and the highest kept, since a brief peak
  // could have faded by the end.
  for (int frames = 0; frames < 6000 / 10 + 100; frames += 10) {
    mediatest::RunLockstep(a, b, 10);
    webrtc::CallStatistics atB;
    ASSERT_EQ(0, b.rtp->GetRTCPStatistics(b.channel, atB));
    EXPECT_EQ(0u, atB.cumulativeLost);
    // These are the receiver's figures as they reached the sender in a report. They start from 0
    // in every round, so a call that fills in nothing does not raise the maximum.
    unsigned ntpHigh = 0, ntpLow = 0, ts = 0, playout = 0, reported = 0;
    unsigned short fraction = 0;
    a.rtp->GetRemoteRTCPData(a.channel, ntpHigh, ntpLow, ts, playout, &reported, &fraction);
    local = std::max(local, atB.jitterSamples);
    remote = std::max(remote, reported);
  }
  std::printf("%s, %d ms events: jitter up to %u samples here, %u in the far end's reports\n", c.codec, lengthMs, local,
              remote);
  // A packet's worth of scheduling noise at most.
  const unsigned limit = static_cast<unsigned>(c.rate / 1000);
  // The limit is 1 ms on the codec's clock, 8 samples at 8000 Hz or 48 at 48000. Two packets of
  // one event sent 10 ms apart would already count as 80 samples of delay at 8000 Hz if taken for
  // audio.
  EXPECT_LE(local, limit);
  EXPECT_LE(remote, limit);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongEvent,
                         ::testing::Values(HeldDigit{"PCMU", 8000, 400}, HeldDigit{"PCMU", 8000, 2000},
                                           HeldDigit{"PCMU", 8000, 5000}, HeldDigit{"opus", 48000, 2000}),
                         [](const auto& info) {
                           return std::string(info.param.codec) + std::to_string(info.param.lengthMs) + "ms";
                         });

class InbandDtmf : public ::testing::TestWithParam<const char*> {};

TEST_P(InbandDtmf, tonesInTheAudioAreDetectedAtTheFarEnd) {
  Peer a(std::make_unique<ToneCapture>(0, 0), "");
  Peer b(std::make_unique<ToneCapture>(0, 0), "");
  a.SendTo(b);
  b.SendTo(a);
  webrtc::CodecInst inst = mediatest::CodecByName(a, GetParam(), std::string(GetParam()) == "opus" ? 48000 : 8000);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, inst));
  Collector collector;
  ASSERT_EQ(0, b.dtmf->RegisterTelephoneEventObserver(b.channel, collector));
  // No event payload type is set up on either side here, so the digits have to travel as sound
  // through the codec.
  ASSERT_NO_FATAL_FAILURE(SendEveryDigit(a, b, false));
  // Ten more frames leave the detector time to report the end of the last tone before the strings
  // are compared.
  mediatest::RunLockstep(a, b, 10);
  EXPECT_EQ(kDigits, collector.Get(collector.inbandStarts));
  EXPECT_EQ(kDigits, collector.Get(collector.inbandEnds));
  EXPECT_EQ("", collector.Get(collector.outOfBandStarts));
}

INSTANTIATE_TEST_SUITE_P(Codecs, InbandDtmf, ::testing::Values("PCMU", "PCMA", "opus"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Dtmf, refusedWhileNotSendingAndOutsideItsRange) {
  Peer a(nullptr, "");
  // The arguments are valid, so the refusal can only come from the channel not sending yet.
  EXPECT_EQ(-1, a.dtmf->SendTelephoneEvent(a.channel, 1, true, 160, 10));
  EXPECT_EQ(0, a.base->StartSend(a.channel));
  struct Bad {
    int code, lengthMs, attenuation;
  };
  // Each row spoils one value and keeps the others valid, so every limit is tried by itself. The
  // message prints just the code, so the rows for length and attenuation both show 1.
  for (Bad bad : {Bad{16, 160, 10}, Bad{-1, 160, 10}, Bad{1, 99, 10}, Bad{1, 160, 37}})
    EXPECT_EQ(-1, a.dtmf->SendTelephoneEvent(a.channel, bad.code, true, bad.lengthMs, bad.attenuation)) << bad.code;
  EXPECT_EQ(0, a.dtmf->SendTelephoneEvent(a.channel, 11, true, 160, 10));
}

}  // namespace

namespace {

// With feedback on, the digits sent are heard on the local loudspeaker too.
TEST(DtmfFeedback, playsTheDigitsSentToTheLocalSpeaker) {
  // Declared before the peers so that it is destroyed after them and outlives the engine writing
  // the wave file in it.
  testsupport::TempDir temp;
  std::string localWave = (temp.Path() / "local.wav").string();
  Peer a(std::make_unique<ToneCapture>(0, 0), localWave);
  Peer b(nullptr, "");
  a.SendTo(b);
  // The digits go out as events and b is never pointed at a, so tones in a's loudspeaker file can
  // only be the feedback.
  ASSERT_EQ(0, a.dtmf->SetDtmfFeedbackStatus(true, false));
  a.StartAll();
  b.StartAll();
  for (int code : {1, 5, 9}) {
    ASSERT_EQ(0, a.dtmf->SendTelephoneEvent(a.channel, code, true, 160, 10));
    mediatest::RunLockstep(a, b, 30);
  }
  auto wave = mediatest::ReadWave(localWave);
  std::vector<std::int16_t> narrow;
  // The recording is taken at 48000 Hz and brought down to the 8000 Hz the detector is fed with,
  // six samples becoming one.
  sonvex::Resampler down(48000, 8000);
  down.Process(wave.data(), wave.size(), narrow);
  std::string heard;
  // Only starts are noted, so a digit adds one character, and a tone broken in two would appear
  // twice and fail the comparison.
  sonvex::DtmfToneDetector detector([&](int code, bool end) {
    if (!end) heard += sonvex::DtmfDigit(code);
  });
  detector.Feed(narrow.data(), narrow.size());
  EXPECT_EQ("159", heard);
}

}  // namespace
