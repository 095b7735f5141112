#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "brisolutils/signal.h"
#include "sonvex/voice_channel_transport.h"

class ThreadSwitcher;

namespace webrtc {

// The RTP transport of one voice channel: the media library's UDP transport
// with a watch on what arrives. The RTP-packet signal fires on the thread
// that created the transport (the GUI thread) for the first packet and then
// for every tenth, so a call can tell that media flow; packet logs every 5 s.
// Held by shared pointer only: a packet being handled and a pending signal
// post keep the object alive.
class VoiceChannelTransport : public sonvex::VoiceChannelTransport,
                              public std::enable_shared_from_this<VoiceChannelTransport> {
 public:
  typedef Signal<void()> RtpPacketSignal;

  static std::shared_ptr<VoiceChannelTransport> Create(webrtc::VoENetwork* network, int channel, bool ipv6,
                                                       int sessionId);
  ~VoiceChannelTransport() override;

  void IncomingRTPPacket(const std::int8_t* data, std::size_t len, const char* fromIp,
                         std::uint16_t fromPort) override;

  RtpPacketSignal::Connection ConnectOnRTPPacket(const RtpPacketSignal::Slot& slot);
  void SetCallId(const std::wstring& callId);
  // Closes the sockets after a last packet log; nothing is received after it.
  void Destroy();

  // Off unless asked for: drops RTP datagrams of 2 to 140 bytes whose second
  // byte is 0x08 or 0x18 (unmarked payload type 8 or 24), a workaround for
  // one kind of broken gateway. Left on, it silences PCMA at 10 ms packets.
  void SetShortG711Drop(bool on) { dropShortG711_ = on; }
  static bool IsDroppedShortG711(const std::int8_t* data, std::size_t len);

 private:
  VoiceChannelTransport(webrtc::VoENetwork* network, int channel, bool ipv6, int sessionId);
  std::wstring CallId() const;
  std::wstring UseCase() const;

  const int channel_;
  RtpPacketSignal rtpPacket_;
  std::time_t firstPacketTime_ = 0;
  std::time_t lastLogTime_ = 0;
  std::atomic<int> packetCount_{0};
  mutable std::mutex callIdMutex_;  // the receive thread logs it
  std::wstring callId_ = L"?";
  const int sessionId_;
  std::shared_ptr<ThreadSwitcher> switcher_;
  std::atomic<bool> dropShortG711_{false};
  bool destroyed_ = false;
};

}  // namespace webrtc
