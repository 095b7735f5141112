// Loss, reordering and delay injected between two engines: concealment, the
// jitter buffer's adaptation, and what RTCP reports of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include "echo_room.h"
#include "media_harness.h"
#include "sonvex/engine_control.h"
#include "sonvex/rtp_packet.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_rtp_rtcp.h"
#include "support/temp_dir.h"

namespace {

using mediatest::Peer;
using mediatest::ToneCapture;

std::function<bool(std::uint64_t)> RandomRule(unsigned seed, double probability) {
  auto decisions = std::make_shared<std::vector<bool>>();
  std::mt19937 random(seed);
  std::bernoulli_distribution pick(probability);
  for (int i = 0; i < 100000; ++i) decisions->push_back(pick(random));
  return [decisions](std::uint64_t n) { return (*decisions)[n % decisions->size()]; };
}

struct ImpairedCodec {
  const char* name;
  int plfreq;
};

class LossAndReorder : public ::testing::TestWithParam<ImpairedCodec> {};

TEST_P(LossAndReorder, leaveNoAudibleGapWithConcealment) {
  testsupport::TempDir temp;
  std::string farWave = (temp.Path() / "far.wav").string();
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(nullptr, farWave);
  a.SendTo(b);
  b.SendTo(a);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, GetParam().name, GetParam().plfreq)));
  b.transport->drop = RandomRule(11, 0.05);
  b.transport->swap = RandomRule(23, 0.05);
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 800);
  auto wave = mediatest::ReadWave(farWave);
  int gaps = mediatest::CountGaps(wave, 1000, 7900);
  auto tone = mediatest::AnalyseTone(wave, 1000, 1000, 7900);
  std::printf("%s with 5 %% loss and 5 %% reordering: %d gaps, tone in %.0f %% of blocks, SNR median %.1f dB\n",
              GetParam().name, gaps, tone.present * 100, tone.medianSnrDb);
  EXPECT_EQ(0, gaps);
  EXPECT_EQ(1.0, tone.present);
}

