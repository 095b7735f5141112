// Delay and cost of the media library on loopback with the null devices.
//
//   build/src/sonvex/benchmark/sonvex_benchmarks
//
// MouthToEar/virtual: two engines on virtual clocks, run frame by frame:
//   the delay the library itself adds (packet, jitter buffer, frames).
// MouthToEar/realtime: the same with the engines' audio threads.
// Channels/N: one engine, N Opus channels each sending to its own port and
//   playing what it receives; CPU in % of one core, RSS, threads.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "burst_devices.h"
#include "sonvex/audio_device.h"
#include "sonvex/engine_control.h"
#include "sonvex/sonvex.h"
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
      std::uint16_t port = testsupport::FreeTcpPorts(2);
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

void Channels(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Engine e(false);
    e.base->Init();
    double threadsBefore = StatusField("Threads");
    std::vector<int> channels(static_cast<std::size_t>(n));
    std::vector<double> firstPacketMs;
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
      while (e.transports[static_cast<std::size_t>(i)]->DatagramsHandled() == 0 &&
             Clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      firstPacketMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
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
  }
}
BENCHMARK(Channels)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
