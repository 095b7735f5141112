#include "support/free_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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

// Small picks scattered over the room, each with its closed connections
// in TIME_WAIT for a minute, left no run of 45 free ports between them
// (five runs side by side: the sandboxes of four failed to start). Large ranges
// have a part of the room on a grid of their own; each kind goes to the
// other's part only when its own has no room.
TEST(FreePortTest, LargeRangesKeepAGridOfTheirOwnThatSmallPicksStayOutOf) {
  constexpr int kLowest = 10000, kEphemeral = 32768;
  constexpr int kSplit = kLowest + (kEphemeral - kLowest) * 2 / 5;
  struct Row {
    const char* name;
    int count;
    std::function<bool(int)> taken;
    // What the found range must be; nullptr: none.
    std::function<bool(int)> expected;
  };
  const auto onTheGrid = [](int count) {
    return [count](int first) { return first >= kSplit && (first - kSplit) % count == 0 && first + count <= kEphemeral; };
  };
  const auto below = [](int count) { return [count](int first) { return first >= kLowest && first + count <= kSplit; }; };
  const Row rows[] = {
      {"a large range beside small picks on every 20th port below", 45,
       [](int port) { return port < kSplit && port % 20 == 0; }, onTheGrid(45)},
      {"a port taken in a slot passes the whole slot", 45,
       [](int port) { return port >= kSplit && port < kSplit + 45 * 100 && port % 45 == 44; },
       [](int first) { return first >= kSplit + 45 * 100 && (first - kSplit) % 45 == 0; }},
      {"every slot holds a taken port: the lower part", 45,
       [](int port) { return port >= kSplit && (port - kSplit) % 45 == 7; }, below(45)},
      {"a small pick stays below the grid", 1, [](int) { return false; }, below(1)},
      {"a run of six among scattered ports below", 6, [](int port) { return port < kSplit && port % 7 == 0; },
       below(6)},
      {"the lower part full: a small pick on the grid", 2, [](int port) { return port < kSplit; }, onTheGrid(2)},
      {"nothing free", 45, [](int) { return true; }, nullptr},
  };
  for (const Row& row : rows) {
    for (const unsigned pick : {0u, 1u, 777u, 123456789u, 4294967295u}) {
      SCOPED_TRACE(std::string(row.name) + ", pick " + std::to_string(pick));
      const int found = testsupport::FindFreeRange(kLowest, kEphemeral, row.count, pick, [&](int first) {
        for (int i = 0; i < row.count; ++i) {
          if (row.taken(first + i)) return i;
        }
        return -1;
      });
      if (!row.expected) {
        EXPECT_EQ(found, -1);
        continue;
      }
      ASSERT_GE(found, 0);
      EXPECT_TRUE(row.expected(found)) << found;
      for (int port = found; port < found + row.count; ++port) EXPECT_FALSE(row.taken(port)) << port;
    }
  }
}

// A picked range stays this process's (another process's pick meets its
// lock) until it is let go; then it is another's to take.
TEST(FreePortTest, APickedRangeIsHeldUntilItIsLetGo) {
  const int first = testsupport::FreeStablePorts(45);
  const std::string folder = "/tmp/vozerudiv-test-ports-" + std::to_string(getuid());
  const auto lockable = [&](int port) {
    // Another open file description: its flock meets this process's own as another process's would.
    const int fd = open((folder + "/" + std::to_string(port)).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked;
  };
  for (const int port : {first, first + 22, first + 44}) EXPECT_FALSE(lockable(port)) << port;
  testsupport::ReleasePorts(first, 45);
  for (const int port : {first, first + 22, first + 44}) EXPECT_TRUE(lockable(port)) << port;
}

}  // namespace
