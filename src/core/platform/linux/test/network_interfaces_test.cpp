/*
 * Tests the view of the machine's interfaces, addresses and routes, and the connection state
 * derived from it for a given server. Apart from one test on the machine's own loopback, each test
 * runs its body on a thread with a network namespace of its own, where ip switches links and adds
 * addresses. The body returns a reason when its surroundings cannot be set up, and the test then
 * skips itself with that text. The cable tests also run a monitor on the GLib loop and wait for
 * its reports.
 */
#include "platform/linux/network_interfaces.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/network_changes.h"
#include "platform/linux/network_monitor.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using mdl::network::Adapter;
using mdl::network::AddressFamily;
using mdl::network::ConnectionState;
using mdl::network::NetworkMonitor;
using mdl::network::SystemNetworkSource;
using testing::AllOf;
using testing::Contains;
using testing::Field;

// Returns a copy, so the result stays valid when the list passed in is a temporary, as it is in
// most calls here.
std::optional<Adapter> FindAdapter(const std::vector<Adapter>& adapters, const std::string& name) {
  const auto found =
      std::find_if(adapters.begin(), adapters.end(), [&](const Adapter& adapter) { return adapter.name == name; });
  return found == adapters.end() ? std::nullopt : std::optional<Adapter>(*found);
}

// Goes by the flag and not by the name "lo", and gives nothing when no adapter has it.
std::optional<Adapter> TheLoopback(const std::vector<Adapter>& adapters) {
  const auto found = std::find_if(adapters.begin(), adapters.end(), [](const Adapter& a) { return a.loopback; });
  return found == adapters.end() ? std::nullopt : std::optional<Adapter>(*found);
}

bool Lists(const Adapter& adapter, const std::string& address) {
  return std::find(adapter.addresses.begin(), adapter.addresses.end(), address) != adapter.addresses.end();
}

struct Checked {
  ConnectionState state;
  std::string address;
};

// The address goes in as the one held so far and comes out as the check left it, so a caller can
// see whether a failed check cleared it.
Checked Check(const std::wstring& target, const std::string& held = "") {
  SystemNetworkSource source;
  std::string address = held;
  const ConnectionState state = NetworkMonitor::CheckInterfaces(source, target, address);
  return {state, address};
}

