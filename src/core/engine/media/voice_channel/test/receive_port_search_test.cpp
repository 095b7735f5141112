/*
 * Runs mdl::SearchReceivePort against a pretend set of busy ports instead of real sockets. Search
 * hands the function a bind callback that records each try in Ports, so a test can check the port
 * found, the order of tries and the next-port value that callers carry from one search to the
 * following one.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/media/voice_channel/receive_port_search.h"
#include "engine/media/voice_channel/ridi_zoziveviz.h"

namespace {

// Ports the test pretends are taken; every try is recorded.
struct Ports {
  std::set<int> busy;
  std::vector<int> tried;
  // Zero means the port was bound and ends the search; -1 makes it go on to the next candidate.
  int Bind(std::uint16_t port) {
    tried.push_back(port);
    return busy.count(port) ? -1 : 0;
  }
};

std::uint16_t Search(Ports& ports, std::uint16_t& next, int start, int stop) {
  return mdl::SearchReceivePort(
      next, start, stop, [&ports](std::uint16_t p) { return ports.Bind(p); }, [] { return 8017; });
}

TEST(ReceivePortSearch, TakesTheNextFreePortAndMovesOnByTwo) {
  Ports ports;
  ports.busy = {49152};
  std::uint16_t next = 49152;
  EXPECT_EQ(49154, Search(ports, next, 49152, 60000));
  EXPECT_EQ(49156, next);
  EXPECT_EQ((std::vector<int>{49152, 49154}), ports.tried);
}

TEST(ReceivePortSearch, AllBusyTriesEachCandidateOnceInRangeThenThrowsTheLibraryCode) {
  struct Case {
    int start, stop;
    std::uint16_t next;
    std::size_t candidates;
  };
  // The last row is a range reaching the top of the port space: the search
  // still ends and never offers a port whose RTCP port would not exist.
  const Case cases[] = {{100, 110, 104, 5}, {100, 110, 100, 5}, {100, 111, 108, 6}, {65500, 70000, 65530, 18}};
  // Candidates run from start in steps of two and stay below stop: 100 to 110 gives 100, 102, 104,
  // 106 and 108, five in all, and a stop of 111 adds 110. From 65500 up to 65534 there are 18.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Ports ports;
    for (int p = 0; p < 65536; ++p) ports.busy.insert(p);
    std::uint16_t next = c.next;
    try {
      Search(ports, next, c.start, c.stop);
      ADD_FAILURE() << "no port was free";
    } catch (const RidiZoziveviz& e) {
      EXPECT_STREQ("VoiceEngine::InitRecPort", e.what());
      EXPECT_EQ(8017, e.Code());
    }
    EXPECT_EQ(c.candidates, ports.tried.size());
    EXPECT_EQ(c.candidates, std::set<int>(ports.tried.begin(), ports.tried.end()).size());
    for (int p : ports.tried) {
      EXPECT_GE(p, c.start);
      EXPECT_LT(p, c.stop);
      EXPECT_LE(p, 65534);
    }
    EXPECT_EQ(c.next, next) << "a failed search leaves the next port";
  }
}

TEST(ReceivePortSearch, WrapsToTheStartWhenTheEndIsBusyAndNeverTriesTheStopPort) {
  Ports ports;
  ports.busy = {108};
  std::uint16_t next = 108;
  EXPECT_EQ(100, Search(ports, next, 100, 110));
  EXPECT_EQ((std::vector<int>{108, 100}), ports.tried);
  EXPECT_EQ(102, next);
}

TEST(ReceivePortSearch, ANextPortOutsideTheRangeStartsAtTheStart) {
  Ports ports;
  std::uint16_t next = 40000;
  EXPECT_EQ(49152, Search(ports, next, 49152, 60000));
  // 59998 is the last candidate below 60000; two more would reach the stop port, so next returns
  // to 49152.
  next = 59998;
  EXPECT_EQ(59998, Search(ports, next, 49152, 60000));
  EXPECT_EQ(49152, next) << "past the last candidate the next search starts again at the bottom";
}

}  // namespace