INSTANTIATE_TEST_SUITE_P(Codecs, LossAndReorder,
                         ::testing::Values(ImpairedCodec{"PCMU", 8000}, ImpairedCodec{"G722", 16000},
                                           ImpairedCodec{"opus", 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InjectedFault {
  const char* name;
  std::function<bool(std::uint64_t)> drop;
  std::function<int(std::uint64_t)> delay;
  int minFraction, maxFraction;
  unsigned minJitter, maxJitter;
};

class RtcpStatistics : public ::testing::TestWithParam<InjectedFault> {};

// Reports on both sides say what was done to the stream; the round trip is
// the delay put on one direction's RTCP.
TEST_P(RtcpStatistics, matchWhatWasInjected) {
  const InjectedFault& c = GetParam();
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(nullptr, "");
  a.SendTo(b);
  b.SendTo(a);
  b.transport->drop = c.drop;
  b.transport->delayFrames = c.delay;
  b.transport->rtcpDelayFrames = 10;
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 1500);

  webrtc::CallStatistics atB, atA;
  ASSERT_EQ(0, b.rtp->GetRTCPStatistics(b.channel, atB));
  ASSERT_EQ(0, a.rtp->GetRTCPStatistics(a.channel, atA));
  std::printf("%s: fraction lost %u/256, cumulative %u, jitter %u samples, RTT %d ms\n", c.name, atB.fractionLost,
              atB.cumulativeLost, atB.jitterSamples, atA.rttMs);
  EXPECT_GE(atB.fractionLost, c.minFraction);
  EXPECT_LE(atB.fractionLost, c.maxFraction);
  EXPECT_GE(atB.jitterSamples, c.minJitter);
  EXPECT_LE(atB.jitterSamples, c.maxJitter);

  // Cumulative loss: exactly the datagrams dropped up to the highest
  // sequence number the report covers.
  auto arrived = b.transport->Arrived();
  unsigned dropped = 0;
  bool found = false;
  for (std::size_t i = 0; i < arrived.size() && !found; ++i) {
    sonvex::RtpHeader h;
    ASSERT_TRUE(sonvex::ParseRtpHeader(arrived[i].data(), arrived[i].size(), h));
    if (c.drop && c.drop(i)) ++dropped;
    found = h.sequence == static_cast<std::uint16_t>(atB.extendedMax);
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(dropped, atB.cumulativeLost);

  EXPECT_NEAR(100, atA.rttMs, 10);
  unsigned ntpHigh = 0, ntpLow = 0, ts = 0, playout = 0, jitter = 0;
  unsigned short fraction = 0;
  ASSERT_EQ(0, a.rtp->GetRemoteRTCPData(a.channel, ntpHigh, ntpLow, ts, playout, &jitter, &fraction));
  EXPECT_GE(fraction, c.minFraction);
  EXPECT_LE(fraction, c.maxFraction);
  EXPECT_NE(0u, ntpHigh);
}

INSTANTIATE_TEST_SUITE_P(
    Injected, RtcpStatistics,
    ::testing::Values(InjectedFault{"everyTwentiethLost", [](std::uint64_t n) { return n % 20 == 7; }, nullptr, 10, 14, 0, 1},
                      InjectedFault{"everyOtherLate20ms", nullptr, [](std::uint64_t n) { return (n % 2) ? 2 : 0; }, 0,
                                0, 140, 170}),
    [](const auto& info) { return std::string(info.param.name); });

// The loudness of the quietest 2.5 ms of [fromMs, toMs) against the median
// of all of them: a cut that left audio out unevenly shows as a dip.
double QuietestWindowRatio(const std::vector<std::int16_t>& wave, int fromMs, int toMs) {
  std::vector<double> rms;
  for (int ms = fromMs * 2; ms + 1 < toMs * 2; ++ms) {
    const std::size_t from = static_cast<std::size_t>(ms) * 24;
    if (from + 120 > wave.size()) break;
    rms.push_back(mediatest::RmsOf(wave.data() + from, 120));
  }
  if (rms.empty()) return 0;
  std::vector<double> sorted = rms;
  std::sort(sorted.begin(), sorted.end());
  return sorted.front() / std::max(1.0, sorted[sorted.size() / 2]);
}

struct BurstCase {
  const char* codec;
  int plfreq;
  double frequency;
};

class JitterBuffer : public ::testing::TestWithParam<BurstCase> {};

// A burst of jitter makes the buffer grow; within 3 s of its end the delay
// is back down to what it was, and what is heard while it comes down has no
// gap nor dip, whether or not the step left out holds whole periods of the
// tone, with every codec.
TEST_P(JitterBuffer, adaptsToABurstAndFallsBackAfterIt) {
  testsupport::TempDir temp;
  std::string farWave = (temp.Path() / "far.wav").string();
  const BurstCase& c = GetParam();
  Peer a(std::make_unique<ToneCapture>(c.frequency, 0.3), "");
  Peer b(nullptr, farWave);
  a.SendTo(b);
  b.SendTo(a);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, c.codec, c.plfreq)));
  std::mt19937 random(5);
  auto delays = std::make_shared<std::vector<int>>();
  for (int i = 0; i < 4000; ++i) delays->push_back(i >= 100 && i < 250 ? static_cast<int>(random() % 7) : 0);
  b.transport->delayFrames = [delays](std::uint64_t n) { return (*delays)[n]; };
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 200);
  int before = b.control->JitterDelayMs(b.channel);
  mediatest::RunLockstep(a, b, 300);
  int during = b.control->JitterDelayMs(b.channel);
  mediatest::RunLockstep(a, b, 300);
  int after = b.control->JitterDelayMs(b.channel);
  mediatest::RunLockstep(a, b, 200);
  auto wave = mediatest::ReadWave(farWave);
  const int gaps = mediatest::CountGaps(wave, 5100, 9900);
  const auto tone = mediatest::AnalyseTone(wave, c.frequency, 5100, 9900);
  const double quietest = QuietestWindowRatio(wave, 5100, 9900);
  std::printf("%s, %.0f Hz: jitter buffer delay %d ms before, %d ms at the end of a 0-60 ms burst, %d ms 3 s after; "
              "after the burst %d gaps, tone in %.0f %% of blocks, least SNR %.1f dB, quietest 2.5 ms at %.2f of the median\n",
              c.codec, c.frequency, before, during, after, gaps, tone.present * 100, tone.minSnrDb, quietest);
  EXPECT_GT(during, before);
  // Back to what it held before, within a quarter of a step (not worth a cut).
  EXPECT_LE(after, before + 2);
  EXPECT_EQ(0, gaps);
  EXPECT_EQ(1.0, tone.present);
  EXPECT_GE(quietest, 0.8);
}

