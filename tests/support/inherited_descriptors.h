#pragma once
// What of this process a program it starts would hold. The child is started
// as the web engine starts its processes (every descriptor left as it is)
// and lists what it holds from /proc/<pid>/fd; sockets are picked by the
// ports of their ends.
//
//   const auto ours = testsupport::SocketsOnPorts({server.getPort()});
//   EXPECT_EQ(testsupport::HeldByAChild(ours), std::vector<std::string>{});

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/spawned_process.h"

namespace testsupport {

// The port of an IPv4 or IPv6 address; 0 for any other kind.
inline int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

// Which end of a socket names its port.
enum class End { Local, Peer, Either };

// "socket:[<inode>]" of each IP socket of this process whose local or peer
// port (as `end` says) is one of `ports` (every one when `ports` is empty),
// as a child's /proc/<pid>/fd names it.
inline std::set<std::string> SocketsOnPorts(const std::set<int>& ports, End end = End::Either) {
  std::set<std::string> sockets;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    const int localPort = getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 ? PortOf(local) : 0;
    const int peerPort = getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 ? PortOf(peer) : 0;
    if (localPort == 0 && peerPort == 0) continue;
    const bool byLocal = end != End::Peer && (ports.empty() || ports.count(localPort));
    const bool byPeer = end != End::Local && (ports.empty() || ports.count(peerPort));
    if (byLocal || byPeer) sockets.insert("socket:[" + std::to_string(st.st_ino) + "]");
  }
  return sockets;
}

// What each descriptor of a program started now names (a path,
// "socket:[<inode>]", "pipe:[<inode>]"), its notify descriptor included.
// That one is number 3 in the child: whatever this process has as 3 is
// not seen.
inline std::vector<std::string> DescriptorsOfAChild() {
  SpawnedProcess child({"sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done >&3"});
  std::vector<std::string> names;
  while (const std::optional<std::string> line = child.ReadLine(std::chrono::milliseconds(5000))) {
    names.push_back(*line);
  }
  return names;
}

// Those of `sockets` that a program started now holds. One that is this
// process's descriptor 3 and inheritable is reported too: the child's
// notify descriptor takes its place, so the child cannot tell.
inline std::vector<std::string> HeldByAChild(const std::set<std::string>& sockets) {
  std::vector<std::string> held;
  std::error_code error;
  const std::string three = std::filesystem::read_symlink("/proc/self/fd/3", error).string();
  const int flags = ::fcntl(3, F_GETFD);
  if (!error && sockets.count(three) && flags >= 0 && (flags & FD_CLOEXEC) == 0) {
    held.push_back(three + " (descriptor 3, hidden from the child)");
  }
  for (const std::string& name : DescriptorsOfAChild()) {
    if (sockets.count(name)) held.push_back(name);
  }
  return held;
}

}  // namespace testsupport
