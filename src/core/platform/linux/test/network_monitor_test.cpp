/*
 * Runs the network monitor against a scripted network and compares the states, addresses, log
 * lines and number of checks with what each script should give. A script is a list of situations
 * that the fake source plays to the worker thread, one per check. Single checks are tested by
 * calling CheckInterfaces directly. Tests of the whole monitor move a manual clock or announce a
 * change, then run the loop until the listener has the expected number of results. That wait
 * matters: a tick that falls into a running check is skipped, so a test that hurried on would lose
 * a step. Where a check has to overlap something else, a gate holds it inside the source.
 */
#include "platform/linux/network_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../../../brisolutils/test/log_capture.h"
#include "brisolutils/exceptions.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;
using mdl::network::Adapter;
using mdl::network::AddressFamily;
using mdl::network::ConnectionState;
using mdl::network::NetworkMonitor;
using mdl::network::ResolvedAddress;

// Selects what reading the interfaces does in a situation: answer normally, throw the monitor's
// own exception type, or throw a plain std::runtime_error. The monitor logs the two exceptions
// differently and treats them differently, so both are needed.
enum class Failure { None, MonitorException, StdException };

// How the network looks during one check.
struct Situation {
  // Empty stands for a name that could not be resolved. The order counts too: several cases put
  // IPv6 first to show that the preference for IPv4 does not come from the list order.
  std::vector<ResolvedAddress> resolved;
  std::vector<Adapter> adapters;
  // Destination → local address; destinations not listed take the default route of their family.
  std::map<std::string, std::string> routes;
  // No value means that this family has no route at all. An address that is present may still
  // belong to an unplugged or switched-off interface, which is how a stale route is modelled.
  std::optional<std::string> defaultRouteV4;
  std::optional<std::string> defaultRouteV6;
  Failure adaptersFail = Failure::None;
};

// The three flags are, in order, switched on, link present and loopback. The helpers below differ
// in nothing else, so a case can change one property of an interface and leave its addresses as
// they are.
Adapter Plugged(const std::string& name, std::vector<std::string> addresses) {
  return Adapter{name, true, true, false, std::move(addresses)};
}
Adapter Unplugged(const std::string& name, std::vector<std::string> addresses) {
  return Adapter{name, true, false, false, std::move(addresses)};
}
Adapter SwitchedOff(const std::string& name, std::vector<std::string> addresses) {
  return Adapter{name, false, false, false, std::move(addresses)};
}
Adapter Loopback() { return Adapter{"lo", true, true, true, {"127.0.0.1", "127.0.0.2", "::1"}}; }

ResolvedAddress V4(const std::string& text) { return {AddressFamily::IPv4, text}; }
ResolvedAddress V6(const std::string& text) { return {AddressFamily::IPv6, text}; }

// Plays one situation per check, in order; the last one stays. A check starts with Resolve, so
// Resolve moves on to the next situation. Called on the monitor's worker thread.
class FakeNetworkSource : public mdl::network::INetworkSource {
 public:
  // The script must hold at least one situation, because the index of the last one is computed as
  // size() - 1.
  explicit FakeNetworkSource(std::vector<Situation> script) : script_(std::move(script)) {}

  // Runs inside Resolve with the number of the check, before it answers.
  void SetOnResolve(std::function<void(int)> hook) { onResolve_ = std::move(hook); }

  // Returns a copy under the lock, as the worker may be adding a host while the test thread asks.
  // The size of the result is also the number of checks made so far.
  std::vector<std::string> ResolvedHosts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hosts_;
  }

  std::vector<ResolvedAddress> Resolve(const std::string& host) override {
    int check = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The number of earlier calls is the number of this check, starting at 0. With a script of
      // two situations, checks 0, 1, 2 and 3 play situations 0, 1, 1 and 1.
      check = static_cast<int>(hosts_.size());
      hosts_.push_back(host);
      current_ = std::min<std::size_t>(check, script_.size() - 1);
    }
    // Runs after the lock is released. A hook may block here for as long as a test likes, and the
    // test thread can still call ResolvedHosts meanwhile.
    if (onResolve_) {
      onResolve_(check);
    }
    return Current().resolved;
  }

  std::vector<Adapter> Adapters() override {
    // One copy serves the whole call, so the failure and the adapter list come from the same
    // situation.
    const Situation situation = Current();
    if (situation.adaptersFail == Failure::MonitorException) {
      MDL_THROW(mdl::network::NetworkMonitorException()
                << mdl::network::err_code(24) << mdl::network::err_msg("Could not GetAdaptersInfo"));
    }
    if (situation.adaptersFail == Failure::StdException) {
      throw std::runtime_error("interface list went away");
    }
    return situation.adapters;
  }

  std::optional<std::string> LocalAddressTowards(const std::string& address) override {
    const Situation situation = Current();
    const auto route = situation.routes.find(address);
    if (route != situation.routes.end()) {
      return route->second;
    }
    return address.find(':') == std::string::npos ? situation.defaultRouteV4 : situation.defaultRouteV6;
  }

 private:
  // Returns the situation by value, so the caller keeps working on its own copy once the lock is
  // gone.
  Situation Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return script_[current_];
  }

  const std::vector<Situation> script_;
  // Not guarded by the mutex, so it has to be set before the monitor is started and left alone
  // afterwards.
  std::function<void(int)> onResolve_;
  mutable std::mutex mutex_;
  std::vector<std::string> hosts_;
  std::size_t current_ = 0;
};

