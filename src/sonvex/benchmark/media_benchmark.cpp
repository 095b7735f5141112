// Delay and cost of the media library on loopback with the null devices.
//
//   build/src/sonvex/benchmark/sonvex_benchmarks
//
// MouthToEar/virtual: two engines on virtual clocks, run frame by frame:
//   the delay the library itself adds (packet, jitter buffer, frames).
// MouthToEar/realtime: the same with the engines' audio threads.
// Channels/N/processing/microphone: one engine, N Opus channels each sending
//   to its own port and playing what it receives, with the echo canceller,
//   noise suppression and gain control on or off, and a silent microphone
//   (0), a 1 kHz tone (1) or an artificial voice (2); CPU in % of one core
//   over 3 s of the audio thread's real clock, RSS, threads. The same load
//   as baresip 1.0 measured with 16 calls: 33-55 % of one core (the
//   baresip_cpu_percent counter; its figure, not measured here).
// FrameCost/N/processing/microphone: the same calls on a virtual clock, the
//   audio thread's own CPU time per second of audio (% of one core), from
//   its thread clock: the figure that does not move with the machine's load;
//   and the packets encoded per second (the calls share one encoding of the
//   microphone: 50 for any number of Opus calls in 20 ms packets).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "burst_devices.h"
#include "echo_room.h"
#include "sonvex/audio_device.h"
#include "sonvex/engine_control.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voe_rtp_rtcp.h"
#include "sonvex/voice_channel_transport.h"
#include "support/free_port.h"

