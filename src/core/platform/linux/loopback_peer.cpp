#include "platform/loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

namespace {

// "0100007F:2328" as /proc/net/tcp writes 127.0.0.1:9000.
std::string KernelAddress(const sockaddr_in& address) {
  char text[32];
  std::snprintf(text, sizeof text, "%08X:%04X", address.sin_addr.s_addr, ntohs(address.sin_port));
  return text;
}

}  // namespace

namespace {

std::optional<uid_t> PeerOfKernelEnds(const std::string& local, const std::string& remote) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, localAddress, remoteAddress, state, queues, timer, retransmits;
    unsigned long uid = 0;
    if (!(fields >> slot >> localAddress >> remoteAddress >> state >> queues >> timer >> retransmits >> uid)) continue;
    if (localAddress == local && remoteAddress == remote) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uid_t> LoopbackPeerUser(int fd) {
  sockaddr_in ours{}, theirs{};
  socklen_t length = sizeof ours;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &length) != 0 || ours.sin_family != AF_INET) {
    return std::nullopt;
  }
  length = sizeof theirs;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &length) != 0) return std::nullopt;
  // The peer's socket is the row whose local end is our remote one and back.
  return PeerOfKernelEnds(KernelAddress(theirs), KernelAddress(ours));
}

std::optional<uid_t> LoopbackPeerUser(const std::string& ourAddress, int ourPort, const std::string& theirAddress,
                                      int theirPort) {
  sockaddr_in ours{}, theirs{};
  if (inet_pton(AF_INET, ourAddress.c_str(), &ours.sin_addr) != 1 ||
      inet_pton(AF_INET, theirAddress.c_str(), &theirs.sin_addr) != 1 || ourPort <= 0 || ourPort > 65535 ||
      theirPort <= 0 || theirPort > 65535) {
    return std::nullopt;
  }
  ours.sin_port = htons(static_cast<std::uint16_t>(ourPort));
  theirs.sin_port = htons(static_cast<std::uint16_t>(theirPort));
  return PeerOfKernelEnds(KernelAddress(theirs), KernelAddress(ours));
}

}  // namespace platform