// The server's address lies on none of the scripted interfaces. Address A is the usual one of
// eth0; address B appears either on eth0 after a new lease or on wlan0 beside A.
const std::string kServer = "10.1.1.1";
const std::string kAddressA = "10.0.0.5";
const std::string kAddressB = "10.0.0.9";

// The server is reached through eth0 with the given address.
Situation Reachable(const std::string& address) {
  Situation s;
  s.resolved = {V4(kServer)};
  // The link-local address is listed although the situation has no IPv6 route, so its presence
  // alone must not decide anything.
  s.adapters = {Loopback(), Plugged("eth0", {address, "fe80::1%eth0"})};
  s.defaultRouteV4 = address;
  return s;
}

// The route and the address both survive here, only the link flag drops. A check that asked for
// the route alone would take this for a working connection.
Situation CableOut() {
  Situation s = Reachable(kAddressA);
  s.adapters = {Loopback(), Unplugged("eth0", {kAddressA})};
  return s;
}

// The name resolves but neither family has a route. This is what separates NoRoute from
// NameNotResolved, where the route exists and the name fails.
Situation NoRouteToServer() {
  Situation s;
  s.resolved = {V4(kServer)};
  s.adapters = {Loopback()};
  return s;
}

// Interface and route stay usable, so the expected state is NameNotResolved. The same empty answer
// together with a pulled cable must give NotConnected instead.
Situation NameServerDown() {
  Situation s = Reachable(kAddressA);
  s.resolved.clear();
  return s;
}

// eth0 keeps its address while the route to the server moves to wlan0.
Situation RouteMovedToB() {
  Situation s = Reachable(kAddressA);
  s.adapters.push_back(Plugged("wlan0", {kAddressB}));
  // The entry for this one destination wins over the default route, which still points to address
  // A.
  s.routes[kServer] = kAddressB;
  return s;
}

// The rest of the situation is a working network, so whatever the monitor reports differently is
// due to the exception alone.
Situation InterfacesUnreadable(Failure failure) {
  Situation s = Reachable(kAddressA);
  s.adaptersFail = failure;
  return s;
}

// Turns states into text so that a failed expectation shows a word in place of an enum number. The
// final return covers a value outside the four cases.
const char* Name(ConnectionState state) {
  switch (state) {
    case mdl::network::NotConnected: return "NotConnected";
    case mdl::network::NameNotResolved: return "NameNotResolved";
    case mdl::network::NoRoute: return "NoRoute";
    case mdl::network::Connected: return "Connected";
  }
  return "unknown";
}