INSTANTIATE_TEST_SUITE_P(Tones, JitterBuffer,
                         ::testing::Values(BurstCase{"PCMU", 8000, 1000}, BurstCase{"PCMU", 8000, 440},
                                           BurstCase{"PCMU", 8000, 310}, BurstCase{"G722", 16000, 440},
                                           BurstCase{"G722", 16000, 1000}, BurstCase{"opus", 48000, 440},
                                           BurstCase{"opus", 48000, 1000}),
                         [](const auto& info) {
                           return std::string(info.param.codec) + "_" +
                                  std::to_string(static_cast<int>(info.param.frequency)) + "Hz";
                         });

struct LateCase {
  const char* name;
  BurstCase tone;
  // Frames the nth datagram is held.
  std::function<int(std::uint64_t)> delay;
};

void PrintTo(const LateCase& c, std::ostream* out) { *out << c.name << " " << c.tone.codec << " " << c.tone.frequency; }

class LatePackets : public ::testing::TestWithParam<LateCase> {};

// A packet that comes after its step was filled in, and a buffer that grows
// by a fill while the packet due waits, both resume the audio where the fill
// stood in for it: played from there as it came, a tone went a fraction of a
// period out of phase at each (0.4 of one at 440 Hz after a 10 ms fill), and
// a call's tone was lost so in the 100 ms around it, as a far end on a busy
// machine sends late now and then.
TEST_P(LatePackets, resumeTheToneInPhase) {
  testsupport::TempDir temp;
  std::string farWave = (temp.Path() / "far.wav").string();
  const LateCase& c = GetParam();
  Peer a(std::make_unique<ToneCapture>(c.tone.frequency, 0.3), "");
  Peer b(nullptr, farWave);
  a.SendTo(b);
  b.SendTo(a);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, c.tone.codec, c.tone.plfreq)));
  b.transport->delayFrames = c.delay;
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 600);
  auto wave = mediatest::ReadWave(farWave);
  const auto tone = mediatest::AnalyseTone(wave, c.tone.frequency, 1000, 5900);
  const int gaps = mediatest::CountGaps(wave, 1000, 5900);
  std::printf("%s, %s, %.0f Hz: tone in %.0f %% of blocks, least SNR %.1f dB, %d gaps, jitter buffer at %d ms\n", c.name,
              c.tone.codec, c.tone.frequency, tone.present * 100, tone.minSnrDb, gaps, b.control->JitterDelayMs(b.channel));
  EXPECT_EQ(1.0, tone.present);
  EXPECT_EQ(0, gaps);
}

// Late by 20 to 60 ms now and then; or every datagram from one on held a
// step longer than those before, so that the buffer waits a step for it.
const auto kNowAndThenLate = [](std::uint64_t n) { return n >= 50 && n % 40 == 10 ? static_cast<int>(2 + n / 40 % 5) : 0; };
const auto kLaterInSteps = [](std::uint64_t n) { return n < 50 ? 0 : static_cast<int>(std::min<std::uint64_t>(6, (n - 50) / 40 + 1)); };

