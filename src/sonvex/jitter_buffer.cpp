#include "sonvex/jitter_buffer.h"

#include <speex/speex_jitter.h>

namespace sonvex {

JitterBuffer::JitterBuffer(int rtpRate, int minimumDelayMs)
    : rtpRate_(rtpRate), step_(static_cast<std::uint32_t>(rtpRate / 100)), state_(jitter_buffer_init(static_cast<int>(step_))),
      scratch_(4096) {
  spx_int32_t margin = static_cast<spx_int32_t>(minimumDelayMs) * rtpRate / 1000;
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
  std::uint32_t end = timestamp + span;
  if (!haveNewest_ || static_cast<std::int32_t>(end - newestEnd_) > 0) {
    newestEnd_ = end;
    haveNewest_ = true;
  }
}

bool JitterBuffer::Get(Packet& packet) {
  JitterBufferPacket p{};
  p.data = scratch_.data();
  p.len = static_cast<spx_uint32_t>(scratch_.size());
  spx_int32_t offset = 0;
  int r = jitter_buffer_get(state_, &p, static_cast<spx_int32_t>(step_), &offset);
  if (r != JITTER_BUFFER_OK) return false;
  packet.payload.assign(p.data, p.data + p.len);
  packet.span = p.span;
  packet.tag = p.user_data;
  return true;
}

void JitterBuffer::Tick(std::uint32_t remaining) {
  jitter_buffer_remaining_span(state_, remaining);
  jitter_buffer_tick(state_);
}

int JitterBuffer::DelayMs() const {
  if (!haveNewest_) return 0;
  std::int32_t held = static_cast<std::int32_t>(newestEnd_ - static_cast<std::uint32_t>(jitter_buffer_get_pointer_timestamp(state_)));
  if (held < 0) held = 0;
  return static_cast<int>(static_cast<std::int64_t>(held) * 1000 / rtpRate_);
}

}  // namespace sonvex