TEST(NetworkMonitorCheckTest, FindsStateAndLocalAddress) {
  struct Case {
    const char* what;
    std::wstring target;
    // Goes into CheckInterfaces by reference, so the same variable is input and output. Empty
    // means that no address is held yet.
    std::string heldAddress;
    Situation situation;
    ConnectionState state;
    // Expected content of that variable after the check. When the check fails, the held address
    // has to come back unchanged, as in the new lease case, where A goes in and A comes out with
    // NotConnected.
    std::string addressAfter;
  };
  // An offline laptop: nothing but the loopback, no route anywhere.
  Situation loopbackOnly;
  loopbackOnly.adapters = {Loopback()};
  Situation loopbackDown = loopbackOnly;
  loopbackDown.adapters = {Adapter{"lo", false, false, true, {"127.0.0.1"}}};

  // Takes the situation by value, so the base it is built from can be used again for the next
  // case.
  auto resolvingTo = [](Situation s, std::vector<ResolvedAddress> resolved) {
    s.resolved = std::move(resolved);
    return s;
  };
  Situation ownAddress = resolvingTo(NoRouteToServer(), {V4(kAddressA)});
  ownAddress.adapters.push_back(Plugged("eth0", {kAddressA}));
  // The kernel sends from 127.0.0.1 to the rest of 127.0.0.0/8.
  Situation anyLoopbackAddress = resolvingTo(loopbackOnly, {V4("127.0.1.1")});
  anyLoopbackAddress.routes["127.0.1.1"] = "127.0.0.1";
  // A service address put on the loopback.
  Situation addressOnLoopback = resolvingTo(loopbackOnly, {V4("10.77.0.1")});
  addressOnLoopback.adapters = {Adapter{"lo", true, true, true, {"127.0.0.1", "10.77.0.1", "::1"}}};
  // A route whose source address sits on the loopback still needs a way out.
  Situation sourceOnLoopbackCableOut = CableOut();
  // Index 0 is the loopback, because CableOut lists it first. Its link flag is set while that of
  // eth0 is not, and the case expects NotConnected in spite of it.
  sourceOnLoopbackCableOut.adapters[0].addresses.push_back("10.77.0.1");
  sourceOnLoopbackCableOut.defaultRouteV4 = "10.77.0.1";
  Situation onlyOnLoopback = resolvingTo(NoRouteToServer(), {V4("127.0.0.2")});
  onlyOnLoopback.routes["127.0.0.2"] = "127.0.0.2";
  Situation adapterSwitchedOff = Reachable(kAddressA);
  adapterSwitchedOff.adapters = {SwitchedOff("eth0", {kAddressA})};
  Situation noLeaseYet = Reachable("0.0.0.0");
  Situation ipv6Only;
  ipv6Only.resolved = {V6("2001:db8::10")};
  ipv6Only.adapters = {Loopback(), Plugged("eth0", {"fe80::1%eth0", "2001:db8::5"})};
  ipv6Only.defaultRouteV6 = "2001:db8::5";
  Situation nameServerDownOnIpv6Network = ipv6Only;
  nameServerDownOnIpv6Network.resolved.clear();
  Situation nameServerDownCableOut = CableOut();
  nameServerDownCableOut.resolved.clear();
  // Nothing resolves here and there is no interface either, so the missing network has to win over
  // the missing name: NotConnected, not NameNotResolved.
  Situation nothingAtAll;
  // A server with both families, seen from networks that route one of them or none.
  const std::vector<ResolvedAddress> dualStack = {V6("2001:db8::10"), V4(kServer)};
  Situation dualStackOnIpv6Only = resolvingTo(ipv6Only, dualStack);
  Situation dualStackOnDualStack = resolvingTo(Reachable(kAddressA), dualStack);
  // The last adapter is eth0, since Reachable puts it after the loopback. It now carries addresses
  // of both families, and the case expects the IPv4 one to be chosen.
  dualStackOnDualStack.adapters.back().addresses.push_back("2001:db8::5");
  dualStackOnDualStack.defaultRouteV6 = "2001:db8::5";
  // IPv4 still has a route, but through the unplugged eth0. The check must not stop at this
  // failure and has to go on to the IPv6 address, which wlan0 can reach.
  Situation ipv4CableOutIpv6OnWlan = resolvingTo(CableOut(), dualStack);
  ipv4CableOutIpv6OnWlan.adapters.push_back(Plugged("wlan0", {"2001:db8::5"}));
  ipv4CableOutIpv6OnWlan.defaultRouteV6 = "2001:db8::5";
  Situation dualStackNoRoute = resolvingTo(NoRouteToServer(), dualStack);
  // An IPv4-only server behind the IPv6 network's NAT64 gateway: the name server adds an address
  // in the gateway's prefix.
  Situation nat64 = resolvingTo(ipv6Only, {V4(kServer), V6("64:ff9b::a01:101")});

  const std::vector<Case> cases = {
      {"loopback target", L"127.0.0.1", "", resolvingTo(loopbackOnly, {V4("127.0.0.1")}),
       mdl::network::Connected, "127.0.0.1"},
      {"loopback target, held", L"127.0.0.1", "127.0.0.1", resolvingTo(loopbackOnly, {V4("127.0.0.1")}),
       mdl::network::Connected, "127.0.0.1"},
      {"name of the loopback, IPv4 preferred", L"localhost", "", resolvingTo(loopbackOnly, {V6("::1"), V4("127.0.0.1")}),
       mdl::network::Connected, "127.0.0.1"},
      {"name of the loopback while another address is held", L"localhost", kAddressA,
       resolvingTo(Reachable(kAddressA), {V6("::1"), V4("127.0.0.1")}), mdl::network::Connected, "127.0.0.1"},
      {"IPv6 loopback target", L"::1", "", resolvingTo(loopbackOnly, {V6("::1")}), mdl::network::Connected, "::1"},
      {"another loopback address, sent to from 127.0.0.1", L"vm.example.com", "", anyLoopbackAddress,
       mdl::network::Connected, "127.0.0.1"},
      {"loopback address routed to itself", L"127.0.0.2", "", onlyOnLoopback, mdl::network::Connected, "127.0.0.2"},
      {"address on the loopback interface", L"10.77.0.1", "", addressOnLoopback, mdl::network::Connected,
       "10.77.0.1"},
      {"loopback switched off", L"127.0.0.1", "", resolvingTo(loopbackDown, {V4("127.0.0.1")}),
       mdl::network::NotConnected, ""},
      {"loopback switched off, its address held", L"127.0.0.1", "127.0.0.1",
       resolvingTo(loopbackDown, {V4("127.0.0.1")}), mdl::network::NotConnected, "127.0.0.1"},
      {"route from an address on the loopback, cable out", L"pbx.example.com", "", sourceOnLoopbackCableOut,
       mdl::network::NotConnected, ""},
      {"target is this machine", L"10.0.0.5", "", ownAddress, mdl::network::Connected, kAddressA},
      {"first check", L"pbx.example.com", "", Reachable(kAddressA), mdl::network::Connected, kAddressA},
      {"held address still there", L"pbx.example.com", kAddressA, Reachable(kAddressA), mdl::network::Connected,
       kAddressA},
      {"held address gone after a new lease", L"pbx.example.com", kAddressA, Reachable(kAddressB),
       mdl::network::NotConnected, kAddressA},
      {"held address on an unplugged interface", L"pbx.example.com", kAddressA, CableOut(),
       mdl::network::NotConnected, kAddressA},
      {"route through an unplugged interface", L"pbx.example.com", "", CableOut(), mdl::network::NotConnected, ""},
      {"route through a switched-off interface", L"pbx.example.com", "", adapterSwitchedOff,
       mdl::network::NotConnected, ""},
      {"no lease yet", L"pbx.example.com", "", noLeaseYet, mdl::network::NotConnected, ""},
      {"route moved to another interface", L"pbx.example.com", kAddressA, RouteMovedToB(), mdl::network::Connected,
       kAddressB},
      {"no route", L"pbx.example.com", "", NoRouteToServer(), mdl::network::NoRoute, ""},
      {"server with IPv6 only", L"pbx.example.com", "", ipv6Only, mdl::network::Connected, "2001:db8::5"},
      {"name server down, network up", L"pbx.example.com", kAddressA, NameServerDown(),
       mdl::network::NameNotResolved, kAddressA},
      {"name server down, IPv6 network up", L"pbx.example.com", "", nameServerDownOnIpv6Network,
       mdl::network::NameNotResolved, ""},
      {"name server down, cable out", L"pbx.example.com", "", nameServerDownCableOut, mdl::network::NotConnected,
       ""},
      {"nothing at all", L"pbx.example.com", "", nothingAtAll, mdl::network::NotConnected, ""},
      {"dual-stack server, IPv6-only network", L"pbx.example.com", "", dualStackOnIpv6Only,
       mdl::network::Connected, "2001:db8::5"},
      {"dual-stack server, IPv6-only network, address held", L"pbx.example.com", "2001:db8::5",
       dualStackOnIpv6Only, mdl::network::Connected, "2001:db8::5"},
      {"NAT64", L"pbx.example.com", "", nat64, mdl::network::Connected, "2001:db8::5"},
      {"dual-stack server, dual-stack network: IPv4", L"pbx.example.com", "", dualStackOnDualStack,
       mdl::network::Connected, kAddressA},
      {"dual-stack server, IPv4 through an unplugged cable, IPv6 on the radio", L"pbx.example.com", "",
       ipv4CableOutIpv6OnWlan, mdl::network::Connected, "2001:db8::5"},
      {"dual-stack server, no route of either family", L"pbx.example.com", "", dualStackNoRoute,
       mdl::network::NoRoute, ""},
  };
  for (const Case& c : cases) {
    // A new source with a single situation for each case, so no state passes from one case to the
    // next.
    FakeNetworkSource source({c.situation});
    std::string address = c.heldAddress;
    EXPECT_EQ(Name(NetworkMonitor::CheckInterfaces(source, c.target, address)), std::string(Name(c.state)))
        << c.what;
    // Checked for failing states as well, because an address lost or changed on a failed check
    // would be an error of its own.
    EXPECT_EQ(address, c.addressAfter) << c.what;
  }
}

