#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "sonvex/udp_transport_data.h"
#include "sonvex/voe_network.h"

namespace sonvex {

class SocketReactor;

// A channel's RTP and RTCP over UDP sockets of its own: RTP on a port, RTCP
// on the next. Registers itself as the channel's transport; received
// datagrams come to the two receive entries on the library's receive thread,
// which hand RTP and RTCP to the channel and drop anything else (STUN).
// The network interface must outlive the transport.
class VoiceChannelTransport : public webrtc::test::UdpTransportData, private webrtc::Transport {
 public:
  VoiceChannelTransport(webrtc::VoENetwork* network, int channel, bool ipv6);
  ~VoiceChannelTransport() override;
  VoiceChannelTransport(const VoiceChannelTransport&) = delete;
  VoiceChannelTransport& operator=(const VoiceChannelTransport&) = delete;

  // Binds RTP to `rtpPort` and RTCP to rtpPort + 1 on `localIp` (all
  // addresses of the family when null); -1 when either is taken or the
  // address is not one of the family. A second call rebinds.
  int SetLocalReceiver(std::uint16_t rtpPort, const char* localIp = nullptr);
  // -1 for an address that is not of the transport's family.
  int SetSendDestination(const char* ip, std::uint16_t rtpPort);
  // Sends raw bytes on the RTP socket (isRtcp 0) or the RTCP socket to the
  // destination; the number of bytes sent or -1.
  virtual int SendRaw(const std::int8_t* data, std::size_t len, int isRtcp);
  // Closes the sockets and deregisters from the channel; no receive entry
  // runs after it returns. Called by the destructor too.
  void Destroy();

  void IncomingRTPPacket(const std::int8_t* data, std::size_t len, const char* fromIp,
                         std::uint16_t fromPort) override;
  void IncomingRTCPPacket(const std::int8_t* data, std::size_t len, const char* fromIp,
                          std::uint16_t fromPort) override;

  int Channel() const { return channel_; }
  // Datagrams sent (RTP, RTCP and raw) and datagrams read whose receive
  // entry has returned.
  std::uint64_t DatagramsSent() const { return sent_.load(); }
  std::uint64_t DatagramsHandled() const { return handled_.load(); }
  // RTP packets dropped as another sender's than the peer (see
  // IncomingRTPPacket).
  std::uint64_t StrayPacketsDropped() const { return strays_.load(); }

 private:
  int SendPacket(int channel, const void* data, std::size_t len) override;
  int SendRTCPPacket(int channel, const void* data, std::size_t len) override;
  int SendTo(int fd, const void* data, std::size_t len, bool rtcp);
  void CloseSockets();
  void ReadSocket(int fd, bool rtcp);
  // Whether a packet from there is a stray sender's: the peer was heard
  // from our destination, and this is not it.
  bool FromAnotherSource(const char* fromIp, std::uint16_t fromPort);

  webrtc::VoENetwork* network_;
  const int channel_;
  const bool ipv6_;
  std::shared_ptr<SocketReactor> reactor_;
  std::mutex mutex_;
  bool destroyed_ = false;
  int rtpFd_ = -1, rtcpFd_ = -1;
  int rtpWatch_ = 0, rtcpWatch_ = 0;
  bool haveDestination_ = false;
  struct Destination;
  std::unique_ptr<Destination> destination_;
  // A packet came from the destination since it was set.
  bool peerHeard_ = false;
  std::atomic<std::uint64_t> strays_{0};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<std::uint64_t> handled_{0};
};

}  // namespace sonvex
