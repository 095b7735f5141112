#pragma once
// Devices that time mouth to ear: a microphone of short tone bursts and a
// loudspeaker that notes when each burst is heard, both in wall-clock time
// and in engine frames.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "sonvex/audio_device.h"

namespace benchmarkdevices {

using Clock = std::chrono::steady_clock;

// Silence, then a 1 kHz burst of 200 ms every second; records when each
// burst's first frame was read.
class BurstMicrophone : public sonvex::ICaptureDevice {
 public:
  bool Read(std::int16_t* frame) override {
    int inSecond = static_cast<int>(frames_ % 100);
    if (inSecond == 0) {
      std::lock_guard<std::mutex> lock(mutex);
      starts.push_back(Clock::now());
    }
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) {
      double t = static_cast<double>(frames_ * sonvex::kFrameSamples + i) / sonvex::kEngineRateHz;
      frame[i] = inSecond < 20 ? static_cast<std::int16_t>(10000 * std::sin(2 * M_PI * 1000 * t)) : 0;
    }
    ++frames_;
    return true;
  }
  std::mutex mutex;
  std::vector<Clock::time_point> starts;

 private:
  std::int64_t frames_ = 0;
};

// Records when each burst's first loud sample is played.
class OnsetSpeaker : public sonvex::IPlayoutDevice {
 public:
  void Write(const std::int16_t* frame) override {
    auto now = Clock::now();
    for (std::size_t i = 0; i < sonvex::kFrameSamples; ++i) {
      bool loud = std::abs(frame[i]) > 1000;
      if (loud && !inBurst_) {
        std::lock_guard<std::mutex> lock(mutex);
        onsets.push_back(now + std::chrono::microseconds(static_cast<long>(i) * 1000000 / sonvex::kEngineRateHz));
        frameOnsets.push_back(frames_ * 10.0 + i * 1000.0 / sonvex::kEngineRateHz);
        quietFor_ = 0;
      }
      if (loud) {
        inBurst_ = true;
        quietFor_ = 0;
      } else if (inBurst_ && ++quietFor_ > 4800) {
        inBurst_ = false;
      }
    }
    ++frames_;
  }
  std::mutex mutex;
  std::vector<Clock::time_point> onsets;
  std::vector<double> frameOnsets;  // in engine ms

 private:
  bool inBurst_ = false;
  int quietFor_ = 0;
  std::int64_t frames_ = 0;
};

// The delays from each burst's start to its onset, in ms: each onset is
// paired with the last burst that began before it.
inline std::vector<double> BurstDelaysMs(const std::vector<Clock::time_point>& starts,
                                         const std::vector<Clock::time_point>& onsets) {
  std::vector<double> delays;
  for (const auto& onset : onsets) {
    const Clock::time_point* start = nullptr;
    for (const auto& s : starts)
      if (s <= onset) start = &s;
    if (start) delays.push_back(std::chrono::duration<double, std::milli>(onset - *start).count());
  }
  return delays;
}

}  // namespace benchmarkdevices
