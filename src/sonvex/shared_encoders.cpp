/*
 * Runs one encoder for several channels that send the same microphone audio. A frame goes
 * BeginFrame, then a Join per channel, then EndFrame: the first Join of an encoding resamples and
 * encodes the frame, later ones get the same packets, and encodings nobody joined are dropped. The
 * microphone pointer is borrowed, so its samples must stay valid through the frame's last Join.
 */
#include "sonvex/shared_encoders.h"

#include <algorithm>

#include "sonvex/audio_device.h"
#include "sonvex/audio_encoder.h"
#include "sonvex/resampler.h"
#include "sonvex/rtp_packet.h"

namespace sonvex {
namespace {

bool SameSettings(const webrtc::CodecInst& a, const webrtc::CodecInst& b) {
  return a.plfreq == b.plfreq && a.pacsize == b.pacsize && a.rate == b.rate && a.channels == b.channels;
}

}  // namespace

class SharedEncoders::Encoding {
 public:
  CodecKind kind;
  webrtc::CodecInst inst;
  std::unique_ptr<webrtc::AudioEncoder> encoder;
  std::unique_ptr<Resampler> resampler;
  std::vector<std::int16_t> pending;
  std::size_t pendingAtStart = 0;  // before this frame's audio
  bool encoded = false;            // this frame
  bool taken = false;              // by a channel this frame
  std::vector<Packet> packets;     // of this frame: the first `count` (the rest is kept for its storage)
  std::size_t count = 0;
};

SharedEncoders::SharedEncoders() = default;
SharedEncoders::~SharedEncoders() = default;

void SharedEncoders::BeginFrame(const std::int16_t* microphone) {
  microphone_ = microphone;
  for (auto& e : encodings_) {
    e->encoded = false;
    e->taken = false;
    // Join matches against this size because the frame's first Join already changes pending, while
    // later channels still hold their amount from before the frame.
    e->pendingAtStart = e->pending.size();
  }
}

void SharedEncoders::Encode(Encoding& e) {
  if (e.encoded) return;
  e.encoded = true;
  e.resampler->Process(microphone_, kFrameSamples, e.pending);
  const std::size_t samples = e.encoder->SamplesPerPacket();
  e.count = 0;
  // With 160 samples per packet and 100 pending, 80 new ones make one packet and leave 20; a frame
  // may also complete none or several.
  while (e.pending.size() >= samples) {
    if (e.count == e.packets.size()) e.packets.emplace_back();
    Packet& packet = e.packets[e.count++];
    packet.audio.assign(e.pending.begin(), e.pending.begin() + static_cast<std::ptrdiff_t>(samples));
    std::uint8_t payload[kMaxPacketBytes];
    const int bytes = e.encoder->Encode(packet.audio.data(), payload, sizeof payload);
    ++encoded_;
    if (bytes > 0)
      packet.payload.assign(payload, payload + bytes);
    else
      packet.payload.clear();
    e.pending.erase(e.pending.begin(), e.pending.begin() + static_cast<std::ptrdiff_t>(samples));
  }
}

const SharedEncoders::Encoding* SharedEncoders::Join(CodecKind kind, const webrtc::CodecInst& inst,
                                                     const std::vector<std::int16_t>& pending, bool fresh,
                                                     std::unique_ptr<webrtc::AudioEncoder>& own) {
  Encoding* found = nullptr;
  for (auto& e : encodings_) {
    if (e->kind != kind || !SameSettings(e->inst, inst)) continue;
    // An exact fit ends the search at once; for a fresh channel the first encoding with these
    // settings is kept as a fallback while the search goes on.
    if (e->pendingAtStart == pending.size()) {
      found = e.get();
      break;
    }
    if (fresh && !found) found = e.get();
  }
  if (!found) {
    if (!own) return nullptr;
    // Made before own is moved away, so that a failure leaves the channel its encoder.
    auto replacement = MakeEncoder(kind, inst);
    if (!replacement) return nullptr;
    auto e = std::make_unique<Encoding>();
    e->kind = kind;
    e->inst = inst;
    e->resampler = std::make_unique<Resampler>(kEngineRateHz, own->SampleRateHz());
    e->encoder = std::move(own);
    own = std::move(replacement);
    e->pending = pending;
    e->pendingAtStart = pending.size();
    // The encoding lives on the heap, so this pointer outlasts the move below and later growth of
    // encodings_.
    found = e.get();
    encodings_.push_back(std::move(e));
  }
  found->taken = true;
  Encode(*found);
  return found;
}

void SharedEncoders::EndFrame() {
  encodings_.erase(std::remove_if(encodings_.begin(), encodings_.end(), [](const auto& e) { return !e->taken; }),
                   encodings_.end());
  microphone_ = nullptr;
}

std::uint64_t SharedEncoders::TakeEncoded() {
  std::uint64_t n = encoded_;
  encoded_ = 0;
  return n;
}

std::span<const SharedEncoders::Packet> SharedEncoders::Packets(const Encoding& encoding) {
  // Limited to count, as packets may hold leftovers of earlier frames. The span is good until the
  // encoding encodes again or is dropped.
  return {encoding.packets.data(), encoding.count};
}
const std::vector<std::int16_t>& SharedEncoders::Pending(const Encoding& encoding) { return encoding.pending; }

}  // namespace sonvex
