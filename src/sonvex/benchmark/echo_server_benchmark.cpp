// The echo canceller through a real PulseAudio server, on real clocks, with
// the machine loaded.
//
//   build/src/sonvex/benchmark/sonvex_benchmarks --benchmark_filter=EchoRoomThroughTheSoundServer
//
// The far engine's microphone is the artificial talker of test/echo_room.h;
// the near engine plays the call into the test daemon's null sink "speaker"
// through the library's PulseAudio playout (40 ms buffer) and captures its
// monitor through the library's PulseAudio capture. What the monitor gives,
// which is what the sink played when it played it, goes through the modelled
// room (distorting loudspeaker, 250 ms reverberation, -66 dBFS of noise)
// before the engine sees it as its microphone. ERLE is the echo at the
// microphone against what is left on the processed microphone, over 0.5 s
// windows counted from the first frame the echo is heard.
//
// busy: threads of busy loops on the media cores. The benchmark runs on the
// first two cores it may use (the daemon, the engines' threads and the
// loops alike), so 10 loops give each of the call's threads about a sixth of
// a core when they want one and 20 loops about an eleventh.
// warm: 1 when the sink has been running with a stream for 3 s before the
// call, as a desktop's sound card does; 0 when the call's stream is the first
// on it. The test daemon's null sink renders in blocks of 2 s until a stream
// asks for less, so on a cold one the loudspeaker plays nothing for the
// call's first 1-2 s and then starts (its place a step from where the
// latencies said it was); the canceller learns the room again just before
// the 2 s window.
// Counters: erle_1s, erle_2s (the windows from 0.5 and 1.5 s), the lowest
// from 2 s on, the median from 6 s on (erle_steady).

#include <benchmark/benchmark.h>
#include <sched.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_engine.h"
#include "echo_room.h"
#include "pulse_daemon.h"
#include "sonvex/audio_device.h"
#include "sonvex/pulse_device_layer.h"

namespace echoserver {

constexpr std::size_t kFrame = sonvex::kFrameSamples;
constexpr int kWindowFrames = 50;

// What the engine processed, frame by frame, on its audio thread.
struct Measure {
  std::mutex mutex;
  double lastEcho = -1;  // the echo's power in the frame just read; < 0: none
  double noise = 0;
  std::int64_t heardFrom = -1;  // frames since the echo was first heard
  std::vector<double> echo, left;
  std::vector<int> frames;

  void Processed(const std::int16_t* frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (lastEcho < 0) return;
    const double e = lastEcho;
    lastEcho = -1;
    if (heardFrom < 0 && e > 100 * noise) heardFrom = 0;
    if (heardFrom < 0) return;
    const std::size_t w = static_cast<std::size_t>(heardFrom++ / kWindowFrames);
    if (echo.size() <= w) {
      echo.resize(w + 1);
      left.resize(w + 1);
      frames.resize(w + 1);
    }
    if (e <= 100 * noise) return;  // only where the echo stands over the noise
    double out = 0;
    for (std::size_t i = 0; i < kFrame; ++i) out += static_cast<double>(frame[i]) * frame[i];
    echo[w] += e;
    left[w] += out / kFrame;
    ++frames[w];
  }
  std::vector<double> Erle() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<double> erle;
    for (std::size_t w = 0; w < echo.size(); ++w)
      erle.push_back(frames[w] >= 10 ? 10 * std::log10(std::max(echo[w], 1e-9) / std::max(left[w], 1e-9)) : NAN);
    return erle;
  }
};

// The sink's monitor heard through the room: the loudspeaker's distortion,
// the room's response and the microphone's noise.
class RoomMicrophone : public sonvex::ICaptureDevice {
 public:
  RoomMicrophone(std::unique_ptr<sonvex::ICaptureDevice> monitor, std::shared_ptr<Measure> measure)
      : monitor_(std::move(monitor)), measure_(std::move(measure)), taps_(mediatest::RoomResponse({})) {
    for (const auto& t : taps_) longest_ = std::max(longest_, t.delay + 1);
    history_.assign(longest_ + kFrame, 0.0);
    noiseRms_ = 32768.0 * std::pow(10.0, mediatest::RoomShape{}.noiseDbfs / 20);
    measure_->noise = noiseRms_ * noiseRms_;
  }
  bool Read(std::int16_t* frame) override {
    std::int16_t played[kFrame];
    const bool got = monitor_->Read(played);
    if (!got) {
      std::lock_guard<std::mutex> lock(measure_->mutex);
      measure_->lastEcho = -1;
      return false;
    }
    std::move(history_.begin() + kFrame, history_.end(), history_.begin());
    for (std::size_t i = 0; i < kFrame; ++i) {
      const double x = played[i] / 32768.0;
      history_[longest_ + i] = std::tanh(x + 0.05 * x * x) * 32768.0;
    }
    std::normal_distribution<double> noise(0, noiseRms_);
    double power = 0;
    for (std::size_t i = 0; i < kFrame; ++i) {
      double echo = 0;
      const std::size_t now = longest_ + i;
      for (const auto& t : taps_) echo += t.gain * history_[now - t.delay];
      power += echo * echo;
      frame[i] = static_cast<std::int16_t>(std::clamp(std::lround(echo + noise(rng_)), -32768L, 32767L));
    }
    std::lock_guard<std::mutex> lock(measure_->mutex);
    measure_->lastEcho = power / kFrame;
    return true;
  }
  int LatencyMs() const override { return monitor_->LatencyMs(); }
  std::int64_t Position() const override { return monitor_->Position(); }

