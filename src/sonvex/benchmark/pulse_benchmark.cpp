// Mouth-to-ear delay through a real PulseAudio server.
//
//   build/src/sonvex/benchmark/sonvex_benchmarks --benchmark_filter='SoundServer|ServerLoopback'
//
// The test's own daemon has two null sinks, "mouth" and "ear". A 1 kHz burst
// of 200 ms every second is played into "mouth"; engine A captures
// "mouth.monitor" through the library's PulseAudio capture and sends PCMU in
// 20 ms packets over loopback to engine B, which plays into "ear" through the
// library's PulseAudio playout. Two recording streams of the benchmark's own,
// made alike, hear "mouth.monitor" and "ear.monitor"; the time between a
// burst's onset in the one and in the other is the delay from the sound
// entering the capture device to its leaving the playout device: capture
// queue, packet, network, jitter buffer, frames and playout buffer.
//
// ThroughTheSoundServer/busy/processing/codec: threads of busy loops running
// meanwhile (0: as the machine is; one per core: a machine under load), the
// microphone's echo cancellation, noise suppression and gain control on (1,
// as the program runs them) or off (0), and the codec (0 PCMU, 1 G.722,
// 2 Opus, all in 20 ms packets), for a call of 25 s.
// Counters: the median delay, the largest, and the median of the last five
// bursts (growth that stays shows there); and the median of its three parts:
// capture_ms from the mouth to the frame that engine A reads, library_ms from
// there to the frame engine B writes, playout_ms from there to the ear; and
// jitter_ms, the least B's jitter buffer held over 30 ms at the call's end
// (its floor, the minimum delay of 10 ms, unless late packets still hold
// it up), with the same every half second printed.
// DeviceRequests: below, with its row.
// ServerLoopback: the peer's figure, the server's own module-loopback from
// "mouth.monitor" to "ear" at 30 ms, measured the same way: what capture
// and playout through the server cost without codec, network or jitter
// buffer.
#include <benchmark/benchmark.h>
#include <pulse/pulseaudio.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_engine.h"
#include "pulse_daemon.h"
#include "sonvex/audio_device.h"
#include "sonvex/engine_control.h"
#include "sonvex/pulse_device_layer.h"
#include "sonvex/sonvex.h"
#include "sonvex/voe_audio_processing.h"
#include "sonvex/voe_base.h"
#include "sonvex/voe_codec.h"
#include "sonvex/voice_channel_transport.h"
#include "support/free_port.h"

