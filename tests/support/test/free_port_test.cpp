#include "support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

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

// Where few ranges are left, the search still finds one, from any start,
// and says when there is none: with one free range of 45 among 22 000
// ports, random picks of a range missed it.
TEST(FreePortTest, TheOneFreeRangeLeftIsFoundFromEveryStart) {
  constexpr int kLowest = 10000, kLast = 32000, kCount = 45;
  struct Row {
    const char* name;
    std::set<int> freePorts;  // every other port is taken
    int expected;
  };
  std::set<int> oneRange, oneShort, lowestRange;
  for (int port = 20000; port < 20000 + kCount; ++port) oneRange.insert(port);
  for (int port = 20000; port < 20000 + kCount - 1; ++port) oneShort.insert(port);
  for (int port = kLowest; port < kLowest + kCount; ++port) lowestRange.insert(port);
  const Row rows[] = {
      {"one range in the middle", oneRange, 20000},
      {"one port short of a range", oneShort, -1},
      {"only the lowest range", lowestRange, kLowest},
      {"nothing free", {}, -1},
  };
  for (const Row& row : rows) {
    for (const int start : {kLowest, 15000, 20000, 20001, 25000, kLast}) {
      SCOPED_TRACE(std::string(row.name) + ", from " + std::to_string(start));
      int looks = 0;
      const int found = testsupport::FindFreeRun(kLowest, kLast, start, [&](int first) {
        ++looks;
        for (int i = 0; i < kCount; ++i) {
          if (row.freePorts.count(first + i) == 0) return i;
        }
        return -1;
      });
      EXPECT_EQ(found, row.expected);
      EXPECT_LE(looks, kLast - kLowest + 1) << "each range looked at once at most";
    }
  }
}

}  // namespace
