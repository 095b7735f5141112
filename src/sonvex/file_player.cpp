/*
 * Open resamples the whole file into memory; Mix then adds it, scaled, one frame at a time to a
 * 32-bit sum.
 */
#include "sonvex/file_player.h"

#include "sonvex/audio_device.h"
#include "sonvex/resampler.h"
#include "sonvex/wave_file.h"

namespace sonvex {

bool FilePlayer::Open(const std::string& path, bool loop, float scale) {
  WaveData data;
  if (!ReadWaveFile(path, data) || data.samples.empty()) return false;
  Resampler resampler(data.sampleRate, kEngineRateHz);
  samples_.clear();
  resampler.Process(data.samples.data(), data.samples.size(), samples_);
  position_ = 0;
  loop_ = loop;
  scale_ = scale;
  return !samples_.empty();
}

bool FilePlayer::Mix(std::int32_t* mix) {
  for (std::size_t i = 0; i < kFrameSamples; ++i) {
    if (position_ >= samples_.size()) {
      // An end partway through a frame still returns true, since samples were added, and the next
      // call returns false at i == 0.
      if (!loop_) return i > 0;
      position_ = 0;
    }
    mix[i] += static_cast<std::int32_t>(samples_[position_++] * scale_);
  }
  return loop_ || position_ < samples_.size();
}

}  // namespace sonvex