INSTANTIATE_TEST_SUITE_P(
    Tones, LatePackets,
    ::testing::Values(LateCase{"NowAndThen", {"PCMU", 8000, 440}, kNowAndThenLate},
                      LateCase{"NowAndThen", {"PCMU", 8000, 1000}, kNowAndThenLate},
                      LateCase{"NowAndThen", {"PCMA", 8000, 310}, kNowAndThenLate},
                      LateCase{"NowAndThen", {"G722", 16000, 440}, kNowAndThenLate},
                      LateCase{"NowAndThen", {"opus", 48000, 440}, kNowAndThenLate},
                      LateCase{"InSteps", {"PCMU", 8000, 440}, kLaterInSteps},
                      LateCase{"InSteps", {"G722", 16000, 440}, kLaterInSteps},
                      LateCase{"InSteps", {"opus", 48000, 440}, kLaterInSteps}),
    [](const auto& info) {
      return std::string(info.param.name) + "_" + info.param.tone.codec + "_" +
             std::to_string(static_cast<int>(info.param.tone.frequency)) + "Hz";
    });

}  // namespace

namespace {

struct SourceChange {
  const char* name;
  const char* codec;
  int plfreq;
  std::int64_t timestampStep;  // added to every timestamp from the change on
  int sequenceStep;            // likewise for sequence numbers
};

void PrintTo(const SourceChange& c, std::ostream* os) { *os << c.name; }

void Add32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  std::uint32_t v = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                    (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
  v += value;
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

class NewSource : public ::testing::TestWithParam<SourceChange> {};

// The far end's stream changes its SSRC (a transfer, a media server taking
// over): the new source's timestamps and sequence numbers have nothing to do
// with the old one's. Playout starts over on the new source at once instead
// of waiting for the old timeline to reach it.
TEST_P(NewSource, playsOnAfterTheShortestPause) {
  const SourceChange& c = GetParam();
  testsupport::TempDir temp;
  std::string farWave = (temp.Path() / "far.wav").string();
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(nullptr, farWave);
  a.SendTo(b);
  b.SendTo(a);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, c.codec, c.plfreq)));
  // 1.5 s in (75 packets of 20 ms), the source changes.
  b.transport->rewrite = [c](std::uint64_t n, std::vector<std::uint8_t>& bytes) {
    if (n < 75 || bytes.size() < 12) return;
    const auto sequence = static_cast<std::uint16_t>((bytes[2] << 8 | bytes[3]) + c.sequenceStep);
    bytes[2] = static_cast<std::uint8_t>(sequence >> 8);
    bytes[3] = static_cast<std::uint8_t>(sequence);
    Add32(bytes, 4, static_cast<std::uint32_t>(c.timestampStep));
    Add32(bytes, 8, 0x5A5A5A5A);
  };
  a.StartAll();
  b.StartAll();
  mediatest::RunLockstep(a, b, 300);
  auto wave = mediatest::ReadWave(farWave);
  const int gap = mediatest::LongestGapMs(wave, 1000, 2900);
  std::printf("%s: longest pause %d ms around the change\n", c.name, gap);
  EXPECT_LE(gap, 20);
  EXPECT_EQ(1.0, mediatest::AnalyseTone(wave, 1000, 2000, 2900).present);
}

struct Stray {
  const char* name;
  const char* codec;
  int plfreq;
  int framesAhead;  // the stray streams this long before the far end starts
};

void PrintTo(const Stray& s, std::ostream* os) { *os << s.name; }

class StraySource : public ::testing::TestWithParam<Stray> {};

