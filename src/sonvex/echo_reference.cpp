#include "sonvex/echo_reference.h"

#include <algorithm>
#include <cstdlib>

#include "sonvex/audio_device.h"

namespace sonvex {
namespace {

constexpr std::int64_t kSamplesPerMs = kEngineRateHz / 1000;
constexpr std::int64_t kFrame = static_cast<std::int64_t>(kFrameSamples);
// More than a frame of capture latency plus the playback estimate's wobble:
// a step this large (or any step back while the device says it ran dry) is
// the devices'. It is followed once kStepFrames readings since agree within
// kAgreeSamples, or given up after kStepGiveUp frames.
constexpr std::int64_t kStepSamples = 15 * kSamplesPerMs;
constexpr std::int64_t kDrySamples = 5 * kSamplesPerMs;
constexpr std::int64_t kAgreeSamples = 2 * kSamplesPerMs;
constexpr std::size_t kStepFrames = 3;
constexpr std::size_t kStepGiveUp = 30;
// Below that the offset moves only when many frames say it is well off:
// every move makes the canceller learn the room again, while a constant
// error of a few ms is within what its filter covers.
constexpr std::size_t kWindow = 64;
constexpr std::int64_t kMoveSamples = 4 * kSamplesPerMs;
// While the loudspeaker starts, and for a moment after a step, the offset
// follows a few frames closely, to the ms: the place found now is the one
// the canceller learns the room against, and the next step is measured
// from it.
constexpr std::size_t kSettleWindow = 8;
constexpr std::int64_t kSettleMoveSamples = 2 * kSamplesPerMs;
constexpr std::int64_t kSettleFrames = 24;
// A device that has run dry says so once, then holds the frames given
// since; one that says it holds nothing frame after frame does not know.
constexpr int kUnknownAfter = 3;

}  // namespace

EchoReference::EchoReference() : ring_(static_cast<std::size_t>(kRingSamples), 0) {
  measured_.reserve(kWindow);
  sorted_.reserve(kWindow);
  stepSeen_.reserve(kStepGiveUp);
  cluster_.reserve(kStepGiveUp);
}

void EchoReference::Played(const std::int16_t* frame, int latencyMs, bool kept) {
  // The device plays what it held before this frame, then this one.
  writtenBefore_ = written_;
  zeroRun_ = latencyMs <= 0 ? zeroRun_ + 1 : 0;
  ranDry_ = latencyMs <= 0 && zeroRun_ < kUnknownAfter;
  playing_ = written_ - static_cast<std::int64_t>(std::max(latencyMs, 0)) * kSamplesPerMs;
  if (!kept) return;
  for (std::int64_t i = 0; i < kFrame; ++i)
    ring_[static_cast<std::size_t>((written_ + i) & (kRingSamples - 1))] = frame[i];
  written_ += kFrame;
}

void EchoReference::MoveTo(std::int64_t offset) {
  if (offset < offset_) {
    // Moving back: the loudspeaker played what it had with the old offset,
    // then silence until it went on.
    dry_ = true;
    dryEnd_ = dryFrom_;
    dryOffset_ = offset_;
  }
  offset_ = offset;
  measured_.clear();
  ++moves_;
}

// Where the readings of a few frames put the loudspeaker. Whole-ms reports
// are short of the truth by up to a ms (each makes the offset read later
// than it is), and a frame counted a moment early puts a reading a frame
// off: the earliest reading near the median is the place.
std::int64_t EchoReference::Estimate(const std::int64_t* begin, const std::int64_t* end) {
  sorted_.assign(begin, end);
  const auto middle = sorted_.begin() + static_cast<std::ptrdiff_t>(sorted_.size() / 2);
  std::nth_element(sorted_.begin(), middle, sorted_.end());
  const std::int64_t median = *middle;
  std::int64_t lowest = median;
  for (std::int64_t m : sorted_)
    if (m >= median - kAgreeSamples) lowest = std::min(lowest, m);
  return lowest;
}

void EchoReference::Follow(std::int64_t measured, bool ranDry) {
  if (!started_) {
    started_ = true;
    offset_ = measured;
    return;
  }
  if (stepping_) {
    // A step is followed once a few of the frames since agree on where the
    // loudspeaker went, so that a reading a frame off moves nothing.
    stepSeen_.push_back(measured);
    cluster_.clear();
    for (std::int64_t m : stepSeen_)
      if (std::llabs(m - measured) <= kAgreeSamples) cluster_.push_back(m);
    const bool agreed = cluster_.size() >= kStepFrames;
    if (!agreed && stepSeen_.size() < kStepGiveUp) return;
    stepping_ = false;
    if (agreed) {
      const std::int64_t to = Estimate(cluster_.data(), cluster_.data() + cluster_.size());
      const std::int64_t moved = to - offset_;
      if (std::llabs(moved) >= kStepSamples || (stepDry_ && moved <= -kDrySamples)) {
        MoveTo(to);
        settleUntil_ = captured_ + kSettleFrames;
        return;
      }
    }
    measured_.clear();
  }
  const std::int64_t step = measured - offset_;
  if (std::llabs(step) >= kStepSamples || (ranDry && step <= -kDrySamples)) {
    stepping_ = true;
    stepDry_ = ranDry;
    stepAhead_ = step > 0 && !ranDry;
    stepSeen_.assign(1, measured);
    dryFrom_ = writtenBefore_;
    return;
  }
  const bool settling = captured_ < settleUntil_;
  measured_.push_back(measured);
  if (measured_.size() < (settling ? kSettleWindow : kWindow)) return;
  const std::int64_t to = Estimate(measured_.data(), measured_.data() + measured_.size());
  // Settling, a reading earlier than the place taken means the place was
  // late; later ones are what whole-ms reports do.
  const std::int64_t off = to - offset_;
  if (settling ? (off <= -kSamplesPerMs || off >= kSettleMoveSamples) : std::llabs(off) >= kMoveSamples) {
    dryFrom_ = writtenBefore_;
    MoveTo(to);
  } else {
    measured_.erase(measured_.begin());
  }
}

void EchoReference::Reference(bool captured, int captureLatencyMs, std::int16_t* out, std::int64_t position) {
  if (!captured) {
    // The engine goes on with silence while the device has no frame; that
    // silence echoes nothing, and the microphone's clock has not moved.
    std::fill(out, out + kFrame, std::int16_t{0});
    return;
  }
  // The frame just read was heard from `heard` on; the device has got
  // `captureLatencyMs` further since, to where the loudspeaker is at
  // playing_.
  ++captured_;
  const std::int64_t heard = position >= 0 ? position : (captured_ - 1) * kFrame;
  const std::int64_t at = heard + kLeadMs * kSamplesPerMs;
  if (zeroRun_ >= kUnknownAfter) {
    // The device keeps saying it holds nothing: it does not know yet (a
    // sound server's stream says so until its first timing update). The
    // loudspeaker cannot be ahead of what it was given, so the reference
    // ends with the frame just written; the canceller's filter covers the
    // real delay after it.
    started_ = true;
    offset_ = written_ - at - kFrame;
    measured_.clear();
    stepping_ = false;
    dry_ = false;
  } else {
    const std::int64_t now = heard + static_cast<std::int64_t>(std::max(captureLatencyMs, 0)) * kSamplesPerMs;
    Follow(playing_ - now, ranDry_);
  }
  if (stepping_ && !stepAhead_) {
    // Until it is clear where the loudspeaker went, the canceller gets
    // nothing to learn from: a reference in the wrong place for a few
    // frames makes it unlearn the room for seconds, while an echo let
    // through for those frames is all that silence costs. A device that
    // ran dry played what it had, then silence, whatever comes after.
    for (std::int64_t i = 0; i < kFrame; ++i) {
      const std::int64_t s = at + i + offset_;
      const bool kept = stepDry_ && s >= 0 && s < dryFrom_ && s >= written_ - kRingSamples;
      out[i] = kept ? ring_[static_cast<std::size_t>(s & (kRingSamples - 1))] : std::int16_t{0};
    }
    return;
  }

  for (std::int64_t i = 0; i < kFrame; ++i) {
    std::int64_t s = at + i + offset_;
    if (dry_) {
      if (at + i + dryOffset_ < dryEnd_)
        s = at + i + dryOffset_;  // still playing what it had
      else if (s < dryEnd_)
        s = -1;  // ran dry: silence
    }
    const bool kept = s >= 0 && s < written_ && s >= written_ - kRingSamples;
    out[i] = kept ? ring_[static_cast<std::size_t>(s & (kRingSamples - 1))] : std::int16_t{0};
  }
  if (dry_ && at + kFrame + offset_ >= dryEnd_) dry_ = false;
}

}  // namespace sonvex
