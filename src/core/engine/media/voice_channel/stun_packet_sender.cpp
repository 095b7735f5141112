#include "engine/media/voice_channel/stun_packet_sender.h"

#include <ctime>
#include <random>

#include "brisolutils/timer_source.h"
#include "engine/media/voice_channel/voice_channel_transport.h"

namespace mdl {
namespace {

// Transaction ids only need to differ between requests; touched on the GUI
// thread only.
std::uint32_t NextRandom() {
  static std::mt19937 generator(static_cast<std::uint32_t>(std::time(nullptr)));
  return std::uniform_int_distribution<std::uint32_t>()(generator);
}

void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

STUNPacketSender::STUNPacketSender(std::weak_ptr<webrtc::VoiceChannelTransport> transport, int intervalMs,
                                   ITimerSource& timers)
    : transport_(std::move(transport)), intervalMs_(intervalMs), timers_(timers) {}

STUNPacketSender::~STUNPacketSender() {
  timer_.reset();
  transport_.reset();
}

void STUNPacketSender::Start() {
  if (timer_) return;
  Arm();
  SendBindingRequest();
}

void STUNPacketSender::Stop() { timer_.reset(); }

// The timer source gives one-shot timers: each tick arms the next one first,
// so a tick that stops the sender leaves nothing armed.
void STUNPacketSender::Arm() {
  timer_ = timers_.StartOneShot(static_cast<unsigned>(intervalMs_), [this] {
    STUNPacketSender* const self = this;  // the closure goes with the timer Arm replaces
    self->Arm();
    self->SendBindingRequest();
  });
}

void STUNPacketSender::SendBindingRequest() {
  const std::shared_ptr<webrtc::VoiceChannelTransport> transport = transport_.lock();
  if (!transport) {
    Stop();
    return;
  }
  const BindingRequest request = BuildBindingRequest();
  transport->SendRaw(reinterpret_cast<const std::int8_t*>(request.data()), request.size(), 0);
}

STUNPacketSender::BindingRequest STUNPacketSender::BuildBindingRequest() {
  BindingRequest request{};
  request[0] = 0x00;
  request[1] = 0x01;
  request[2] = 0x00;
  request[3] = 0x00;
  PutBigEndian(&request[4], 0x2112A442u);
  for (int i = 0; i < 3; ++i) PutBigEndian(&request[8 + 4 * i], NextRandom());
  return request;
}

}  // namespace mdl