 private:
  std::unique_ptr<sonvex::ICaptureDevice> monitor_;
  std::shared_ptr<Measure> measure_;
  std::vector<mediatest::RoomTap> taps_;
  std::size_t longest_ = 1;
  std::vector<double> history_;
  double noiseRms_ = 0;
  std::mt19937 rng_{11};
};

// One side of the call: Opus to `toPort`, and what comes back played.
void Call(pulsebench::Engine& from, std::uint16_t toPort) {
  webrtc::CodecInst c{};
  for (int i = 0; i < from.codec->NumOfCodecs(); ++i) {
    from.codec->GetCodec(i, c);
    if (strcasecmp(c.plname, "opus") == 0) from.codec->SetSendCodec(from.channel, c);
  }
  from.transport->SetSendDestination("127.0.0.1", toPort);
  from.base->StartReceive(from.channel);
  from.base->StartPlayout(from.channel);
  from.base->StartSend(from.channel);
}

// The first two cores of the calling thread's set; what it starts inherits
// them. Puts the set back when it ends.
class MediaCores {
 public:
  MediaCores() {
    sched_getaffinity(0, sizeof(saved_), &saved_);
    CPU_ZERO(&media_);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
      if (CPU_ISSET(c, &saved_)) {
        CPU_SET(c, &media_);
        ++n;
      }
    sched_setaffinity(0, sizeof(media_), &media_);
  }
  ~MediaCores() { sched_setaffinity(0, sizeof(saved_), &saved_); }

 private:
  cpu_set_t saved_, media_;
};

void EchoRoomThroughTheSoundServer(benchmark::State& state) {
  const int busy = static_cast<int>(state.range(0));
  const bool warm = state.range(1) != 0;
  MediaCores cores;
  testsupport::PulseDaemon daemon({"module-null-sink sink_name=speaker"});
  if (!daemon.Started()) {
    state.SkipWithError(("no PulseAudio daemon: " + daemon.WhyNot()).c_str());
    return;
  }
  std::vector<double> erle;
  for (auto _ : state) {
    pulsebench::BusyLoops load(busy);
    {
      sonvex::PulseDeviceLayer layer(daemon.Address().c_str(), {{"media.role", "phone"}}, 40);
      if (!layer.Connected()) {
        load.Stop();
        state.SkipWithError("the daemon does not answer");
        return;
      }
      // Open (and silent) for the whole call: with no stream left the sink
      // would go back to its long blocks.
      std::unique_ptr<sonvex::IPlayoutDevice> warmer;
      if (warm) {
        warmer = layer.OpenPlayout({"", "speaker"});
        const std::int16_t silence[kFrame] = {};
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 300 && warmer; ++i) {
          warmer->Write(silence);
          std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (i + 1)));
        }
      }
      auto measure = std::make_shared<Measure>();
      pulsebench::Engine far, near;
      far.control->SetCaptureDevice(mediatest::RecordingMicrophone(mediatest::ArtificialVoice(10, 14, -20)));
      near.control->SetPlayoutDevice(layer.OpenPlayout({"", "speaker"}));
      near.control->SetCaptureDevice(
          std::make_unique<RoomMicrophone>(layer.OpenRecording({"", "speaker.monitor"}), measure));
      near.processing->SetEcStatus(true, webrtc::kEcAec);
      near.processing->SetNsStatus(true);
      near.processing->SetAgcStatus(true);
      near.control->SetProcessedMicrophoneTap([measure](const std::int16_t* frame, std::size_t) {
        measure->Processed(frame);
      });
      far.base->Init();
      near.base->Init();
      const std::uint16_t farPort = far.Bind(), nearPort = near.Bind();
      Call(far, nearPort);
      Call(near, farPort);
      std::this_thread::sleep_for(std::chrono::milliseconds(12000));
      near.control->SetProcessedMicrophoneTap(nullptr);
      erle = measure->Erle();
    }
    load.Stop();
  }
  auto lowest = [&](std::size_t from, std::size_t to) {
    double low = NAN;
    for (std::size_t w = from; w < std::min(to, erle.size()); ++w)
      if (!std::isnan(erle[w])) low = std::isnan(low) ? erle[w] : std::min(low, erle[w]);
    return low;
  };
  // The median from 6 s on: a window of near silence left silent by the
  // suppressor would make a mean meaningless.
  std::vector<double> steady;
  for (std::size_t w = 12; w < std::min<std::size_t>(20, erle.size()); ++w)
    if (!std::isnan(erle[w])) steady.push_back(erle[w]);
  std::sort(steady.begin(), steady.end());
  state.counters["erle_1s"] = lowest(1, 2);
  state.counters["erle_2s"] = lowest(3, 4);
  state.counters["erle_min_after_2s"] = lowest(4, 20);
  state.counters["erle_steady"] = steady.empty() ? NAN : steady[steady.size() / 2];
  std::string line;
  for (double e : erle) line += std::isnan(e) ? " -" : " " + std::to_string(static_cast<int>(std::lround(e)));
  std::printf("EchoRoomThroughTheSoundServer/busy:%d/warm:%d ERLE per 0.5 s:%s\n", busy, warm ? 1 : 0, line.c_str());
}
BENCHMARK(EchoRoomThroughTheSoundServer)
    ->ArgNames({"busy", "warm"})
    ->Args({0, 0})
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({0, 1})
    ->Args({10, 1})
    ->Args({20, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace echoserver