namespace pulsebench {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;

// The benchmark's own streams on the test daemon: the burst player and the
// two listeners.
class Streams {
 public:
  explicit Streams(const std::string& server) {
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "benchmark");
    pa_context_connect(context_, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr);
    pa_threaded_mainloop_start(loop_);
    for (auto deadline = Clock::now() + std::chrono::seconds(3); Clock::now() < deadline;) {
      pa_threaded_mainloop_lock(loop_);
      const pa_context_state_t state = pa_context_get_state(context_);
      pa_threaded_mainloop_unlock(loop_);
      if (state == PA_CONTEXT_READY) {
        ready_ = true;
        break;
      }
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~Streams() {
    pa_threaded_mainloop_stop(loop_);
    for (pa_stream* s : streams_) {
      pa_stream_disconnect(s);
      pa_stream_unref(s);
    }
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
  }
  bool Ready() const { return ready_; }

  // Plays the bursts into `sink`, asked for by the server.
  void PlayBursts(const char* sink) {
    pa_threaded_mainloop_lock(loop_);
    pa_stream* s = NewStream("bursts");
    pa_stream_set_write_callback(
        s,
        [](pa_stream* stream, std::size_t bytes, void* self) {
          auto& streams = *static_cast<Streams*>(self);
          std::vector<std::int16_t> samples(bytes / 2);
          for (auto& sample : samples) {
            const std::int64_t n = streams.played_++;
            const bool burst = n % kRate < kRate / 5;
            sample = burst ? static_cast<std::int16_t>(10000 * std::sin(2 * M_PI * 1000.0 * n / kRate)) : 0;
          }
          pa_stream_write(stream, samples.data(), samples.size() * 2, nullptr, 0, PA_SEEK_RELATIVE);
        },
        this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(kRate / 50 * 2);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(kRate / 200 * 2);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    pa_stream_connect_playback(s, sink, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    pa_threaded_mainloop_unlock(loop_);
  }

  // Notes when each burst begins in what `source` records; listener 0 or 1.
  void Listen(const char* source, int listener) {
    pa_threaded_mainloop_lock(loop_);
    pa_stream* s = NewStream("listener");
    pa_stream_set_read_callback(s, listener == 0 ? &Streams::OnRead<0> : &Streams::OnRead<1>, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(kRate / 500 * 2);  // 2 ms
    pa_stream_connect_record(s, source, &attr, PA_STREAM_ADJUST_LATENCY);
    pa_threaded_mainloop_unlock(loop_);
  }

  std::vector<Clock::time_point> Onsets(int listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    return listeners_[listener].onsets;
  }

 private:
  struct Listener {
    std::vector<Clock::time_point> onsets;
    int quiet = kRate;
  };

  pa_stream* NewStream(const char* name) {
    pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    pa_stream* s = pa_stream_new(context_, name, &spec, nullptr);
    streams_.push_back(s);
    return s;
  }

  template <int kListener>
  static void OnRead(pa_stream* stream, std::size_t, void* self) {
    auto& streams = *static_cast<Streams*>(self);
    const auto now = Clock::now();
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
      const std::size_t n = bytes / 2;
      std::lock_guard<std::mutex> lock(streams.mutex_);
      Listener& l = streams.listeners_[kListener];
      for (std::size_t i = 0; i < n; ++i) {
        const std::int16_t sample = data ? static_cast<const std::int16_t*>(data)[i] : 0;
        if (std::abs(sample) > 1000) {
          // A burst after at least 100 ms of quiet; the sample's time by
          // its place in what has just come.
          if (l.quiet > kRate / 10)
            l.onsets.push_back(now - std::chrono::microseconds(static_cast<long>(n - i) * 1000000 / kRate));
          l.quiet = 0;
        } else {
          ++l.quiet;
        }
      }
      pa_stream_drop(stream);
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;
  std::vector<pa_stream*> streams_;
  std::int64_t played_ = 0;
  std::mutex mutex_;
  Listener listeners_[2];
};

// When frames with a burst's onset pass, on the wall clock.
class OnsetLog {
 public:
  void Feed(const std::int16_t* frame) {
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) {
      if (std::abs(frame[i]) > 1000) {
        if (quiet_ > kRate / 10) onsets_.push_back(now);
        quiet_ = 0;
      } else {
        ++quiet_;
      }
    }
  }
  std::vector<Clock::time_point> Onsets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return onsets_;
  }

 private:
  std::mutex mutex_;
  std::vector<Clock::time_point> onsets_;
  int quiet_ = kRate;
};

// The library's devices, with the onsets of what passes through them noted.
class NotedCapture : public sonvex::ICaptureDevice {
 public:
  NotedCapture(std::unique_ptr<sonvex::ICaptureDevice> device, OnsetLog& log) : device_(std::move(device)), log_(log) {}
  bool Read(std::int16_t* frame) override {
    const bool got = device_->Read(frame);
    if (got) log_.Feed(frame);
    return got;
  }
  int LatencyMs() const override { return device_->LatencyMs(); }
  std::int64_t Position() const override { return device_->Position(); }

 private:
  std::unique_ptr<sonvex::ICaptureDevice> device_;
  OnsetLog& log_;
};

class NotedPlayout : public sonvex::IPlayoutDevice {
 public:
  NotedPlayout(std::unique_ptr<sonvex::IPlayoutDevice> device, OnsetLog& log) : device_(std::move(device)), log_(log) {}
  void Write(const std::int16_t* frame) override {
    log_.Feed(frame);
    device_->Write(frame);
  }
  int LatencyMs() const override { return device_->LatencyMs(); }
  bool KeptLastFrame() const override { return device_->KeptLastFrame(); }

 private:
  std::unique_ptr<sonvex::IPlayoutDevice> device_;
  OnsetLog& log_;
};

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each onset at `to` belongs to the last one at `from` before it.
std::vector<double> Between(const std::vector<Clock::time_point>& from, const std::vector<Clock::time_point>& to) {
  std::vector<double> delays;
  for (const auto& heard : to) {
    const Clock::time_point* said = nullptr;
    for (const auto& m : from)
      if (m <= heard) said = &m;
    if (said) delays.push_back(std::chrono::duration<double, std::milli>(heard - *said).count());
  }
  // The first burst meets streams and a jitter buffer still settling.
  if (delays.size() > 1) delays.erase(delays.begin());
  return delays;
}

void Report(benchmark::State& state, const std::vector<double>& delays) {
  state.counters["mouth_to_ear_ms"] = Median(delays);
  state.counters["max_ms"] = delays.empty() ? -1 : *std::max_element(delays.begin(), delays.end());
  const std::size_t last = std::min<std::size_t>(5, delays.size());
  state.counters["last_ms"] = Median(std::vector<double>(delays.end() - static_cast<std::ptrdiff_t>(last), delays.end()));
  state.counters["bursts"] = static_cast<double>(delays.size());
}

const std::vector<std::string> kSinks = {"module-null-sink sink_name=mouth", "module-null-sink sink_name=ear"};

void ThroughTheSoundServer(benchmark::State& state) {
  const int busy = static_cast<int>(state.range(0));
  const bool processing = state.range(1) != 0;
  static const std::pair<const char*, int> kCodecs[] = {{"PCMU", 8000}, {"G722", 16000}, {"opus", 48000}};
  const auto codec = kCodecs[std::clamp<std::int64_t>(state.range(2), 0, 2)];
  testsupport::PulseDaemon daemon(kSinks);
  if (!daemon.Started()) {
    state.SkipWithError(("no PulseAudio daemon: " + daemon.WhyNot()).c_str());
    return;
  }
  for (auto _ : state) {
    BusyLoops load(busy);

    Streams streams(daemon.Address());
    sonvex::PulseDeviceLayer layer(daemon.Address().c_str(), {{"media.role", "phone"}});
    if (!streams.Ready() || !layer.Connected()) {
      load.Stop();
      state.SkipWithError("the daemon does not answer");
      break;
    }
    OnsetLog read, written;
    int jitterMs = -1;
    {
      Engine a, b;
      a.control->SetCaptureDevice(std::make_unique<NotedCapture>(layer.OpenRecording({"", "mouth.monitor"}), read));
      b.control->SetPlayoutDevice(std::make_unique<NotedPlayout>(layer.OpenPlayout({"ear", "ear"}), written));
      a.base->Init();
      b.base->Init();
      const std::uint16_t pb = b.Bind();
      a.Bind();
      a.transport->SetSendDestination("127.0.0.1", pb);
      for (int i = 0; i < a.codec->NumOfCodecs(); ++i) {
        webrtc::CodecInst c{};
        a.codec->GetCodec(i, c);
        if (strcasecmp(c.plname, codec.first) == 0 && c.plfreq == codec.second) a.codec->SetSendCodec(a.channel, c);
      }
      a.processing->SetEcStatus(processing, webrtc::kEcAec);
      a.processing->SetNsStatus(processing);
      a.processing->SetAgcStatus(processing);
      b.base->StartReceive(b.channel);
      b.base->StartPlayout(b.channel);
      a.base->StartSend(a.channel);
      streams.Listen("mouth.monitor", 0);
      streams.Listen("ear.monitor", 1);
      streams.PlayBursts("mouth");
      // What is held swings by a packet between arrivals, and a reading
      // every half second falls at the same place of that swing for a long
      // while: the least of readings over more than a packet's time is
      // where it stands.
      std::string held;
      for (int i = 0; i < 51; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(470));
        int least = INT_MAX;
        for (int j = 0; j < 30; ++j) {
          least = std::min(least, b.control->JitterDelayMs(b.channel));
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        held += " " + std::to_string(least);
        jitterMs = least;
      }
      std::printf("held:%s\n", held.c_str());
    }
    load.Stop();
    Report(state, Between(streams.Onsets(0), streams.Onsets(1)));
    state.counters["capture_ms"] = Median(Between(streams.Onsets(0), read.Onsets()));
    state.counters["library_ms"] = Median(Between(read.Onsets(), written.Onsets()));
    state.counters["playout_ms"] = Median(Between(written.Onsets(), streams.Onsets(1)));
    state.counters["jitter_ms"] = jitterMs;
  }
}
BENCHMARK(ThroughTheSoundServer)
    ->ArgNames({"busy", "processing", "codec"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 1, 2})
    ->Args({static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), 0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void ServerLoopback(benchmark::State& state) {
  testsupport::PulseDaemon daemon(kSinks);
  if (!daemon.Started()) {
    state.SkipWithError(("no PulseAudio daemon: " + daemon.WhyNot()).c_str());
    return;
  }
  for (auto _ : state) {
    Streams streams(daemon.Address());
    if (!streams.Ready()) {
      state.SkipWithError("the daemon does not answer");
      break;
    }
    daemon.Pactl({"load-module", "module-loopback", "source=mouth.monitor", "sink=ear", "latency_msec=30"});
    streams.Listen("mouth.monitor", 0);
    streams.Listen("ear.monitor", 1);
    streams.PlayBursts("mouth");
    std::this_thread::sleep_for(std::chrono::milliseconds(12500));
    Report(state, Between(streams.Onsets(0), streams.Onsets(1)));
  }
}
BENCHMARK(ServerLoopback)->Iterations(1)->Unit(benchmark::kMillisecond);

// DeviceRequests: one of the device layer's requests (a device list, a
// stream opened), as a call's set-up makes a dozen of them before its
// INVITE: each should end when the server answers, a fraction of a
// millisecond on a quiet machine; a wait that polled on a 2 ms sleep took
// at least that.
void DeviceRequests(benchmark::State& state) {
  testsupport::PulseDaemon daemon(kSinks);
  if (!daemon.Started()) {
    state.SkipWithError(("no PulseAudio daemon: " + daemon.WhyNot()).c_str());
    return;
  }
  sonvex::PulseDeviceLayer layer(daemon.Address().c_str(), sonvex::PulseDeviceLayer::Properties{});
  if (!layer.Connected()) {
    state.SkipWithError("the daemon does not answer");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(layer.PlayoutDevices());
    benchmark::DoNotOptimize(layer.RecordingDevices());
    benchmark::DoNotOptimize(layer.OpenPlayout({"", ""}));
    benchmark::DoNotOptimize(layer.OpenRecording({"", ""}));
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(DeviceRequests)->Unit(benchmark::kMicrosecond);

}  // namespace pulsebench