// What listeners saw of one check: OnIpChanged (when it fired) and OnConnectionStateChanged, which
// fires after every check.
struct Seen {
  ConnectionState state;
  // No value means that the IP signal did not fire for this check. An empty string means that it
  // fired and carried an empty address, which happens when a held address is given up.
  std::optional<std::string> ipSignal;

  bool operator==(const Seen& other) const { return state == other.state && ipSignal == other.ipSignal; }
};

// Prints a dash when the signal did not fire and a pair of quotes when it carried an empty string,
// so the two can be told apart in a failure message.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "{" << Name(seen.state) << ", ip " << (seen.ipSignal ? "\"" + *seen.ipSignal + "\"" : "-") << "}";
}

// Joins the two signals of a check into one entry. This needs the IP signal to fire before the
// state signal; in the other order an address would be booked to the next check. There is no lock,
// so both signals have to arrive on the thread that runs the loop.
class Listener {
 public:
  explicit Listener(mdl::network::INetworkMonitor& monitor)
      : monitor_(monitor),
        ip_(monitor.ConnectOnIpChanged([this](const std::string& address) { pendingIp_ = address; })),
        state_(monitor.ConnectOnConnectionStateChanged([this](const ConnectionState& state) {
          // Stores the address that came just before, then clears it, so a later check without an
          // IP signal does not inherit it.
          seen_.push_back({state, pendingIp_});
          pendingIp_.reset();
          // Asked from inside the handler on purpose: the getter must already agree with the state
          // being announced. The local address is sampled at the same moment, one for each entry
          // of seen_.
          EXPECT_EQ(monitor_.GetConnectionState(), state);
          localIps_.push_back(monitor_.GetLocalIp());
        })) {}

  // True as soon as at least that many results have come, so more may be there already. Tests that
  // need an exact number run the loop a little longer and look at Count. The timeout merely bounds
  // a failing run.
  bool WaitFor(std::size_t checks, std::chrono::milliseconds timeout = 5s) {
    return testsupport::RunLoopUntil([&] { return seen_.size() >= checks; }, timeout);
  }

  // Gives fewer than n entries when fewer have come, so a comparison then fails on length and does
  // not read past the end.
  std::vector<Seen> First(std::size_t n) const {
    return std::vector<Seen>(seen_.begin(), seen_.begin() + std::min(n, seen_.size()));
  }
  const std::vector<std::string>& LocalIps() const { return localIps_; }
  std::size_t Count() const { return seen_.size(); }

 private:
  mdl::network::INetworkMonitor& monitor_;
  std::optional<std::string> pendingIp_;
  std::vector<Seen> seen_;
  std::vector<std::string> localIps_;
  // The connections come last so that the containers their handlers write to exist before anything
  // is connected, and are destroyed after the connections are.
  mdl::network::INetworkMonitor::IpSignal::Connection ip_;
  mdl::network::INetworkMonitor::ConnectionStateSignal::Connection state_;
};

// The kernel's announcements, given by the test.
class FakeChanges : public mdl::network::INetworkChanges {
 public:
  // Keeps the callback and reports success, so the monitor takes announcements as available.
  bool Watch(std::function<void()> changed) override {
    changed_ = std::move(changed);
    return true;
  }
  // Calls the monitor directly on the test's thread, and does nothing if Watch was not called.
  void Announce() {
    if (changed_) changed_();
  }

 private:
  std::function<void()> changed_;
};

// The grace time is deliberately no multiple of the interval. A loss found at the tick at 1 s ends
// its grace at 3.5 s, after the ticks at 2 s and 3 s, so the fourth timer is clearly the grace
// timer and not a tick.
constexpr int kInterval = 1000;
constexpr int kGrace = 2500;

