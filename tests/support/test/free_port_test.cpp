#include "support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(FreePortTest, GivesUsablePortsAbovePrivilegedRange) {
  const auto port = testsupport::FreeTcpPort();
  EXPECT_GT(port, 1024);
  const auto first = testsupport::FreeTcpPorts(4);
  EXPECT_GT(first, 1024);
  EXPECT_LE(first + 4, 65535);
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
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  ASSERT_TRUE(range >> low);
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
