#include "sonvex/voice_channel_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "sonvex/rtp_packet.h"
#include "sonvex/socket_reactor.h"
#include "sonvex/trace.h"

namespace sonvex {

struct VoiceChannelTransport::Destination {
  sockaddr_storage rtp{};
  sockaddr_storage rtcp{};
  socklen_t length = 0;
};

namespace {

bool MakeAddress(bool ipv6, const char* ip, std::uint16_t port, sockaddr_storage& out, socklen_t& length) {
  std::memset(&out, 0, sizeof out);
  if (ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&out);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    if (ip) {
      if (inet_pton(AF_INET6, ip, &a->sin6_addr) != 1) return false;
    } else {
      a->sin6_addr = in6addr_any;
    }
    length = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&out);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    if (ip) {
      if (inet_pton(AF_INET, ip, &a->sin_addr) != 1) return false;
    } else {
      a->sin_addr.s_addr = htonl(INADDR_ANY);
    }
    length = sizeof(sockaddr_in);
  }
  return true;
}

int OpenBound(bool ipv6, const char* ip, std::uint16_t port) {
  sockaddr_storage address;
  socklen_t length = 0;
  if (!MakeAddress(ipv6, ip, port, address, length)) return -1;
  int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The same address and port (of one family).
bool SameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET6) {
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
  }
  const auto& x = reinterpret_cast<const sockaddr_in&>(a);
  const auto& y = reinterpret_cast<const sockaddr_in&>(b);
  return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
}

}  // namespace

VoiceChannelTransport::VoiceChannelTransport(webrtc::VoENetwork* network, int channel, bool ipv6)
    : network_(network), channel_(channel), ipv6_(ipv6), reactor_(SocketReactor::Get()),
      destination_(std::make_unique<Destination>()) {
  if (network_) network_->RegisterExternalTransport(channel_, *this);
}

VoiceChannelTransport::~VoiceChannelTransport() { Destroy(); }

void VoiceChannelTransport::CloseSockets() {
  // Without the lock: a handler running now may be waiting for the channel,
  // whose holder (the audio thread) may be waiting for our lock. The
  // reactor runs no handler of ours after Remove returns, so the
  // descriptors can go then.
  int rtpWatch, rtcpWatch, rtp, rtcp;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rtpWatch = rtpWatch_;
    rtcpWatch = rtcpWatch_;
    rtp = rtpFd_;
    rtcp = rtcpFd_;
    rtpWatch_ = rtcpWatch_ = 0;
    rtpFd_ = rtcpFd_ = -1;
  }
  if (rtpWatch) reactor_->Remove(rtpWatch);
  if (rtcpWatch) reactor_->Remove(rtcpWatch);
  if (rtp >= 0) close(rtp);
  if (rtcp >= 0) close(rtcp);
}

int VoiceChannelTransport::SetLocalReceiver(std::uint16_t rtpPort, const char* localIp) {
  if (rtpPort == 0 || rtpPort == 65535) return -1;
  int rtp = OpenBound(ipv6_, localIp, rtpPort);
  if (rtp < 0) return -1;
  int rtcp = OpenBound(ipv6_, localIp, static_cast<std::uint16_t>(rtpPort + 1));
  if (rtcp < 0) {
    close(rtp);
    return -1;
  }
  CloseSockets();
  std::lock_guard<std::mutex> lock(mutex_);
  if (destroyed_) {
    close(rtp);
    close(rtcp);
    return -1;
  }
  rtpFd_ = rtp;
  rtcpFd_ = rtcp;
  rtpWatch_ = reactor_->Add(rtp, [this, rtp] { ReadSocket(rtp, false); });
  rtcpWatch_ = reactor_->Add(rtcp, [this, rtcp] { ReadSocket(rtcp, true); });
  return 0;
}

int VoiceChannelTransport::SetSendDestination(const char* ip, std::uint16_t rtpPort) {
  if (!ip || rtpPort == 0 || rtpPort == 65535) return -1;
  Destination d;
  socklen_t length = 0;
  if (!MakeAddress(ipv6_, ip, rtpPort, d.rtp, length)) return -1;
  MakeAddress(ipv6_, ip, static_cast<std::uint16_t>(rtpPort + 1), d.rtcp, length);
  d.length = length;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!haveDestination_ || !SameEndpoint(destination_->rtp, d.rtp)) peerHeard_ = false;
  *destination_ = d;
  haveDestination_ = true;
  return 0;
}