// Narrows character by character, which is enough for the plain ASCII targets used here.
std::string Show(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// What a check towards the target gives.
struct CheckCase {
  std::wstring target;
  ConnectionState state;
  std::string address;
};

void ExpectChecks(const std::vector<CheckCase>& cases) {
  // The expectations do not stop the loop, so one run shows each target that came out wrong.
  for (const CheckCase& c : cases) {
    const Checked checked = Check(c.target);
    EXPECT_EQ(checked.state, c.state) << Show(c.target);
    EXPECT_EQ(checked.address, c.address) << Show(c.target);
  }
}

// Runs iproute2's ip in the calling thread's network namespace; true when it succeeded.
bool Ip(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string name = "ip";
  argv.push_back(name.data());
  // posix_spawn wants pointers to writable characters. The copies provide them and must neither
  // move nor end before the call, so the vector is filled in full before any pointer is taken.
  std::vector<std::string> copies(arguments);
  for (std::string& argument : copies) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  // The first path that can be executed and started decides the result. A failing ip is not tried
  // again from another folder, since it may already have changed something.
  for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    pid_t child = 0;
    if (access(path, X_OK) != 0 || posix_spawn(&child, path, nullptr, nullptr, argv.data(), environ) != 0) {
      continue;
    }
    int status = 0;
    // A signal can interrupt the wait. Without another try, status would still be 0, which reads
    // as a successful exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return false;
}

// Runs the body on a thread that has moved into a network namespace of its own, holding only a
// loopback interface, switched off; what the thread starts (threads, ip) lives there too, and it
// all vanishes with the thread. Nothing there can reach another machine. The body may use the
// default GLib context while the calling thread waits here. Returns why the namespace could not be
// had, or the body's reason to give up (empty when it ran through).
std::string InIsolatedNetwork(const std::function<std::string()>& body) {
  // Written by the thread and read after the join, so it needs no lock.
  std::string outcome;
  std::thread isolated([&] {
    // unshare moves just the calling thread, so the rest of the process keeps its network. It
    // needs privileges, which is why a refusal becomes a reason to skip and not a failure.
    if (unshare(CLONE_NEWNET) != 0) {
      outcome = std::string("a network namespace of its own is needed (unshare: ") + std::strerror(errno) +
                "); run the tests as root to include it";
      return;
    }
    // A body returns a string, so it cannot use ASSERT macros or GTEST_SKIP, which return nothing.
    // It uses EXPECT for findings and a returned reason for surroundings it could not get.
    outcome = body();
  });
  isolated.join();
  return outcome;
}

// Interface flags follow a change of the link a little later than ip returns.
bool WaitForAdapter(const std::string& name, bool running) {
  SystemNetworkSource source;
  return testsupport::RunLoopUntil([&] {
    const std::optional<Adapter> adapter = FindAdapter(source.Adapters(), name);
    return adapter && adapter->running == running;
  });
}

const char* const kNoIp = "iproute2's ip is needed to set up the isolated network";

// Runs in the machine's own network, so it asks for no more than a loopback that is up. IPv6 may
// be switched off, hence the condition around ::1.
TEST(SystemNetworkSourceTest, SeesTheLoopback) {
  SystemNetworkSource source;
  const std::optional<Adapter> loopback = TheLoopback(source.Adapters());
  ASSERT_TRUE(loopback) << "getifaddrs listed no loopback interface";
  EXPECT_TRUE(loopback->up);
  EXPECT_TRUE(Lists(*loopback, "127.0.0.1"));

  EXPECT_EQ(source.LocalAddressTowards("127.0.0.1"), std::optional<std::string>("127.0.0.1"));
  if (Lists(*loopback, "::1")) {
    EXPECT_EQ(source.LocalAddressTowards("::1"), std::optional<std::string>("::1"));
  }
  // The lookup takes address literals and resolves no names. The last one is no address either, as
  // 300 does not fit in a byte.
  for (const char* notAnAddress : {"", "pbx.example.com", "10.0.0.300"}) {
    EXPECT_EQ(source.LocalAddressTowards(notAnAddress), std::nullopt) << notAnAddress;
  }

  EXPECT_THAT(source.Resolve("127.0.0.1"),
              Contains(AllOf(Field(&mdl::network::ResolvedAddress::family, AddressFamily::IPv4),
                             Field(&mdl::network::ResolvedAddress::text, "127.0.0.1"))));
  EXPECT_THAT(source.Resolve("::1"), Contains(AllOf(Field(&mdl::network::ResolvedAddress::family, AddressFamily::IPv6),
                                                    Field(&mdl::network::ResolvedAddress::text, "::1"))));
  EXPECT_TRUE(source.Resolve("").empty());
  EXPECT_TRUE(source.Resolve(std::string("127.0.0.1\0.example.com", 21)).empty());

  // The kernel sends to the whole of 127.0.0.0/8 from 127.0.0.1: a server there is on this machine.
  const Checked viaLoopback = Check(L"127.0.0.2");
  EXPECT_EQ(viaLoopback.state, mdl::network::Connected);
  EXPECT_EQ(viaLoopback.address, "127.0.0.1");
  const Checked loopbackTarget = Check(L"127.0.0.1");
  EXPECT_EQ(loopbackTarget.state, mdl::network::Connected);
  EXPECT_EQ(loopbackTarget.address, "127.0.0.1");
}

TEST(SystemNetworkSourceTest, ChecksInANetworkWithNothingButTheLoopback) {
  const std::string skipped = InIsolatedNetwork([]() -> std::string {
    SystemNetworkSource source;
    // A new network namespace starts with its loopback down: the interface is listed, but is not
    // up.
    const std::optional<Adapter> switchedOff = TheLoopback(source.Adapters());
    if (!switchedOff) {
      return "the isolated network has no loopback interface";
    }
    EXPECT_FALSE(switchedOff->up);
    EXPECT_EQ(source.LocalAddressTowards("127.0.0.1"), std::nullopt);
    // The two targets fail differently: an outside address has no route, while a loopback address
    // belongs to an interface that is there but off.
    EXPECT_EQ(Check(L"203.0.113.7").state, mdl::network::NoRoute) << "no interface may count";
    EXPECT_EQ(Check(L"127.0.0.1").state, mdl::network::NotConnected) << "a switched-off loopback carries nothing";

    if (!Ip({"link", "set", "lo", "up"})) {
      return kNoIp;
    }
    if (!WaitForAdapter(switchedOff->name, true)) {
      return "the loopback did not come up";
    }
    // Read after the switch, as ::1 is not there before. The loopback was found a moment ago by
    // the wait above, so the result can be dereferenced.
    const bool ipv6 = Lists(*TheLoopback(source.Adapters()), "::1");
    EXPECT_EQ(source.LocalAddressTowards("127.0.0.1"), std::optional<std::string>("127.0.0.1"));
    if (ipv6) {
      EXPECT_EQ(source.LocalAddressTowards("::1"), std::optional<std::string>("::1"));
    }
    // Both are documentation addresses, and the namespace has no default route that could cover
    // them.
    for (const char* unroutable : {"203.0.113.7", "2001:db8::7"}) {
      EXPECT_EQ(source.LocalAddressTowards(unroutable), std::nullopt) << unroutable;
    }

    // A literal without a route gives NoRoute, but a name that does not resolve gives
    // NotConnected, as there is no address to look up a route for.
    std::vector<CheckCase> cases = {
        {L"127.0.0.1", mdl::network::Connected, "127.0.0.1"},
        {L"localhost", mdl::network::Connected, "127.0.0.1"},
        {L"127.0.0.2", mdl::network::Connected, "127.0.0.1"},
        {L"203.0.113.7", mdl::network::NoRoute, ""},
        {L"2001:db8::7", mdl::network::NoRoute, ""},
        // No name server can be reached and no route leads anywhere.
        {L"probe.invalid", mdl::network::NotConnected, ""},
    };
    if (ipv6) {
      cases.push_back({L"::1", mdl::network::Connected, "::1"});
    }
    ExpectChecks(cases);
    return "";
  });
  // GTEST_SKIP returns from the function it stands in, so it has to be here in the test body and
  // not in the lambda.
  if (!skipped.empty()) {
    GTEST_SKIP() << skipped;
  }
}

// A pair of virtual Ethernet interfaces stands for a cable: taking the far end down takes the carrier
// from the near end, which keeps its address and its route, as an unplugged cable does.
std::string PlugCable() {
  if (!Ip({"link", "set", "lo", "up"}) || !Ip({"link", "add", "near", "type", "veth", "peer", "name", "far"}) ||
      !Ip({"addr", "add", "10.9.9.2/24", "dev", "near"}) || !Ip({"link", "set", "near", "up"}) ||
      !Ip({"link", "set", "far", "up"})) {
    return "a pair of virtual Ethernet interfaces is needed (iproute2's ip, veth support)";
  }
  return WaitForAdapter("near", true) ? "" : "the virtual cable got no carrier";
}

// How the monitor learns of a change: polling alone (a tick every 20 ms), or the kernel's
// announcements with ticks too far apart to matter.
struct CableCase {
  const char* name;
  bool watched;
};

// GoogleTest finds this by its name and prints the row's name in place of the raw bytes of the
// struct.
void PrintTo(const CableCase& row, std::ostream* out) { *out << row.name; }

class CableTest : public testing::TestWithParam<CableCase> {};

// Follows one cable through plugged, pulled and plugged again, and expects the same reports
// whether the monitor polls or is told.
TEST_P(CableTest, FollowsACableBeingPulledAndPluggedBackIn) {
  const bool watched = GetParam().watched;
  const std::string skipped = InIsolatedNetwork([watched]() -> std::string {
    const std::string cable = PlugCable();
    if (!cable.empty()) {
      return cable;
    }
    const Checked towardsPeer = Check(L"10.9.9.1");
    EXPECT_EQ(towardsPeer.state, mdl::network::Connected);
    EXPECT_EQ(towardsPeer.address, "10.9.9.2");
    EXPECT_EQ(Check(L"10.9.9.2").address, "10.9.9.2") << "the machine's own address";
    EXPECT_EQ(Check(L"203.0.113.7").state, mdl::network::NoRoute);

    // Stays null in the polled case, so the monitor has its ticks alone to go by.
    std::unique_ptr<mdl::network::INetworkChanges> changes;
    if (watched) {
      changes = std::make_unique<mdl::network::NetlinkNetworkChanges>();
    }
    // With announcements the tick is an hour, 3600 * 1000 ms, far longer than the waits below. A
    // change seen in time must then have come from the kernel.
    NetworkMonitor monitor(watched ? 3600 * 1000 : 20, 20, std::make_shared<SystemNetworkSource>(), std::move(changes));
    ConnectionState state = mdl::network::NotConnected;
    // Matches none of the addresses waited for, not even the empty one, so the first wait cannot
    // succeed before an address was reported.
    std::string ip = "none yet";
    auto stateConnection = monitor.ConnectOnConnectionStateChanged([&](const ConnectionState& s) { state = s; });
    auto ipConnection = monitor.ConnectOnIpChanged([&](const std::string& address) { ip = address; });
    // State and address arrive through separate signals, so a wait ends once both have the wanted
    // value, in whichever order they came.
    auto reports = [&](ConnectionState wanted, const std::string& wantedIp) {
      return testsupport::RunLoopUntil([&] { return state == wanted && ip == wantedIp; });
    };

    monitor.Start(L"10.9.9.1");
    EXPECT_TRUE(reports(mdl::network::Connected, "10.9.9.2"));

    if (!Ip({"link", "set", "far", "down"})) {
      return kNoIp;
    }
    EXPECT_TRUE(reports(mdl::network::NotConnected, "")) << "the carrier loss went unreported";
    // A check of its own, apart from the monitor, that starts with the old address as held: a
    // route that still exists must not pass for a connection.
    const Checked unplugged = Check(L"10.9.9.1", "10.9.9.2");
    EXPECT_EQ(unplugged.state, mdl::network::NotConnected) << "the route stays, the carrier is gone";

    if (!Ip({"link", "set", "far", "up"})) {
      return kNoIp;
    }
    EXPECT_TRUE(reports(mdl::network::Connected, "10.9.9.2")) << "the cable's return went unreported";
    return "";
  });
  if (!skipped.empty()) {
    GTEST_SKIP() << skipped;
  }
}

// The last argument names the instances, so the results read Polled and Announced instead of 0 and
// 1.
INSTANTIATE_TEST_SUITE_P(NetworkMonitorLiveTest, CableTest,
                         testing::Values(CableCase{"Polled", false}, CableCase{"Announced", true}),
                         [](const testing::TestParamInfo<CableCase>& info) { return std::string(info.param.name); });

// Gives the calling thread a mount namespace of its own in which /etc/hosts reads `entries`, so that
// names resolve there as a name server would answer them. Returns why that could not be had.
std::string ResolveNamesFrom(const testsupport::TempDir& folder, const std::string& entries) {
  const std::string file = (folder.Path() / "hosts").string();
  // The temporary stream closes at the end of this statement, so the entries are in the file
  // before it is mounted.
  std::ofstream(file) << entries;
  // The order matters. The thread first gets its own mount namespace, then its mounts are made
  // private, as shared ones would pass the new mount on to the rest of the machine; then the file
  // is laid over /etc/hosts. The chain stops at the first failure, so errno tells of that call.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(file.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
    return std::string("a mount namespace of its own is needed for a hosts file (") + std::strerror(errno) + ")";
  }
  return "";
}

