#include "sonvex/jitter_buffer.h"

#include <algorithm>

#include <speex/speex_jitter.h>

namespace sonvex {

JitterBuffer::JitterBuffer(int rtpRate, int minimumDelayMs)
    : rtpRate_(rtpRate), step_(static_cast<std::uint32_t>(rtpRate / 100)), state_(jitter_buffer_init(static_cast<int>(step_))),
      scratch_(4096) {
  spx_int32_t margin = static_cast<spx_int32_t>(minimumDelayMs) * rtpRate / 1000;
  margin_ = static_cast<std::uint32_t>(margin);
  jitter_buffer_ctl(state_, JITTER_BUFFER_SET_MARGIN, &margin);
}

JitterBuffer::~JitterBuffer() { jitter_buffer_destroy(state_); }

void JitterBuffer::Put(const std::uint8_t* payload, std::size_t bytes, std::uint32_t timestamp, std::uint32_t span,
                       std::uint16_t sequence, std::uint32_t tag) {
  JitterBufferPacket p{};
  p.data = const_cast<char*>(reinterpret_cast<const char*>(payload));
  p.len = static_cast<spx_uint32_t>(bytes);
  p.timestamp = timestamp;
  p.span = span;
  p.sequence = sequence;
  p.user_data = tag;
  jitter_buffer_put(state_, &p);
  Packet& copy = recent_[timestamp];
  copy.payload.assign(payload, payload + bytes);
  copy.span = span;
  copy.tag = tag;
  // Only what may still be played is kept.
  std::uint32_t pointer = PointerTimestamp();
  for (auto it = recent_.begin(); it != recent_.end();)
    it = static_cast<std::int32_t>(it->first + it->second.span - pointer) <= 0 || recent_.size() > 64 ? recent_.erase(it)
                                                                                                    : std::next(it);
  lastSpan_ = span;
  std::uint32_t end = timestamp + span;
  if (!haveNewest_ || static_cast<std::int32_t>(end - newestEnd_) > 0) {
    newestEnd_ = end;
    haveNewest_ = true;
  }
}

bool JitterBuffer::Get(Packet& packet, std::uint32_t desiredSpan) {
  JitterBufferPacket p{};
  p.data = scratch_.data();
  p.len = static_cast<spx_uint32_t>(scratch_.size());
  spx_int32_t offset = 0;
  int r = jitter_buffer_get(state_, &p, static_cast<spx_int32_t>(desiredSpan), &offset);
  fillInserted_ = r == JITTER_BUFFER_INSERTION;
  if (r != JITTER_BUFFER_OK) return false;
  packet.payload.assign(p.data, p.data + p.len);
  packet.span = p.span;
  packet.tag = p.user_data;
  packet.timestamp = p.timestamp;
  return true;
}

std::uint32_t JitterBuffer::Tick(std::uint32_t remaining) {
  jitter_buffer_remaining_span(state_, remaining);
  jitter_buffer_tick(state_);
  remaining_ = remaining;
  ++tick_;
  if (!haveNewest_) return 0;
  // Ahead: audio held beyond the step just played. Its least over a window
  // is what could have gone without any packet of the window coming late.
  const std::int64_t ahead = static_cast<std::int32_t>(newestEnd_ - PointerTimestamp()) + std::int64_t{remaining};
  minAhead_ = std::min(minAhead_, ahead);
  maxAhead_ = std::max(maxAhead_, ahead);
  if (++ticks_ >= kWindowTicks) {
    ticks_ = 0;
    // Packets on time swing what is held by a packet less a step; a spread
    // beyond a packet is jitter.
    const std::int64_t spread = maxAhead_ - minAhead_;
    // The first window holds the buffer growing to its delay from nothing
    // (a fill or two as the stream starts), no jitter: counted, a first
    // burst within 10 s was met as one that came back, and the buffer stayed
    // up long after it.
    if (spread > static_cast<std::int64_t>(lastSpan_) && tick_ > kWindowTicks) {
      constexpr std::int64_t kRecurWithinTicks = 1000, kMostHoldTicks = 2000, kNewBurstAfterTicks = 100;
      const std::int64_t pause = lastJitteryTick_ < 0 ? -1 : tick_ - lastJitteryTick_;
      if (pause >= kNewBurstAfterTicks && pause <= kRecurWithinTicks) holdTicks_ = std::min(kMostHoldTicks, 2 * pause);
      if (pause > kRecurWithinTicks) holdTicks_ = 0;
      if (holdTicks_ > 0) holdUntilTick_ = tick_ + holdTicks_;
      lastJitteryTick_ = tick_;
    }
    if (holdUntilTick_ >= 0 && tick_ > holdUntilTick_) {
      holdUntilTick_ = -1;
      holdTicks_ = 0;
    }
    window_ = (window_ + 1) % kWindows;
    windowLeast_[window_] = minAhead_;
    minAhead_ = INT64_MAX;
    maxAhead_ = INT64_MIN;
    windowsFilled_ = std::min(windowsFilled_ + 1, kWindows);
    excess_ = 0;
    if (windowsFilled_ == kWindows && holdUntilTick_ < 0)
      excess_ = *std::min_element(windowLeast_.begin(), windowLeast_.end()) - static_cast<std::int64_t>(margin_);
  }
  // Less than a quarter of a step is left where it is: what goes is cut from
  // the audio, and a few samples are not worth a cut.
  return excess_ >= static_cast<std::int64_t>(step_ / 4) ? static_cast<std::uint32_t>(excess_) : 0;
}

void JitterBuffer::LeftOut(std::uint32_t units) {
  // What was held is that much less from now on, in the windows seen too.
  const std::int64_t n = units;
  for (auto& w : windowLeast_) w -= n;
  if (minAhead_ != INT64_MAX) minAhead_ -= n;
  if (maxAhead_ != INT64_MIN) maxAhead_ -= n;
  excess_ = std::max<std::int64_t>(0, excess_ - n);
}

std::uint32_t JitterBuffer::PointerTimestamp() const {
  return static_cast<std::uint32_t>(jitter_buffer_get_pointer_timestamp(state_));
}

const JitterBuffer::Packet* JitterBuffer::Peek(std::uint32_t timestamp) const {
  auto it = recent_.find(timestamp);
  return it == recent_.end() ? nullptr : &it->second;
}

int JitterBuffer::DelayMs() const {
  if (!haveNewest_) return 0;
  std::int32_t held = static_cast<std::int32_t>(newestEnd_ - static_cast<std::uint32_t>(jitter_buffer_get_pointer_timestamp(state_))) +
                      static_cast<std::int32_t>(remaining_);
  if (held < 0) held = 0;
  return static_cast<int>(static_cast<std::int64_t>(held) * 1000 / rtpRate_);
}

}  // namespace sonvex
