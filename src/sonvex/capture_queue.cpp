/*
 * Buffers microphone samples between deliveries and frame reads, and drops whole frames from the
 * front on two grounds: Bound on overflow after a push, Trim when a window of reads shows a
 * lasting surplus.
 */
#include "sonvex/capture_queue.h"

#include <algorithm>

namespace sonvex {

void CaptureQueue::Push(const std::int16_t* samples, std::size_t count) {
  samples_.insert(samples_.end(), samples, samples + count);
  Bound();
}

void CaptureQueue::PushSilence(std::size_t count) {
  samples_.insert(samples_.end(), count, std::int16_t{0});
  Bound();
}

void CaptureQueue::Bound() {
  const std::size_t most = kMaxQueuedFrames * frameSamples_;
  if (samples_.size() <= most) return;
  // Rounded up to whole frames: with 480-sample frames the limit is 24000, and 24100 queued
  // samples lose 480, not 100.
  const std::size_t extra = (samples_.size() - most + frameSamples_ - 1) / frameSamples_ * frameSamples_;
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(extra));
  dropped_ += extra / frameSamples_;
  taken_ += static_cast<std::int64_t>(extra);
}

bool CaptureQueue::Pop(std::int16_t* frame) {
  if (samples_.size() < frameSamples_) {
    // This read found nothing to spare: the window keeps what is queued.
    lowest_ = 0;
    windowOpen_ = true;
    Trim();
    return false;
  }
  std::copy_n(samples_.begin(), frameSamples_, frame);
  lastFrameAt_ = taken_;
  taken_ += static_cast<std::int64_t>(frameSamples_);
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(frameSamples_));
  // The first read of a window starts the minimum afresh; later ones can lower it. Trim then drops
  // the whole frames in it, 960 samples for a minimum of 1000 at 480 a frame.
  lowest_ = windowOpen_ ? std::min(lowest_, samples_.size()) : samples_.size();
  windowOpen_ = true;
  Trim();
  return true;
}

void CaptureQueue::Trim() {
  if (++reads_ < kTrimWindowReads) return;
  const std::size_t surplus = lowest_ / frameSamples_ * frameSamples_;
  if (surplus > 0) {
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(surplus));
    dropped_ += surplus / frameSamples_;
    taken_ += static_cast<std::int64_t>(surplus);
  }
  reads_ = 0;
  windowOpen_ = false;
}

}  // namespace sonvex
