/*
 * Runs voice engines against each other over loopback UDP on virtual clocks and measures the tone
 * in what they played. A Peer owns one engine with its channel and transport; RunLockstep() drives
 * the peers a frame at a time. RTP passes through the transport's hooks, which can rewrite, drop,
 * delay or swap packets before the channel gets them. Delayed packets wait in a queue that moves
 * only when Tick() is called, so a delay is counted in frames and not in real time. The wave
 * functions then work on 48 kHz samples.
 */
#include "media_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "sonvex/engine_control.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_dtmf.h"
#include "sonvex/voe_encryption.h"
#include "sonvex/voe_file.h"
#include "sonvex/voe_network.h"
#include "sonvex/voe_rtp_rtcp.h"
#include "sonvex/voe_volume_control.h"
#include "sonvex/wave_file.h"
#include "sonvex/wave_file_device.h"
#include "support/free_port.h"

namespace mediatest {

// The phase carries over from call to call, so consecutive frames join without a click. Amplitude
// is a share of full scale: 0.3 peaks at about 9830, and 0 gives pure silence.
bool ToneCapture::Read(std::int16_t* frame) {
  for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) {
    frame[i] = static_cast<std::int16_t>(std::lround(amplitude_ * 32767.0 * std::sin(phase_)));
    phase_ += 2 * M_PI * frequency_ / sonvex::kEngineRateHz;
    if (phase_ > 2 * M_PI) phase_ -= 2 * M_PI;
  }
  return true;
}

void TestTransport::IncomingRTPPacket(const std::int8_t* data, std::size_t len, const char* ip, std::uint16_t port) {
  std::vector<std::uint8_t> deliverAfter;
  std::vector<std::uint8_t> rewritten;
  {
    // The hooks run under this lock, so a hook that calls Arrived() would deadlock. The lock is
    // released before the packet goes on to the channel.
    std::lock_guard<std::mutex> lock(mutex_);
    // Rewriting comes first, so the record of arrivals and the later steps see the changed bytes.
    // The hooks all get the same number for one packet.
    if (rewrite) {
      rewritten.assign(data, data + len);
      rewrite(count_, rewritten);
      data = reinterpret_cast<const std::int8_t*>(rewritten.data());
      len = rewritten.size();
    }
    arrived_.emplace_back(data, data + len);
    std::uint64_t n = count_++;
    // A dropped packet has already been counted and recorded, so Arrived() still shows it.
    if (drop && drop(n)) return;
    int delay = delayFrames ? delayFrames(n) : 0;
    if (delay > 0) {
      delayed_.push_back(
          {frame_ + static_cast<std::uint64_t>(delay), false, std::vector<std::uint8_t>(data, data + len), ip, port});
      return;
    }
    // Swapping keeps one packet back until the next one that is neither dropped nor delayed has
    // gone ahead of it. If swap(5) is true, 6 is delivered and then 5. While a packet is held,
    // swap is not asked; with no later packet the held one stays undelivered.
    if (held_.empty() && swap && swap(n)) {
      held_.assign(data, data + len);
      return;
    }
    deliverAfter.swap(held_);
  }
  VoiceChannelTransport::IncomingRTPPacket(data, len, ip, port);
  if (!deliverAfter.empty())
    VoiceChannelTransport::IncomingRTPPacket(reinterpret_cast<const std::int8_t*>(deliverAfter.data()),
                                             deliverAfter.size(), ip, port);
}

// RTCP passes by the RTP hooks and is neither counted nor recorded. It has one fixed delay and
// shares the queue with RTP, where the flag tells Tick() which way to deliver it.
void TestTransport::IncomingRTCPPacket(const std::int8_t* data, std::size_t len, const char* ip, std::uint16_t port) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (rtcpDelayFrames > 0) {
      delayed_.push_back({frame_ + static_cast<std::uint64_t>(rtcpDelayFrames), true,
                          std::vector<std::uint8_t>(data, data + len), ip, port});
      return;
    }
  }
  VoiceChannelTransport::IncomingRTCPPacket(data, len, ip, port);
}

// A packet delayed by 3 that arrives at frame 10 is due at 13 and goes out in the third Tick()
// from then. It goes straight to the base class, so the hooks don't see it twice.
void TestTransport::Tick() {
  std::vector<Held> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++frame_;
    // Delays differ from packet to packet, so a later arrival can be due earlier. Sorting puts the
    // due ones in front for the split below, and a stable sort keeps arrival order among those due
    // in the same frame.
    std::stable_sort(delayed_.begin(), delayed_.end(), [](const Held& x, const Held& y) { return x.due < y.due; });
    auto split = std::find_if(delayed_.begin(), delayed_.end(), [&](const Held& h) { return h.due > frame_; });
    due.assign(std::make_move_iterator(delayed_.begin()), std::make_move_iterator(split));
    delayed_.erase(delayed_.begin(), split);
  }
  for (Held& h : due) {
    auto* p = reinterpret_cast<const std::int8_t*>(h.bytes.data());
    if (h.rtcp)
      VoiceChannelTransport::IncomingRTCPPacket(p, h.bytes.size(), h.ip.c_str(), h.port);
    else
      VoiceChannelTransport::IncomingRTPPacket(p, h.bytes.size(), h.ip.c_str(), h.port);
  }
}