// A monitor on a clock the test moves: ticks every kInterval, a loss reported kGrace after it began.
struct ManualMonitor {
  explicit ManualMonitor(std::vector<Situation> script, int graceMs = kGrace)
      : source(std::make_shared<FakeNetworkSource>(std::move(script))),
        monitor(kInterval, graceMs, source, MakeChanges(), timers),
        listener(monitor) {}

  // The monitor owns the object; the raw pointer kept in changes lets the test announce through it
  // and is valid while the monitor holds on to it.
  std::unique_ptr<mdl::network::INetworkChanges> MakeChanges() {
    auto made = std::make_unique<FakeChanges>();
    changes = made.get();
    return made;
  }

  // Fires the next timer (a tick or the end of the grace time).
  void NextTimer() { timers.Advance(*timers.NextDueIn()); }

  // Declared first so that it outlives the monitor that uses it by reference. NextTimer
  // dereferences the time of the next timer unchecked, so it may be called only while a timer is
  // pending.
  testsupport::ManualTimerSource timers;
  std::shared_ptr<FakeNetworkSource> source;
  // Must stay above monitor. MakeChanges runs while monitor is being initialised and sets this
  // pointer; declared below it, the pointer would be reset to null right afterwards.
  FakeChanges* changes = nullptr;
  NetworkMonitor monitor;
  Listener listener;
};

enum class Step { Timer, Change };

// Each case starts a monitor, performs its steps one at a time and compares the complete list of
// results. The count in a step includes the result of the check that Start makes, so the first
// step usually waits for 2.
TEST(NetworkMonitorTest, BridgesShortLossesAndReportsLastingOnes) {
  const ConnectionState connected = mdl::network::Connected;
  const ConnectionState notConnected = mdl::network::NotConnected;
  struct Case {
    const char* what;
    int graceMs;
    std::vector<Situation> script;
    // Each step, and how many results have come once it is done.
    std::vector<std::pair<Step, std::size_t>> steps;
    // The complete list, not a beginning of it. While a loss is bridged the state stays Connected
    // and the IP signal repeats the held address; a normal check that finds the same address again
    // sends no IP signal.
    std::vector<Seen> seen;
    std::vector<std::string> logged;
  };
  // In the lasting loss case the checks at 0, 1, 2 and 3 s play situations 0 to 3, and the last
  // three are bridged. The check at 3.5 s plays situation 4 and its own result, NameNotResolved,
  // is reported with an empty address. The follow-up check plays situation 5, so this single step
  // takes the count from 4 to 6. With a grace time of 0 the end of the grace is still a timer of
  // its own, hence 2 and then 4.
  const std::vector<Case> cases = {
      {"a loss shorter than the grace time goes unnoticed",
       kGrace,
       {Reachable(kAddressA), CableOut(), CableOut(), Reachable(kAddressA)},
       {{Step::Timer, 2}, {Step::Timer, 3}, {Step::Timer, 4}},
       {{connected, kAddressA}, {connected, kAddressA}, {connected, kAddressA}, {connected, std::nullopt}},
       {"NetworkConnectedPendingDisconnect::NetworkConnectedPendingDisconnect: Enter",
        "NetworkConnectedPendingDisconnect::react: EvNetworkDisconnected: count=1",
        "NetworkConnected::NetworkConnected: Enter"}},
      {"a lasting loss is reported by the check at the end of the grace time, whatever the ticks",
       kGrace,
       {Reachable(kAddressA), CableOut(), CableOut(), CableOut(), NameServerDown(), Reachable(kAddressA)},
       // Ticks at 1, 2 and 3 s; the grace time ends at 3.5 s and its check reports the loss, which
       // makes one more check at once.
       {{Step::Timer, 2}, {Step::Timer, 3}, {Step::Timer, 4}, {Step::Timer, 6}},
       {{connected, kAddressA}, {connected, kAddressA}, {connected, kAddressA}, {connected, kAddressA},
        {mdl::network::NameNotResolved, ""}, {connected, kAddressA}},
       {"PollingNetworkMonitor::OnNetworkChecked, Got network disconnected",
        "NetworkConnectedPendingDisconnect::~NetworkConnectedPendingDisconnect: Exit",
        "NetworkDisconnected::NetworkDisconnected: Enter"}},
      {"new lease: a loss after the grace time, and the new address looked for at once",
       kGrace,
       {Reachable(kAddressA), Reachable(kAddressB)},
       {{Step::Timer, 2}, {Step::Timer, 3}, {Step::Timer, 4}, {Step::Timer, 6}},
       {{connected, kAddressA}, {connected, kAddressA}, {connected, kAddressA}, {connected, kAddressA},
        {notConnected, ""}, {connected, kAddressB}},
       {}},
      {"announced changes are checked at once, without a tick",
       kGrace,
       {Reachable(kAddressA), CableOut(), Reachable(kAddressA)},
       {{Step::Change, 2}, {Step::Change, 3}},
       {{connected, kAddressA}, {connected, kAddressA}, {connected, std::nullopt}},
       {}},
      {"no grace time still takes two failed checks",
       0,
       {Reachable(kAddressA), CableOut()},
       {{Step::Timer, 2}, {Step::Timer, 4}},
       {{connected, kAddressA}, {connected, kAddressA}, {notConnected, ""}, {notConnected, std::nullopt}},
       {}},
      {"route moved while the held address stays: the old address is kept",
       kGrace,
       {Reachable(kAddressA), RouteMovedToB(), RouteMovedToB()},
       {{Step::Timer, 2}, {Step::Change, 3}},
       {{connected, kAddressA}, {connected, kAddressA}, {connected, kAddressA}},
       {"PollingNetworkMonitor::OnNetworkChecked, connectionState: 3, localAddress:10.0.0.9, fsm address: 10.0.0.5"}},
      {"while disconnected each check's result is reported",
       kGrace,
       {NameServerDown(), NoRouteToServer(), Reachable(kAddressA)},
       {{Step::Timer, 2}, {Step::Change, 3}},
       {{mdl::network::NameNotResolved, std::nullopt}, {mdl::network::NoRoute, std::nullopt},
        {connected, kAddressA}},
       {}},
      {"a check that throws keeps the address",
       kGrace,
       {Reachable(kAddressA), InterfacesUnreadable(Failure::MonitorException), Reachable(kAddressA)},
       {{Step::Timer, 2}, {Step::Timer, 3}},
       {{connected, kAddressA}, {connected, std::nullopt}, {connected, std::nullopt}},
       {"PollingNetworkMonitor::DoCheckNetwork, caught NetworkMonitorExcpetion: ", "Could not GetAdaptersInfo"}},
      {"a standard exception counts as a failed check",
       kGrace,
       {InterfacesUnreadable(Failure::StdException)},
       {},
       {{notConnected, std::nullopt}},
       {"PollingNetworkMonitor::DoCheckNetwork, caught std exception interface list went away"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Created before the monitor, so lines written while it is built and started are captured too.
    testsupport::LogCapture capture;
    ManualMonitor rig(c.script, c.graceMs);
    rig.monitor.Start(L"pbx.example.com");
    // The first check has to be finished before any step, otherwise the first timer could fall
    // into it and be skipped.
    ASSERT_TRUE(rig.listener.WaitFor(1));
    for (const auto& [step, results] : c.steps) {
      if (step == Step::Timer) {
        rig.NextTimer();
      } else {
        rig.changes->Announce();
      }
      ASSERT_TRUE(rig.listener.WaitFor(results));
    }
    // Nothing more comes of the last step.
    testsupport::RunLoopFor(20ms);
    // Compared apart from the list, because First cuts off surplus results and would hide them.
    EXPECT_EQ(rig.listener.Count(), c.seen.size());
    EXPECT_EQ(rig.listener.First(c.seen.size()), c.seen);
    // Bounded by both sizes, since the expectations above do not stop the test when too few
    // results came.
    for (std::size_t i = 0; i < c.seen.size() && i < rig.listener.Count(); ++i) {
      // The address the machine holds is the one the IP signal last carried.
      const std::string expected =
          c.seen[i].ipSignal ? *c.seen[i].ipSignal : (i ? rig.listener.LocalIps()[i - 1] : "");
      // Without an IP signal the address must equal that of the previous check, or be empty for
      // the first one. In the first case, check 3 has no signal and so is compared with the
      // address sampled at check 2.
      EXPECT_EQ(rig.listener.LocalIps()[i], expected) << "check " << i;
    }
    const std::vector<std::string> lines = capture.Lines();
    for (const std::string& text : c.logged) {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        // The text must stand in a line of the networkmonitor log channel; the same words from
        // elsewhere do not count.
        return l.find(text) != std::string::npos && l.find("|networkmonitor|") != std::string::npos;
      })) << "nothing logged like \"" << text << "\"";
    }
  }
}