TEST(NetworkMonitorLiveTest, ReachesTheServerOverIpv6OnANetworkWithoutIpv4) {
  testsupport::TempDir folder;
  const std::string skipped = InIsolatedNetwork([&]() -> std::string {
    const std::string names = ResolveNamesFrom(folder,
                                               "10.9.9.1 dual.test v4only.test nat64.test\n"
                                               "2001:db8:9::1 dual.test\n"
                                               "64:ff9b::a09:901 nat64.test\n");
    if (!names.empty()) {
      return names;
    }
    // A cable with IPv6 only, and the NAT64 gateway's prefix routed through the peer.
    if (!Ip({"link", "set", "lo", "up"}) || !Ip({"link", "add", "near", "type", "veth", "peer", "name", "far"}) ||
        !Ip({"-6", "addr", "add", "2001:db8:9::2/64", "dev", "near", "nodad"}) || !Ip({"link", "set", "near", "up"}) ||
        !Ip({"link", "set", "far", "up"}) || !Ip({"-6", "route", "add", "64:ff9b::/96", "via", "2001:db8:9::1"})) {
      return "a pair of virtual Ethernet interfaces with IPv6 is needed (iproute2's ip, veth support)";
    }
    if (!WaitForAdapter("near", true)) {
      return "the virtual cable got no carrier";
    }
    // Two results, one for each family, prove that the names come from the mounted file. Without
    // this the checks below would say nothing about the network.
    if (SystemNetworkSource().Resolve("dual.test").size() != 2) {
      return "the resolver did not read the thread's own hosts file";
    }

    // No IPv4 route exists, so dual.test has to be reached by its second family and nat64.test
    // through the /96 route. With IPv4 alone, v4only.test has no way out.
    ExpectChecks({
        {L"dual.test", mdl::network::Connected, "2001:db8:9::2"},
        {L"nat64.test", mdl::network::Connected, "2001:db8:9::2"},
        {L"v4only.test", mdl::network::NoRoute, ""},
    });
    return "";
  });
  if (!skipped.empty()) {
    GTEST_SKIP() << skipped;
  }
}