std::vector<std::vector<std::uint8_t>> TestTransport::Arrived() {
  std::lock_guard<std::mutex> lock(mutex_);
  return arrived_;
}

// A null microphone or an empty path leaves the engine's own device setting alone. The transport
// comes after the channel because it is built with the channel's number.
Peer::Peer(std::unique_ptr<sonvex::ICaptureDevice> microphone, const std::string& wavOut) {
  engine = sonvex::Sonvex::CreateVoiceEngine();
  base = sonvex::Sonvex::GetVoEBase(engine);
  codec = sonvex::Sonvex::GetVoECodec(engine);
  dtmf = sonvex::Sonvex::GetVoEDtmf(engine);
  rtp = sonvex::Sonvex::GetVoERTP_RTCP(engine);
  encryption = sonvex::Sonvex::GetVoEEncryption(engine);
  network = sonvex::Sonvex::GetVoENetwork(engine);
  file = sonvex::Sonvex::GetVoEFile(engine);
  volume = sonvex::Sonvex::GetVoEVolumeControl(engine);
  control = sonvex::Sonvex::GetEngineControl(engine);
  control->UseVirtualClock();
  if (microphone) control->SetCaptureDevice(std::move(microphone));
  if (!wavOut.empty()) control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(wavOut));
  EXPECT_EQ(0, base->Init());
  channel = base->CreateChannel();
  EXPECT_GE(channel, 0);
  transport = std::make_unique<TestTransport>(network.get(), channel, false);
  Bind();
}

// The transport goes first, since it was built on the network interface and the channel that are
// taken down after it.
Peer::~Peer() {
  transport.reset();
  base->DeleteChannel(channel);
  sonvex::Sonvex::DeleteVoiceEngine(engine);
}

// A port found free can be taken before it is bound, hence the repeated attempts. Calling this
// again moves the peer to another port, and whoever sends to it must then call SendTo() again,
// which reads the port only at that moment.
std::uint16_t Peer::Bind() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::uint16_t p = testsupport::FreeUdpPorts(2);
    if (transport->SetLocalReceiver(p, "127.0.0.1") == 0) {
      port = p;
      return p;
    }
  }
  ADD_FAILURE() << "no free UDP port pair";
  return 0;
}

void Peer::SendTo(const Peer& other) { EXPECT_EQ(0, transport->SetSendDestination("127.0.0.1", other.port)); }

void Peer::StartAll() {
  EXPECT_EQ(0, base->StartReceive(channel));
  EXPECT_EQ(0, base->StartPlayout(channel));
  EXPECT_EQ(0, base->StartSend(channel));
}

namespace {

// Both counts are running totals, so this holds only where the receiver's datagrams come from this
// one sender.
bool Settled(Peer& from, Peer& to) { return to.transport->DatagramsHandled() >= from.transport->DatagramsSent(); }

}  // namespace

namespace {

// The deadline is in real time, although the engines run on virtual clocks.
void WaitSettled(Peer& from, Peer& to) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Settled(from, to)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "datagrams not delivered on loopback";
      return;
    }
    std::this_thread::yield();
  }
}

}  // namespace

void RunLockstep(Peer& a, Peer& b, int frames) {
  // Each side's datagrams are in before the other runs its frame, so arrival
  // times (and with them jitter figures) do not depend on thread timing.
  for (int i = 0; i < frames; ++i) {
    a.control->RunFrames(1);
    WaitSettled(a, b);
    b.control->RunFrames(1);
    WaitSettled(b, a);
    a.transport->Tick();
    b.transport->Tick();
  }
}

// Here b hears two senders, so its total is compared with the sum of both. A timeout ends the
// whole run, not just the frame.
void RunLockstep(Peer& a, Peer& b, Peer& stray, int frames) {
  for (int i = 0; i < frames; ++i) {
    a.control->RunFrames(1);
    stray.control->RunFrames(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (b.transport->DatagramsHandled() < a.transport->DatagramsSent() + stray.transport->DatagramsSent()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "datagrams not delivered on loopback";
        return;
      }
      std::this_thread::yield();
    }
    b.control->RunFrames(1);
    WaitSettled(b, a);
    a.transport->Tick();
    b.transport->Tick();
    stray.transport->Tick();
  }
}

