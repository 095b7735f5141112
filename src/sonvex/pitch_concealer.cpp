/*
 * Fills lost audio by looping the last pitch period. Received stores good audio in history_; at
 * the start of a loss FillIn picks a period from it and copies that to cycle_, which NextConcealed
 * plays with a falling gain. missing_ ties them together: zero means no loss is running, and
 * Received resets it.
 */
#include "sonvex/pitch_concealer.h"

#include <algorithm>
#include <cmath>

namespace sonvex {

PitchConcealer::PitchConcealer(int rate)
    : rate_(rate),
      minPeriod_(static_cast<std::size_t>(rate / 400)),
      maxPeriod_(static_cast<std::size_t>(rate / 66)),
      overlap_(static_cast<std::size_t>(rate / 1000)) {}

void PitchConcealer::Remember(const std::int16_t* audio, std::size_t samples) {
  // The search looks back at most two longest periods; at 8000 Hz that is 242 samples of the 363
  // kept.
  std::size_t keep = 3 * maxPeriod_;
  history_.insert(history_.end(), audio, audio + samples);
  if (history_.size() > keep) history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(keep));
}

float PitchConcealer::NextConcealed() {
  float s = cycle_[position_];
  position_ = (position_ + 1) % cycle_.size();
  std::size_t full = static_cast<std::size_t>(rate_ / 100);
  std::size_t fade = static_cast<std::size_t>(rate_ / 20);
  float gain = 1.0f;
  // At 16000 Hz the gain is 1 up to sample 160, 0.5 at sample 560 and 0 from 960.
  if (missing_ > full) gain = missing_ >= full + fade ? 0.0f : 1.0f - static_cast<float>(missing_ - full) / fade;
  ++missing_;
  return s * gain;
}

void PitchConcealer::Received(std::int16_t* audio, std::size_t samples) {
  if (missing_ > 0 && !cycle_.empty()) {
    // Blend the continuation of the concealment into the audio that came.
    std::size_t n = std::min(overlap_, samples);
    for (std::size_t i = 0; i < n; ++i) {
      float w = static_cast<float>(i + 1) / static_cast<float>(n + 1);
      float v = (1 - w) * NextConcealed() + w * audio[i];
      audio[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
  }
  missing_ = 0;
  Remember(audio, samples);
}

void PitchConcealer::FillIn(std::int16_t* audio, std::size_t samples) {
  // missing_ stays 0 here, so the next good audio is not blended with a stale cycle.
  if (history_.size() < 2 * maxPeriod_) {
    std::fill(audio, audio + samples, std::int16_t{0});
    return;
  }
  if (missing_ == 0) {
    // The period with the best normalised correlation between the newest
    // maxPeriod samples and those a period before.
    std::size_t span = maxPeriod_;
    const float* end = history_.data() + history_.size();
    double best = -2;
    std::size_t period = minPeriod_;
    for (std::size_t lag = minPeriod_; lag <= maxPeriod_; ++lag) {
      double xy = 0, xx = 0, yy = 0;
      for (std::size_t i = 0; i < span; ++i) {
        double x = end[-static_cast<std::ptrdiff_t>(span) + static_cast<std::ptrdiff_t>(i)];
        double y = end[-static_cast<std::ptrdiff_t>(span + lag) + static_cast<std::ptrdiff_t>(i)];
        xy += x * y;
        xx += x * x;
        yy += y * y;
      }
      double c = (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0;
      // The small margin keeps the shortest of equally good lags, so a multiple of the period does
      // not replace it.
      if (c > best + 1e-6) {
        best = c;
        period = lag;
      }
    }
    // Copied once per loss; later calls carry on from position_ without a jump in phase.
    cycle_.assign(end - period, end);
    position_ = 0;
  }
  for (std::size_t i = 0; i < samples; ++i)
    audio[i] = static_cast<std::int16_t>(std::clamp(NextConcealed(), -32768.0f, 32767.0f));
}

}  // namespace sonvex
