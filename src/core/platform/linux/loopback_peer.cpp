#include "platform/loopback_peer.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// The owner of the TCP socket whose local end is `local` and remote end
// `remote`, asked of the kernel for that one socket (sock_diag); nothing
// when the kernel does not answer. Reading the whole socket table instead
// takes milliseconds on a machine with thousands of sockets.
std::optional<uid_t> SocketOwner(const sockaddr_in& local, const sockaddr_in& remote) {
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = local.sin_port;
  message.request.id.idiag_dport = remote.sin_port;
  message.request.id.idiag_src[0] = local.sin_addr.s_addr;
  message.request.id.idiag_dst[0] = remote.sin_addr.s_addr;
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<uid_t> owner;
  if (sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof message)) {
    alignas(nlmsghdr) char answer[8192];
    const ssize_t length = recv(fd, answer, sizeof answer, 0);
    auto* reply = reinterpret_cast<nlmsghdr*>(answer);
    if (length > 0 && NLMSG_OK(reply, static_cast<unsigned>(length)) && reply->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
        reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      owner = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply))->idiag_uid;
    }
  }
  close(fd);
  return owner;
}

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
  // The peer's socket is the one whose local end is our remote one and back.
  if (const std::optional<uid_t> owner = SocketOwner(theirs, ours)) return owner;
  return PeerOfKernelEnds(KernelAddress(theirs), KernelAddress(ours));
}

namespace {

bool End(const std::string& address, int port, sockaddr_in& end) {
  if (inet_pton(AF_INET, address.c_str(), &end.sin_addr) != 1 || port <= 0 || port > 65535) return false;
  end.sin_family = AF_INET;
  end.sin_port = htons(static_cast<std::uint16_t>(port));
  return true;
}

}  // namespace

std::optional<uid_t> LoopbackPeerUser(const std::string& ourAddress, int ourPort, const std::string& theirAddress,
                                      int theirPort) {
  sockaddr_in ours{}, theirs{};
  if (!End(ourAddress, ourPort, ours) || !End(theirAddress, theirPort, theirs)) return std::nullopt;
  if (const std::optional<uid_t> owner = SocketOwner(theirs, ours)) return owner;
  return PeerOfKernelEnds(KernelAddress(theirs), KernelAddress(ours));
}

}  // namespace platform
