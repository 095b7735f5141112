#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <boost/noncopyable.hpp>

namespace webrtc {
class VoiceChannelTransport;
}

namespace mdl {

class IOneShotTimer;
class ITimerSource;

// Keeps a NAT binding of a call's RTP socket open: a STUN Binding Request to
// the send destination at Start and then every interval, until stopped or
// until the transport is gone.
class STUNPacketSender : private boost::noncopyable {
 public:
  static constexpr int kDefaultIntervalMs = 15000;
  typedef std::array<std::uint8_t, 20> BindingRequest;

  STUNPacketSender(std::weak_ptr<webrtc::VoiceChannelTransport> transport, int intervalMs, ITimerSource& timers);
  virtual ~STUNPacketSender();

  virtual void Start();
  virtual void Stop();
  bool IsRunning() const { return timer_ != nullptr; }

  void SendBindingRequest();
  // RFC 5389 header without attributes: type 0x0001, length 0, the magic
  // cookie and a random transaction id.
  static BindingRequest BuildBindingRequest();

 private:
  void Arm();

  std::weak_ptr<webrtc::VoiceChannelTransport> transport_;
  const int intervalMs_;
  ITimerSource& timers_;
  std::unique_ptr<IOneShotTimer> timer_;
};

}  // namespace mdl