int VoiceChannelTransport::SendTo(int fd, const void* data, std::size_t len, bool rtcp) {
  if (fd < 0 || !haveDestination_) return -1;
  const sockaddr_storage& to = rtcp ? destination_->rtcp : destination_->rtp;
  ssize_t n = sendto(fd, data, len, 0, reinterpret_cast<const sockaddr*>(&to), destination_->length);
  if (n < 0) return -1;
  ++sent_;
  return static_cast<int>(n);
}

int VoiceChannelTransport::SendRaw(const std::int8_t* data, std::size_t len, int isRtcp) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (destroyed_) return -1;
  return SendTo(isRtcp ? rtcpFd_ : rtpFd_, data, len, isRtcp != 0);
}

int VoiceChannelTransport::SendPacket(int, const void* data, std::size_t len) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (destroyed_) return -1;
  return SendTo(rtpFd_, data, len, false);
}

int VoiceChannelTransport::SendRTCPPacket(int, const void* data, std::size_t len) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (destroyed_) return -1;
  return SendTo(rtcpFd_, data, len, true);
}

void VoiceChannelTransport::Destroy() {
  // Deregister first: the audio thread may be sending through us and holds
  // the channel while it does; after this no send comes.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (destroyed_) return;
    destroyed_ = true;
  }
  if (network_) network_->DeRegisterExternalTransport(channel_);
  CloseSockets();
}

void VoiceChannelTransport::ReadSocket(int fd, bool rtcp) {
  std::int8_t buffer[kMaxPacketBytes + 64];
  for (;;) {
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) return;  // nothing more to read now
    if (static_cast<std::size_t>(n) > kMaxPacketBytes) {  // truncated: not ours
      ++handled_;
      continue;
    }
    char ip[INET6_ADDRSTRLEN] = "";
    std::uint16_t port = 0;
    if (from.ss_family == AF_INET6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&from);
      inet_ntop(AF_INET6, &a->sin6_addr, ip, sizeof ip);
      port = ntohs(a->sin6_port);
    } else if (from.ss_family == AF_INET) {
      auto* a = reinterpret_cast<sockaddr_in*>(&from);
      inet_ntop(AF_INET, &a->sin_addr, ip, sizeof ip);
      port = ntohs(a->sin_port);
    }
    if (rtcp)
      IncomingRTCPPacket(buffer, static_cast<std::size_t>(n), ip, port);
    else
      IncomingRTPPacket(buffer, static_cast<std::size_t>(n), ip, port);
    ++handled_;
  }
}

bool VoiceChannelTransport::FromAnotherSource(const char* fromIp, std::uint16_t fromPort) {
  sockaddr_storage from{};
  socklen_t length = 0;
  const bool parsed = fromIp && MakeAddress(ipv6_, fromIp, fromPort, from, length);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!haveDestination_) return false;
  if (parsed && SameEndpoint(from, destination_->rtp)) {
    peerHeard_ = true;
    return false;
  }
  return peerHeard_;
}

void VoiceChannelTransport::IncomingRTPPacket(const std::int8_t* data, std::size_t len, const char* fromIp,
                                              std::uint16_t fromPort) {
  // STUN answers and anything else that is not RTP stop here, before the
  // channel (and its decryption) sees them.
  if (!LooksLikeRtp(reinterpret_cast<const std::uint8_t*>(data), len)) return;
  // Once the peer has sent from the address we send to (symmetric RTP),
  // packets from elsewhere are another sender's: the peer of an earlier
  // call still streaming to this port, whose packets between the peer's
  // would have the channel start playout over on every alternation and
  // play the stray, not the peer. A peer behind a NAT never sends from
  // the address it gave, and is taken from wherever it sends.
  if (FromAnotherSource(fromIp, fromPort)) {
    ++strays_;
    return;
  }
  if (network_) network_->ReceivedRTPPacket(channel_, data, len);
}

void VoiceChannelTransport::IncomingRTCPPacket(const std::int8_t* data, std::size_t len, const char*, std::uint16_t) {
  auto* p = reinterpret_cast<const std::uint8_t*>(data);
  if (len < 8 || (p[0] >> 6) != 2 || p[1] < 192 || p[1] > 223) return;
  if (network_) network_->ReceivedRTCPPacket(channel_, data, len);
}

}  // namespace sonvex