// A second sender on the call's port (the peer of an earlier call that
// never stopped, streaming the same payload type under its own SSRC) sends
// as often as the far end: its packets come between the far end's, or
// before them. The far end's tone plays; the stray one is not heard.
TEST_P(StraySource, isNotHeardAndTheFarEndPlaysOn) {
  const Stray& row = GetParam();
  testsupport::TempDir temp;
  std::string farWave = (temp.Path() / "far.wav").string();
  Peer a(std::make_unique<ToneCapture>(1000, 0.3), "");
  Peer b(nullptr, farWave);
  Peer stray(std::make_unique<ToneCapture>(600, 0.3), "");
  a.SendTo(b);
  b.SendTo(a);
  stray.SendTo(b);
  const webrtc::CodecInst codec = mediatest::CodecByName(a, row.codec, row.plfreq);
  ASSERT_EQ(0, a.codec->SetSendCodec(a.channel, codec));
  ASSERT_EQ(0, stray.codec->SetSendCodec(stray.channel, codec));
  b.StartAll();
  stray.StartAll();
  if (row.framesAhead > 0) mediatest::RunLockstep(a, b, stray, row.framesAhead);  // a not sending yet
  a.StartAll();
  mediatest::RunLockstep(a, b, stray, 300);
  auto wave = mediatest::ReadWave(farWave);
  const int from = row.framesAhead * 10 + 500;
  const auto far = mediatest::AnalyseTone(wave, 1000, from, from + 2400);
  const auto strayTone = mediatest::AnalyseTone(wave, 600, from, from + 2400);
  EXPECT_EQ(1.0, far.present) << far.medianSnrDb << " dB";
  EXPECT_EQ(0.0, strayTone.present) << strayTone.medianSnrDb << " dB";
  EXPECT_GT(b.transport->StrayPacketsDropped(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Codecs, StraySource,
                         ::testing::Values(Stray{"PCMU", "PCMU", 8000, 0}, Stray{"opus", "opus", 48000, 0},
                                           Stray{"PCMU_stray_first", "PCMU", 8000, 50},
                                           Stray{"opus_stray_first", "opus", 48000, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Changes, NewSource,
    ::testing::Values(SourceChange{"PCMU_later_timestamps", "PCMU", 8000, 4000000, 20000},
                      SourceChange{"PCMU_earlier_timestamps", "PCMU", 8000, -4000000, -3000},
                      SourceChange{"PCMU_a_little_earlier", "PCMU", 8000, -8000, 5},
                      SourceChange{"opus_later_timestamps", "opus", 48000, 24000000, 20000},
                      SourceChange{"opus_same_timeline", "opus", 48000, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Speech through a channel whose packets come with bursts of 0-40 ms of
// jitter, against the same call with none: the 10 ms blocks of speech heard
// that match what the clean call played at no shift in time, that is the
// speech the buffer altered (filling in while it grows, leaving out while it
// comes down). Both calls send the same packets; PCMU decodes each packet
// the same way in both, so every block away from a fill or a cut matches.
struct SpeechAltered {
  int duringBurstsMs = 0;  // within a burst or 300 ms after it
  int afterBurstsMs = 0;   // the rest: the buffer coming down
  int heldAtEndMs = 0;     // the jitter buffer's delay at the end
  // The same blocks by what the buffer did there: filled in (the speech
  // after them comes later than in the clean call) or left out (it comes
  // earlier); what neither explains (the speech after them at the same
  // place: a fill or a cut's fade undone within the block) is in neither.
  int filledMs = 0;
  int cutMs = 0;
};

std::vector<std::int16_t> HeardThrough(const std::vector<std::int16_t>& voice, const char* codec, int plfreq,
                                       const std::vector<std::pair<int, int>>& burstsMs, int frames, int* heldAtEnd) {
  testsupport::TempDir temp;
  const std::string farWave = (temp.Path() / "far.wav").string();
  {
    Peer a(mediatest::RecordingMicrophone(voice), "");
    Peer b(nullptr, farWave);
    a.SendTo(b);
    b.SendTo(a);
    EXPECT_EQ(0, a.codec->SetSendCodec(a.channel, mediatest::CodecByName(a, codec, plfreq)));
    std::mt19937 random(5);
    auto delays = std::make_shared<std::vector<int>>();
    for (int n = 0; n < frames; ++n) {
      int d = 0;
      for (const auto& burst : burstsMs)
        if (n * 20 >= burst.first && n * 20 < burst.second) d = static_cast<int>(random() % 5);
      delays->push_back(d);
    }
    b.transport->delayFrames = [delays](std::uint64_t n) { return n < delays->size() ? (*delays)[n] : 0; };
    a.StartAll();
    b.StartAll();
    mediatest::RunLockstep(a, b, frames);
    if (heldAtEnd) *heldAtEnd = b.control->JitterDelayMs(b.channel);
  }
  return mediatest::ReadWave(farWave);
}

SpeechAltered MeasureSpeechAltered(const char* codec, int plfreq, const std::vector<std::pair<int, int>>& burstsMs,
                                   int seconds) {
  const auto voice = mediatest::ArtificialVoice(21, seconds + 1, -20);
  const int frames = seconds * 100;
  SpeechAltered r;
  const auto clean = HeardThrough(voice, codec, plfreq, {}, frames, nullptr);
  const auto heard = HeardThrough(voice, codec, plfreq, burstsMs, frames, &r.heldAtEndMs);
  constexpr std::size_t kBlock = 480;
  constexpr std::ptrdiff_t kMaxShift = 48 * 150;
  std::ptrdiff_t shift = 0;  // heard[i] is clean[i - shift]
  int pendingMs = 0;         // altered since the last block that matched
  auto matches = [&](std::size_t from, std::ptrdiff_t s, double energy) {
    double err = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(from + i) - s;
      const double d = heard[from + i] - (j >= 0 && j < static_cast<std::ptrdiff_t>(clean.size()) ? clean[j] : 0);
      err += d * d;
      if (err * 1000 > energy) return false;
    }
    return true;
  };
  for (std::size_t from = 48 * 1000; from + kBlock <= heard.size(); from += kBlock) {
    double energy = 0;
    for (std::size_t i = 0; i < kBlock; ++i) energy += static_cast<double>(heard[from + i]) * heard[from + i];
    if (energy < kBlock * 330.0 * 330.0) continue;  // under -40 dBFS: not speech
    if (matches(from, shift, energy)) {
      pendingMs = 0;
      continue;
    }
    bool found = false;
    for (std::ptrdiff_t s = 0; s <= kMaxShift && !found; ++s)
      if (matches(from, s, energy)) {
        (s > shift ? r.filledMs : r.cutMs) += pendingMs;
        pendingMs = 0;
        shift = s;
        found = true;
      }
    if (found) continue;
    pendingMs += 10;
    const int ms = static_cast<int>(from / 48);
    bool during = false;
    for (const auto& burst : burstsMs) during = during || (ms >= burst.first && ms < burst.second + 300);
    (during ? r.duringBurstsMs : r.afterBurstsMs) += 10;
  }
  return r;
}

// Speech with pauses loses nothing of itself as the buffer comes down: what
// goes is left out of a pause or a syllable's edge. Bursts that come back
// are met once: the buffer stays up for the next, instead of coming down and
// filling in again at each.
TEST(JitterSpeech, comesDownInItsPausesAndMeetsBurstsThatComeBackOnce) {
  const auto once = MeasureSpeechAltered("PCMU", 8000, {{2000, 4000}}, 12);
  const auto again =
      MeasureSpeechAltered("PCMU", 8000, {{2000, 4000}, {8000, 10000}, {14000, 16000}, {20000, 22000}}, 26);
  std::printf("speech altered, one 2 s burst of 0-40 ms jitter: %d ms while it lasted, %d ms after it, held %d ms at "
              "12 s; four bursts 4 s apart: %d ms while they lasted, %d ms after, held %d ms at 26 s\n",
              once.duringBurstsMs, once.afterBurstsMs, once.heldAtEndMs, again.duringBurstsMs, again.afterBurstsMs,
              again.heldAtEndMs);
  std::printf("of which filled in / left out: one burst %d / %d ms, four bursts %d / %d ms\n", once.filledMs,
              once.cutMs, again.filledMs, again.cutMs);
  EXPECT_EQ(0, once.afterBurstsMs);
  EXPECT_LE(once.heldAtEndMs, 22);
  EXPECT_EQ(0, again.afterBurstsMs);
  // What comes down goes out of pauses: a cut takes no speech with one
  // burst, and hardly any at the bursts' edges when they come back.
  EXPECT_EQ(0, once.cutMs);
  EXPECT_LE(again.cutMs, 20);
  // The first burst, and the second that shows they come back.
  EXPECT_LE(again.duringBurstsMs, 2 * once.duringBurstsMs + 40);
}

}  // namespace
