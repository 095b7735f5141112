#include "platform/loopback_peer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

bool SameEnd(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// Shuts the connection between the two ends if descriptor `fd` still is
// it. The owner may close the descriptor meanwhile and the number be given
// to another socket: the copy holds what it names while it is checked and
// shut.
bool ShutDown(int fd, const sockaddr_in& ours, const sockaddr_in& theirs) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  sockaddr_in local{}, remote{};
  socklen_t localLength = sizeof local;
  socklen_t remoteLength = sizeof remote;
  const bool same = getsockname(copy, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
                    localLength == sizeof local && SameEnd(local, ours) &&
                    getpeername(copy, reinterpret_cast<sockaddr*>(&remote), &remoteLength) == 0 &&
                    remoteLength == sizeof remote && SameEnd(remote, theirs);
  const bool shut = same && ::shutdown(copy, SHUT_RDWR) == 0;
  close(copy);
  return shut;
}

}  // namespace

std::optional<uid_t> LoopbackPeerUser(const std::string& ourAddress, int ourPort, const std::string& theirAddress,
                                      int theirPort) {
  sockaddr_in ours{}, theirs{};
  if (!End(ourAddress, ourPort, ours) || !End(theirAddress, theirPort, theirs)) return std::nullopt;
  if (const std::optional<uid_t> owner = SocketOwner(theirs, ours)) return owner;
  return PeerOfKernelEnds(KernelAddress(theirs), KernelAddress(ours));
}

std::size_t SweepLoopbackConnections(const std::string& ourAddress, int ourPort, uid_t user, std::size_t perAddress,
                                     std::set<std::uint64_t>& kept) {
  sockaddr_in ours{};
  if (!End(ourAddress, ourPort, ours)) return 0;
  struct Accepted {
    int fd;
    sockaddr_in peer;
    std::uint64_t key;
    bool known;
  };
  std::vector<Accepted> accepted;
  {
    const std::unique_ptr<DIR, int (*)(DIR*)> descriptors(opendir("/proc/self/fd"), &closedir);
    if (!descriptors) return 0;
    while (const dirent* entry = readdir(descriptors.get())) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (end == entry->d_name || *end != '\0' || fd == dirfd(descriptors.get())) continue;
      sockaddr_in local{}, remote{};
      socklen_t length = sizeof local;
      if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
          length != sizeof local || !SameEnd(local, ours)) {
        continue;
      }
      // The listening socket has no peer.
      length = sizeof remote;
      if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&remote), &length) != 0 ||
          length != sizeof remote || remote.sin_family != AF_INET) {
        continue;
      }
      const std::uint64_t key =
          (static_cast<std::uint64_t>(ntohl(remote.sin_addr.s_addr)) << 16) | ntohs(remote.sin_port);
      accepted.push_back({static_cast<int>(fd), remote, key, kept.count(key) > 0});
    }
  }
  // Those kept before keep their place: a newcomer never pushes one out.
  std::stable_partition(accepted.begin(), accepted.end(), [](const Accepted& a) { return a.known; });
  std::map<std::uint32_t, std::size_t> perPeer;
  std::set<std::uint64_t> keeping;
  std::size_t shut = 0;
  for (const Accepted& connection : accepted) {
    std::size_t& held = perPeer[connection.peer.sin_addr.s_addr];
    bool keep = held < perAddress;
    if (keep && !connection.known) {
      std::optional<uid_t> owner = SocketOwner(connection.peer, ours);
      if (!owner) owner = PeerOfKernelEnds(KernelAddress(connection.peer), KernelAddress(ours));
      keep = owner && *owner == user;
    }
    if (keep) {
      ++held;
      keeping.insert(connection.key);
    } else if (ShutDown(connection.fd, ours, connection.peer)) {
      ++shut;
    }
  }
  kept = std::move(keeping);
  return shut;
}

}  // namespace platform
