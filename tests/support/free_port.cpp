#include "support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace testsupport {
namespace {

// True when `port` can be bound on 127.0.0.1 and ::1 right now.
bool IsFree(std::uint16_t port, int type = SOCK_STREAM) {
  int v4 = socket(AF_INET, type, 0);
  sockaddr_in a4{};
  a4.sin_family = AF_INET;
  a4.sin_port = htons(port);
  a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = v4 >= 0 && bind(v4, reinterpret_cast<sockaddr*>(&a4), sizeof a4) == 0;
  if (v4 >= 0) close(v4);
  if (!ok) return false;
  int v6 = socket(AF_INET6, type, 0);
  if (v6 < 0) return true;  // no IPv6 on this machine: v4 decides
  sockaddr_in6 a6{};
  a6.sin6_family = AF_INET6;
  a6.sin6_port = htons(port);
  a6.sin6_addr = in6addr_loopback;
  ok = bind(v6, reinterpret_cast<sockaddr*>(&a6), sizeof a6) == 0;
  close(v6);
  return ok;
}

std::uint16_t KernelPickedPort(int type = SOCK_STREAM) {
  int fd = socket(AF_INET, type, 0);
  if (fd < 0) throw std::runtime_error("FreeTcpPort: no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    throw std::runtime_error("FreeTcpPort: bind failed");
  }
  close(fd);
  return ntohs(addr.sin_port);
}

std::uint16_t FreePorts(int count, int type) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const std::uint16_t first = KernelPickedPort(type);
    if (first + count > 65535) continue;
    bool all = true;
    for (int i = 0; i < count && all; ++i) all = IsFree(static_cast<std::uint16_t>(first + i), type);
    if (all) return first;
  }
  throw std::runtime_error("FreePorts: no free range found");
}

// The first port the kernel hands out to sockets bound to port 0 and to
// outgoing connections.
int FirstEphemeralPort() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 32768;
  range >> low;
  return low;
}

}  // namespace

std::uint16_t FreeTcpPort() { return FreeTcpPorts(1); }
std::uint16_t FreeTcpPorts(int count) { return FreePorts(count, SOCK_STREAM); }

// Media ports are bound by the peer only when its first call starts, long
// after they were picked: a kernel-picked port is by then often another
// test's RTP socket or connection. Below the ephemeral range only a port
// chosen like this one can take it.
std::uint16_t FreeUdpPorts(int count) {
  constexpr int kFirst = 10000;
  const int last = FirstEphemeralPort() - count;
  if (last <= kFirst) return FreePorts(count, SOCK_DGRAM);
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(kFirst, last);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int first = pick(random);
    bool all = true;
    for (int i = 0; i < count && all; ++i) all = IsFree(static_cast<std::uint16_t>(first + i), SOCK_DGRAM);
    if (all) return static_cast<std::uint16_t>(first);
  }
  throw std::runtime_error("FreeUdpPorts: no free range found");
}

}  // namespace testsupport