// An offline laptop with the server on itself: no route leads anywhere, only the loopback is up. A
// server reached over the loopback is reachable, by any of its addresses or names; once the loopback
// is switched off nothing is.
TEST(NetworkMonitorLiveTest, AServerOnThisMachineIsReachableWithoutAnyOtherNetwork) {
  testsupport::TempDir folder;
  const std::string skipped = InIsolatedNetwork([&]() -> std::string {
    const std::string names = ResolveNamesFrom(folder, "127.0.0.1 localhost\n127.0.1.1 laptop.test\n");
    if (!names.empty()) {
      return names;
    }
    if (!Ip({"link", "set", "lo", "up"}) || !Ip({"addr", "add", "10.77.0.1/32", "dev", "lo"})) {
      return kNoIp;
    }
    if (!WaitForAdapter(TheLoopback(SystemNetworkSource().Adapters())->name, true)) {
      return "the loopback did not come up";
    }
    struct Row {
      std::wstring target;
      std::string address;
    };
    const std::vector<Row> rows = {
        {L"127.0.0.1", "127.0.0.1"},     {L"localhost", "127.0.0.1"},  {L"127.0.0.2", "127.0.0.1"},
        {L"laptop.test", "127.0.0.1"},   {L"10.77.0.1", "10.77.0.1"},
    };
    // The same rows serve twice: with the loopback up they give their address, with it down they
    // give no connection and an empty address.
    std::vector<CheckCase> reachable;
    std::vector<CheckCase> unreachable;
    for (const Row& row : rows) {
      reachable.push_back({row.target, mdl::network::Connected, row.address});
      unreachable.push_back({row.target, mdl::network::NotConnected, ""});
    }
    ExpectChecks(reachable);
    EXPECT_EQ(Check(L"203.0.113.7").state, mdl::network::NoRoute) << "nothing else is";

    // The name is looked up again while the loopback is down, which works because a switched-off
    // interface is still listed.
    if (!Ip({"link", "set", "lo", "down"}) || !WaitForAdapter(TheLoopback(SystemNetworkSource().Adapters())->name, false)) {
      return "the loopback could not be switched off";
    }
    ExpectChecks(unreachable);
    return "";
  });
  if (!skipped.empty()) {
    GTEST_SKIP() << skipped;
  }
}