// The rate must match as well as the name. When nothing matches, the test is marked failed and the
// last codec looked at is returned.
webrtc::CodecInst CodecByName(Peer& peer, const char* name, int plfreq) {
  webrtc::CodecInst c{};
  for (int i = 0; i < peer.codec->NumOfCodecs(); ++i) {
    peer.codec->GetCodec(i, c);
    if (strcasecmp(c.plname, name) == 0 && c.plfreq == plfreq) return c;
  }
  ADD_FAILURE() << "no codec " << name;
  return c;
}

std::vector<std::int16_t> ReadWave(const std::string& path) {
  sonvex::WaveData data;
  EXPECT_TRUE(sonvex::ReadWaveFile(path, data)) << path;
  return data.samples;
}

// A Goertzel filter measures the power at one frequency; whatever else is in the block counts as
// noise. The block should hold whole periods, as 4800 samples at 48 kHz do for 1000 Hz (100 of
// them), or the tone leaks into the rest. n must not be zero.
double ToneSnrDb(const std::int16_t* x, std::size_t n, double frequency, int rate) {
  double w = 2 * M_PI * frequency / rate;
  double coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0, total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double s = x[i] + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
    total += static_cast<double>(x[i]) * x[i];
  }
  double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  // Scaled so that a sine of amplitude A gives A²/2, its mean square, which can be subtracted from
  // the block's mean power.
  double tone = 2 * power / (static_cast<double>(n) * n);
  double all = total / static_cast<double>(n);
  // The floors avoid a division by zero and the logarithm of zero; digital silence comes out as 0
  // dB.
  double rest = std::max(all - tone, 1e-9);
  return 10 * std::log10(std::max(tone, 1e-9) / rest);
}

double RmsOf(const std::int16_t* x, std::size_t n) {
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<double>(x[i]) * x[i];
  return n ? std::sqrt(s / static_cast<double>(n)) : 0;
}

// Judges whole blocks of 100 ms: 1000 to 2900 makes 19. A wave that ends early gives fewer blocks,
// and the share present is taken of those alone.
ToneReport AnalyseTone(const std::vector<std::int16_t>& wave, double frequency, int fromMs, int toMs) {
  std::vector<double> snrs;
  int present = 0, blocks = 0;
  for (int ms = fromMs; ms + 100 <= toMs; ms += 100) {
    std::size_t at = static_cast<std::size_t>(ms) * 48;
    if (at + 4800 > wave.size()) break;
    double snr = ToneSnrDb(wave.data() + at, 4800, frequency);
    snrs.push_back(snr);
    ++blocks;
    // Over half the power in the tone, and the block not near silence.
    if (snr > 0 && RmsOf(wave.data() + at, 4800) > 32768 * 0.0178) ++present;
  }
  ToneReport r;
  if (!blocks) return r;
  r.present = static_cast<double>(present) / blocks;
  std::sort(snrs.begin(), snrs.end());
  r.medianSnrDb = snrs[snrs.size() / 2];
  r.minSnrDb = snrs.front();
  return r;
}

namespace {

// Whether each 5 ms window of [fromMs, toMs) is under 20 % of the median
// window RMS.
std::vector<bool> LowWindows(const std::vector<std::int16_t>& wave, int fromMs, int toMs) {
  std::vector<double> rms;
  for (int ms = fromMs; ms + 5 <= toMs; ms += 5) {
    std::size_t at = static_cast<std::size_t>(ms) * 48;
    if (at + 240 > wave.size()) break;
    rms.push_back(RmsOf(wave.data() + at, 240));
  }
  if (rms.empty()) return {};
  std::vector<double> sorted = rms;
  std::sort(sorted.begin(), sorted.end());
  // Measured against the median, the limit follows the level of the sound. The sound must fill
  // more than half of the range: with a median of 0 no window counts as low.
  double limit = 0.2 * sorted[sorted.size() / 2];
  std::vector<bool> low;
  for (double r : rms) low.push_back(r < limit);
  return low;
}

}  // namespace

// Adjoining low windows make one gap, so low flags of 0 1 1 0 1 count as 2.
int CountGaps(const std::vector<std::int16_t>& wave, int fromMs, int toMs) {
  int gaps = 0;
  bool inGap = false;
  for (bool low : LowWindows(wave, fromMs, toMs)) {
    if (low && !inGap) ++gaps;
    inGap = low;
  }
  return gaps;
}

// Resolves to 5 ms steps; the same flags 0 1 1 0 1 give 10.
int LongestGapMs(const std::vector<std::int16_t>& wave, int fromMs, int toMs) {
  int longest = 0, run = 0;
  for (bool low : LowWindows(wave, fromMs, toMs)) {
    run = low ? run + 5 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace mediatest