namespace {

using benchmarkdevices::BurstMicrophone;
using benchmarkdevices::Clock;
using benchmarkdevices::OnsetSpeaker;

struct Engine {
  explicit Engine(bool virtualClock) {
    engine = sonvex::Sonvex::CreateVoiceEngine();
    base = sonvex::Sonvex::GetVoEBase(engine);
    codec = sonvex::Sonvex::GetVoECodec(engine);
    control = sonvex::Sonvex::GetEngineControl(engine);
    network = sonvex::Sonvex::GetVoENetwork(engine);
    rtp = sonvex::Sonvex::GetVoERTP_RTCP(engine);
    if (virtualClock) control->UseVirtualClock();
  }
  ~Engine() {
    transports.clear();
    sonvex::Sonvex::DeleteVoiceEngine(engine);
  }
  // A channel with its transport bound on loopback; returns its RTP port.
  std::uint16_t AddChannel(int& channel) {
    channel = base->CreateChannel();
    transports.push_back(std::make_unique<sonvex::VoiceChannelTransport>(network.get(), channel, false));
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::uint16_t port = testsupport::FreeUdpPorts(2);
      if (transports.back()->SetLocalReceiver(port, "127.0.0.1") == 0) return port;
    }
    return 0;
  }
  webrtc::CodecInst Codec(const char* name) {
    webrtc::CodecInst c{};
    for (int i = 0; i < codec->NumOfCodecs(); ++i) {
      codec->GetCodec(i, c);
      if (strcasecmp(c.plname, name) == 0) break;
    }
    return c;
  }
  webrtc::VoiceEngine* engine;
  std::shared_ptr<webrtc::VoEBase> base;
  std::shared_ptr<webrtc::VoECodec> codec;
  std::shared_ptr<sonvex::EngineControl> control;
  std::shared_ptr<webrtc::VoENetwork> network;
  std::shared_ptr<webrtc::VoERTP_RTCP> rtp;
  std::vector<std::unique_ptr<sonvex::VoiceChannelTransport>> transports;
};

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void MouthToEar(benchmark::State& state) {
  bool virtualClock = state.range(0) == 0;
  const char* codecName = state.range(1) == 0 ? "PCMU" : "opus";
  std::vector<double> delays;
  for (auto _ : state) {
    Engine a(virtualClock), b(virtualClock);
    auto* mic = new BurstMicrophone;
    auto* ear = new OnsetSpeaker;
    a.control->SetCaptureDevice(std::unique_ptr<sonvex::ICaptureDevice>(mic));
    b.control->SetPlayoutDevice(std::unique_ptr<sonvex::IPlayoutDevice>(ear));
    a.base->Init();
    b.base->Init();
    int ca, cb;
    std::uint16_t pa = a.AddChannel(ca), pb = b.AddChannel(cb);
    a.transports[0]->SetSendDestination("127.0.0.1", pb);
    b.transports[0]->SetSendDestination("127.0.0.1", pa);
    a.codec->SetSendCodec(ca, a.Codec(codecName));
    for (Engine* e : {&a, &b}) {
      int ch = e == &a ? ca : cb;
      e->base->StartReceive(ch);
      e->base->StartPlayout(ch);
      e->base->StartSend(ch);
    }
    if (virtualClock) {
      for (int i = 0; i < 600; ++i) {
        a.control->RunFrames(1);
        b.control->RunFrames(1);
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (b.transports[0]->DatagramsHandled() < a.transports[0]->DatagramsSent() && Clock::now() < deadline)
          std::this_thread::yield();
      }
      // Burst k starts at engine time k s.
      std::lock_guard<std::mutex> lock(ear->mutex);
      for (std::size_t k = 1; k < ear->frameOnsets.size(); ++k)
        delays.push_back(ear->frameOnsets[k] - std::round(ear->frameOnsets[k] / 1000.0 - 0.3) * 1000.0);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(6300));
      std::lock_guard<std::mutex> l1(mic->mutex), l2(ear->mutex);
      for (std::size_t k = 1; k < ear->onsets.size() && k < mic->starts.size(); ++k) {
        // The onset of burst k is the first one after its start.
        for (auto& onset : ear->onsets)
          if (onset > mic->starts[k]) {
            delays.push_back(std::chrono::duration<double, std::milli>(onset - mic->starts[k]).count());
            break;
          }
      }
    }
  }
  state.counters["mouth_to_ear_ms"] = Median(delays);
  state.counters["bursts"] = static_cast<double>(delays.size());
}
BENCHMARK(MouthToEar)
    ->ArgNames({"realtime", "opus"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double StatusField(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    double value;
    if (key == std::string(name) + ":" && in >> value) return value;
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

// The microphones of the cost benchmarks: silence, a tone, a talker.
class LoopMicrophone : public sonvex::ICaptureDevice {
 public:
  explicit LoopMicrophone(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {}
  bool Read(std::int16_t* frame) override {
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) {
      frame[i] = samples_[at_];
      at_ = (at_ + 1) % samples_.size();
    }
    return true;
  }

 private:
  std::vector<std::int16_t> samples_;
  std::size_t at_ = 0;
};

std::unique_ptr<sonvex::ICaptureDevice> Microphone(std::int64_t kind) {
  std::vector<std::int16_t> samples(sonvex::kFrameSamples, 0);
  if (kind == 1) {
    samples.resize(sonvex::kEngineRateHz);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(10000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / sonvex::kEngineRateHz));
  } else if (kind == 2) {
    samples = mediatest::ArtificialVoice(5, 20, -20);
  }
  return std::make_unique<LoopMicrophone>(std::move(samples));
}

// N Opus channels, each sending to its own port and playing what comes back.
void StartCalls(Engine& e, int n, bool processing, std::int64_t microphone, std::vector<double>* firstPacketMs) {
  e.control->SetCaptureDevice(Microphone(microphone));
  e.base->Init();
  auto ap = sonvex::Sonvex::GetVoEAudioProcessing(e.engine);
  // As the program sets them up for every call.
  ap->SetEcStatus(processing, webrtc::kEcAec);
  ap->SetNsStatus(processing);
  ap->SetAgcStatus(processing);
  std::vector<int> channels(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::uint16_t port = e.AddChannel(channels[static_cast<std::size_t>(i)]);
    e.transports.back()->SetSendDestination("127.0.0.1", port);
    e.codec->SetSendCodec(channels[static_cast<std::size_t>(i)], e.Codec("opus"));
  }
  for (int i = 0; i < n; ++i) {
    int ch = channels[static_cast<std::size_t>(i)];
    auto start = Clock::now();
    e.base->StartReceive(ch);
    e.base->StartPlayout(ch);
    e.base->StartSend(ch);
    if (!firstPacketMs) continue;
    while (e.transports[static_cast<std::size_t>(i)]->DatagramsHandled() == 0 &&
           Clock::now() - start < std::chrono::seconds(2))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    firstPacketMs->push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
}

void Channels(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Engine e(false);
    double threadsBefore = StatusField("Threads");
    std::vector<double> firstPacketMs;
    StartCalls(e, n, state.range(1) != 0, state.range(2), &firstPacketMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double cpu0 = CpuSeconds();
    auto wall0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double cpu = CpuSeconds() - cpu0;
    double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    state.counters["cpu_percent"] = 100 * cpu / wall;
    state.counters["rss_mb"] = StatusField("VmRSS") / 1024;
    state.counters["threads"] = StatusField("Threads");
    state.counters["threads_before"] = threadsBefore;
    state.counters["start_to_first_packet_ms"] = Median(firstPacketMs);
    if (n == 16 && state.range(1) != 0) {
      state.counters["baresip_cpu_percent_low"] = 33;
      state.counters["baresip_cpu_percent_high"] = 55;
    }
  }
}
BENCHMARK(Channels)
    ->ArgNames({"calls", "processing", "microphone"})
    ->Args({1, 1, 2})
    ->Args({4, 1, 2})
    ->Args({16, 0, 0})
    ->Args({16, 1, 0})
    ->Args({16, 1, 1})
    ->Args({16, 1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void FrameCost(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  const int frames = 1000;
  for (auto _ : state) {
    Engine e(true);
    StartCalls(e, n, state.range(1) != 0, state.range(2), nullptr);
    auto settle = [&] {
      auto deadline = Clock::now() + std::chrono::seconds(2);
      for (auto& t : e.transports)
        while (t->DatagramsHandled() < t->DatagramsSent() && Clock::now() < deadline) std::this_thread::yield();
    };
    // Past the start: the jitter buffers and the echo canceller have settled.
    for (int i = 0; i < 100; ++i) {
      e.control->RunFrames(1);
      settle();
    }
    double cpu = 0;
    const std::uint64_t encoded = e.control->PacketsEncoded();
    for (int i = 0; i < frames; ++i) {
      double before = ThreadCpuSeconds();
      e.control->RunFrames(1);
      cpu += ThreadCpuSeconds() - before;
      settle();
    }
    state.counters["audio_thread_cpu_percent"] = 100 * cpu / (frames * 0.01);
    state.counters["frame_us"] = 1e6 * cpu / frames;
    state.counters["packets_encoded_per_s"] =
        static_cast<double>(e.control->PacketsEncoded() - encoded) / (frames * 0.01);
  }
}
BENCHMARK(FrameCost)
    ->ArgNames({"calls", "processing", "microphone"})
    ->Args({16, 0, 0})
    ->Args({16, 0, 2})
    ->Args({16, 1, 1})
    ->Args({16, 1, 2})
    ->Args({1, 1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