// A warning is for a change: a server out of reach is said once, however
// many checks find it so, and again only after it was reached; with no
// server yet (the sign-in dialog at the first start) nothing is checked,
// polled or said, and the one result says it is not connected.
TEST(NetworkMonitorTest, SaysALossOnceAndChecksNothingWithoutAServer) {
  const struct {
    const char* what;
    std::wstring target;
    std::vector<Situation> script;
    int ticks;
    // Counted by calls to Resolve. The check made by Start is included, so 4 ticks give 5.
    std::size_t checks;  // made by the source
    // In the last row the first two checks share one warning, the third connects, and the fourth
    // finds the cable out and warns again. That second warning comes with the failed check itself:
    // the grace timer is still waiting on the manual clock.
    std::size_t warnings;
  } cases[] = {
      {"no server yet", L"", {Reachable(kAddressA)}, 0, 0, 0},
      {"a server out of reach at every check", L"pbx.example.com", {NoRouteToServer()}, 4, 5, 1},
      {"reached between two losses", L"pbx.example.com",
       {NoRouteToServer(), NoRouteToServer(), Reachable(kAddressA), CableOut()}, 3, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture capture;
    ManualMonitor rig(c.script, 0);
    rig.monitor.Start(c.target);
    ASSERT_TRUE(rig.listener.WaitFor(1));
    for (int tick = 0; tick < c.ticks; ++tick) {
      // Waiting for one more result than before keeps ticks and checks in step, whatever number
      // the case has reached.
      const std::size_t before = rig.listener.Count();
      rig.NextTimer();
      ASSERT_TRUE(rig.listener.WaitFor(before + 1));
    }
    testsupport::RunLoopFor(20ms);
    EXPECT_EQ(rig.source->ResolvedHosts().size(), c.checks);
    if (c.target.empty()) {
      EXPECT_FALSE(rig.timers.NextDueIn().has_value()) << "nothing polls";
      const std::vector<Seen> once = {{mdl::network::NotConnected, std::nullopt}};
      // Asking for two and comparing with one shows that no second result followed.
      EXPECT_EQ(rig.listener.First(2), once);
    }
    const std::vector<std::string> lines = capture.Lines();
    // Counts the lines of the whole run. The expected number is cast because count_if returns a
    // signed type.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Got network disconnected") != std::string::npos; }),
              static_cast<std::ptrdiff_t>(c.warnings));
  }
}