TEST(NetlinkNetworkChangesTest, TellsOfLinksAddressesAndRoutes) {
  const std::string skipped = InIsolatedNetwork([]() -> std::string {
    mdl::network::NetlinkNetworkChanges changes;
    int told = 0;
    if (!changes.Watch([&] { ++told; })) {
      return "an rtnetlink socket is needed";
    }
    // The order matters: a route over lo can be added just while lo is up, so the link comes first
    // and goes down last. Each step changes something, as a command without effect might announce
    // nothing.
    const std::vector<std::vector<std::string>> steps = {
        {"link", "set", "lo", "up"},
        {"addr", "add", "10.77.0.1/32", "dev", "lo"},
        {"route", "add", "10.78.0.0/16", "dev", "lo"},
        {"addr", "del", "10.77.0.1/32", "dev", "lo"},
        {"link", "set", "lo", "down"},
    };
    for (const std::vector<std::string>& step : steps) {
      // Taken before the command runs, so an early announcement is not missed. One step may cause
      // several, hence a test for more and not for exactly one.
      const int before = told;
      if (!Ip(step)) {
        return kNoIp;
      }
      EXPECT_TRUE(testsupport::RunLoopUntil([&] { return told > before; })) << step.front() << " went untold";
    }
    // Watching again replaces the function.
    int second = 0;
    EXPECT_TRUE(changes.Watch([&] { ++second; }));
    // From here on the first function must stay silent: the next change may raise the second count
    // alone.
    const int before = told;
    if (!Ip({"link", "set", "lo", "up"})) {
      return kNoIp;
    }
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return second > 0; }));
    EXPECT_EQ(told, before);
    return "";
  });
  if (!skipped.empty()) {
    GTEST_SKIP() << skipped;
  }
}

}  // namespace
