#include "support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

int EphemeralLow() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  return range >> low ? low : 0;
}

// Below the ephemeral range: a port there is never given to a connection
// (or a closed one's TIME_WAIT) between the pick and the peer's bind.
TEST(FreePortTest, GivesPortsAboveThePrivilegedAndBelowTheEphemeralRange) {
  const int low = EphemeralLow();
  ASSERT_GT(low, 0);
  const struct {
    const char* name;
    int first;
    int count;
  } picks[] = {{"FreeTcpPort", testsupport::FreeTcpPort(), 1},
               {"FreeTcpPorts", testsupport::FreeTcpPorts(4), 4},
               {"FreeUdpPorts", testsupport::FreeUdpPorts(4), 4}};
  for (const auto& pick : picks) {
    EXPECT_GT(pick.first, 1024) << pick.name;
    EXPECT_LE(pick.first + pick.count, low) << pick.name;
  }
}

bool Binds(std::uint16_t port, int type) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  return bound;
}

// Ports a service is started on again must lie where the kernel gives no
// connection its client port, and be free for TCP and UDP alike.
TEST(FreePortTest, StablePortsLieBelowTheEphemeralRangeAndBindForTcpAndUdp) {
  const int low = EphemeralLow();
  ASSERT_GT(low, 0);
  const int count = 40;
  const int first = testsupport::FreeStablePorts(count);
  EXPECT_GT(first, 1024);
  EXPECT_LE(first + count, low);
  for (int port = first; port < first + count; ++port) {
    EXPECT_TRUE(Binds(static_cast<std::uint16_t>(port), SOCK_STREAM)) << port;
    EXPECT_TRUE(Binds(static_cast<std::uint16_t>(port), SOCK_DGRAM)) << port;
  }
}

}  // namespace