// Compares the state told to listeners with GetLastCheckState, which gives the outcome of the
// latest check even while a loss is being hidden.
TEST(NetworkMonitorTest, TheLatestCheckIsToldWhileALossIsBridged) {
  ManualMonitor rig({Reachable(kAddressA), CableOut(), Reachable(kAddressA)});
  EXPECT_EQ(rig.monitor.GetLastCheckState(), mdl::network::NotConnected) << "nothing checked yet";
  std::vector<std::pair<ConnectionState, ConnectionState>> told;
  // Reads the latest check's state inside the handler, so each pair belongs to one and the same
  // check.
  auto connection = rig.monitor.ConnectOnConnectionStateChanged(
      [&](const ConnectionState& state) { told.emplace_back(state, rig.monitor.GetLastCheckState()); });
  rig.monitor.Start(L"pbx.example.com");
  ASSERT_TRUE(rig.listener.WaitFor(1));
  // An announced change brings the next check without moving the clock, so the grace time cannot
  // run out during this test.
  rig.changes->Announce();
  ASSERT_TRUE(rig.listener.WaitFor(2));
  rig.changes->Announce();
  ASSERT_TRUE(rig.listener.WaitFor(3));
  EXPECT_EQ(told, (std::vector<std::pair<ConnectionState, ConnectionState>>{
                      {mdl::network::Connected, mdl::network::Connected},
                      {mdl::network::Connected, mdl::network::NotConnected},
                      {mdl::network::Connected, mdl::network::Connected}}));
}

// Uses the monitor's default timers instead of the manual clock. The interval is 60 s and the
// listener waits at most 5 s, so a result that arrives in time cannot come from a tick.
TEST(NetworkMonitorTest, StartChecksAtOnceOnTheWorkerAndReportsWithoutWaitingForTheTimer) {
  auto source = std::make_shared<FakeNetworkSource>(std::vector<Situation>{Reachable(kAddressA)});
  const std::thread::id owner = std::this_thread::get_id();
  // Atomic because the hook writes it on the worker while the test runs on another thread. Once
  // set it stays set, so one lookup on the owner's thread is enough to fail the test.
  std::atomic<bool> resolvedOnOwner{false};
  source->SetOnResolve([&](int) { resolvedOnOwner = resolvedOnOwner || std::this_thread::get_id() == owner; });
  NetworkMonitor monitor(60 * 1000, 60 * 1000, source);
  Listener listener(monitor);

  monitor.Start(L"PBX.example.com");
  // The loop has not run since Start, so even a check that is already finished must not have
  // reached the listener or the getters.
  EXPECT_EQ(listener.Count(), 0u) << "Start itself emits nothing";
  EXPECT_EQ(monitor.GetConnectionState(), mdl::network::NotConnected);
  EXPECT_EQ(monitor.GetLocalIp(), "");

  ASSERT_TRUE(listener.WaitFor(1));
  EXPECT_EQ(listener.First(1), (std::vector<Seen>{{mdl::network::Connected, kAddressA}}));
  EXPECT_EQ(monitor.GetLocalIp(), kAddressA);

  // Starting again forgets what the old machine knew and checks the stored target at once.
  monitor.Restart();
  // Asked before the loop runs again: Restart itself has to clear state and address, without
  // waiting for a new result.
  EXPECT_EQ(monitor.GetConnectionState(), mdl::network::NotConnected);
  EXPECT_EQ(monitor.GetLocalIp(), "");
  ASSERT_TRUE(listener.WaitFor(2));
  // The address is the same as before, yet the IP signal fires again, because the new machine held
  // none.
  EXPECT_EQ(listener.First(2)[1], (Seen{mdl::network::Connected, kAddressA}));

  EXPECT_FALSE(resolvedOnOwner);
  // Two lookups, one for each start. The letter case of the target is passed on as given, and
  // Restart used the stored name.
  EXPECT_EQ(source->ResolvedHosts(), (std::vector<std::string>{"PBX.example.com", "PBX.example.com"}));
}

// Lets the test hold a check inside the source until it says so.
class Gate {
 public:
  // Notes the arrival under the lock, then sleeps until the gate is open. The condition is tested
  // before sleeping, so a gate opened earlier is not missed.
  void WaitOpen() {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_ = true;
    opened_.wait(lock, [&] { return open_; });
  }
  bool Entered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entered_;
  }
  // Opens for good: callers that arrive later pass straight through. The lock is released before
  // the notification so that a woken thread can take it at once.
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool entered_ = false;
  bool open_ = false;
};

TEST(NetworkMonitorTest, StartAgainBuildsANewMachineAndDropsResultsOfTheEarlierStart) {
  // The first start's check answers "connected" but only after the second start; the second
  // start's checks find no route.
  ManualMonitor rig({Reachable(kAddressA), NoRouteToServer()});
  Gate gate;
  // Holds the first check only; the checks of the second start run freely.
  rig.source->SetOnResolve([&](int check) {
    if (check == 0) {
      gate.WaitOpen();
    }
  });

  rig.monitor.Start(L"old.example.com");
  // Waits until the worker is really inside the source. Without this the second Start could come
  // before the first check had begun, and there would be no late result to drop.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return gate.Entered(); }));
  rig.monitor.Start(L"pbx.example.com");
  gate.Open();
  ASSERT_TRUE(rig.listener.WaitFor(1));
  rig.NextTimer();
  ASSERT_TRUE(rig.listener.WaitFor(2));
  rig.NextTimer();
  ASSERT_TRUE(rig.listener.WaitFor(3));
  // Had the late answer of the first start been delivered, the list would begin with Connected and
  // address A.
  EXPECT_EQ(rig.listener.First(3), (std::vector<Seen>(3, Seen{mdl::network::NoRoute, std::nullopt})));
}

