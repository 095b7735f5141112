#include "support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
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

// The lowest port the kernel hands out by itself (32768 unless set otherwise).
int EphemeralLow() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  return range >> low && low > 0 ? low : 32768;
}

// The first of `count` consecutive ports free for each of `types`, picked
// at random below the ephemeral range.
std::uint16_t FreePortsBelowEphemeral(int count, std::initializer_list<int> types) {
  constexpr int kLowest = 10000;
  const int highest = EphemeralLow() - count;
  if (highest < kLowest) throw std::runtime_error("FreePorts: the ephemeral range leaves no room");
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> base(kLowest, highest);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int first = base(random);
    bool all = true;
    for (int i = 0; i < count && all; ++i) {
      for (const int type : types) all = all && IsFree(static_cast<std::uint16_t>(first + i), type);
    }
    if (all) return static_cast<std::uint16_t>(first);
  }
  throw std::runtime_error("FreePorts: no free range found");
}

}  // namespace

std::uint16_t FreeStablePorts(int count) { return FreePortsBelowEphemeral(count, {SOCK_STREAM, SOCK_DGRAM}); }
std::uint16_t FreeTcpPort() { return FreeTcpPorts(1); }
std::uint16_t FreeTcpPorts(int count) { return FreePortsBelowEphemeral(count, {SOCK_STREAM}); }
std::uint16_t FreeUdpPorts(int count) { return FreePortsBelowEphemeral(count, {SOCK_DGRAM}); }

}  // namespace testsupport