TEST(NetworkMonitorTest, WhatComesDuringASlowCheckMakesOneCheckAfterIt) {
  // Ticks that come while a check hangs are skipped: a check queued behind it would carry the
  // address its result is about to change. A change announced meanwhile may not have been seen by
  // it: one check follows, however many came.
  ManualMonitor rig({Reachable(kAddressA)});
  Gate gate;
  // Check 0 is the one from Start and must pass, so that the monitor is connected. The tick that
  // follows makes check 1, which is held.
  rig.source->SetOnResolve([&](int check) {
    if (check == 1) {
      gate.WaitOpen();
    }
  });
  rig.monitor.Start(L"pbx.example.com");
  ASSERT_TRUE(rig.listener.WaitFor(1));
  rig.NextTimer();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return gate.Entered(); }));
  // Three ticks and three announcements fall into the held check. Added to the first check and the
  // held one, they may lead to a single further check, so the total is 3.
  for (int i = 0; i < 3; ++i) {
    rig.NextTimer();
    rig.changes->Announce();
  }
  gate.Open();
  ASSERT_TRUE(rig.listener.WaitFor(3));
  testsupport::RunLoopFor(20ms);
  // Results and lookups are counted separately: one shows what was reported, the other that no
  // extra check ran unreported.
  EXPECT_EQ(rig.listener.Count(), 3u);
  EXPECT_EQ(rig.source->ResolvedHosts().size(), 3u);
}

TEST(NetworkMonitorTest, DestroyingWhileACheckRunsWaitsForItAndDeliversNothing) {
  auto source = std::make_shared<FakeNetworkSource>(std::vector<Situation>{Reachable(kAddressA)});
  Gate gate;
  // Holds whichever check comes, so the monitor is certain to have one in progress when it is
  // destroyed.
  source->SetOnResolve([&](int) { gate.WaitOpen(); });
  testsupport::ManualTimerSource timers;
  // The monitor is the source's only owner, so a check outliving the monitor would use a dead source.
  auto monitor = std::make_unique<NetworkMonitor>(kInterval, kGrace, std::move(source), nullptr, timers);
  int signals = 0;
  auto connection = monitor->ConnectOnConnectionStateChanged([&](const ConnectionState&) { ++signals; });
  monitor->Start(L"pbx.example.com");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return gate.Entered(); }));

  // The check finishes while, or just before, the monitor goes; either way its result must not
  // reach anyone and the check must not outlive the object it runs for.
  std::thread opener([&] { gate.Open(); });
  // Waits for the running check to end. That is why the gate is opened from another thread: this
  // one is blocked here and could not do it.
  monitor.reset();
  opener.join();
  // Gives a result that was still queued for the loop the chance to arrive, so that the zero below
  // means something.
  testsupport::RunLoopFor(30ms);
  EXPECT_EQ(signals, 0);
  // With the monitor gone the connection must report itself as disconnected, and neither a tick
  // nor a grace timer may remain, since it would call into a destroyed object.
  EXPECT_FALSE(connection->connected());
  EXPECT_EQ(timers.Pending(), 0u);
}

// Default and stored state are plain values apart from the checks. Storing NoRoute changes what
// GetStoredState returns, while the connection state stays NotConnected because nothing was
// started.
TEST(NetworkMonitorTest, CreateGivesAStoppedMonitorWithTheFixedStates) {
  const std::unique_ptr<mdl::network::INetworkMonitor> monitor = NetworkMonitor::Create();
  EXPECT_EQ(monitor->GetDefaultState(), mdl::network::Connected);
  EXPECT_EQ(monitor->GetStoredState(), mdl::network::Connected);
  monitor->SetStoredState(mdl::network::NoRoute);
  EXPECT_EQ(monitor->GetStoredState(), mdl::network::NoRoute);
  EXPECT_EQ(monitor->GetConnectionState(), mdl::network::NotConnected);
  EXPECT_EQ(monitor->GetLocalIp(), "");
}

TEST(ProbeTargetFromUrlTest, TakesTheHostInAnyLetterCase) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"https://PBX.Example.com:8443/x", L"pbx.example.com"},
      {L"HTTP://pbx.example.com/vozerudiv/userinfo.xml", L"pbx.example.com"},
      {L"Https://Pbx-1_a.example.COM", L"pbx-1_a.example.com"},
      {L"https://10.0.0.1:443/a?b=c", L"10.0.0.1"},
      {L"ftp://pbx.example.com/", L""},
      {L"https://", L""},
      {L"https:///path", L""},
      {L"pbx.example.com", L""},
      {L"", L""},
  };
  for (const auto& [url, host] : cases) {
    // The message narrows the wide URL one character at a time, which is enough because the URLs
    // in the table are plain ASCII.
    EXPECT_EQ(mdl::network::ProbeTargetFromUrl(url), host) << std::string(url.begin(), url.end());
  }
}

}  // namespace
