#include "platform/linux/network_monitor.h"

#include <arpa/inet.h>

#include <algorithm>
#include <utility>

#include "brisolutils/text_conversions.h"

namespace mdl {
namespace network {

namespace {

// Tried when the probe target does not resolve, to tell a failing name server from no network at
// all. Only the route towards them is looked up; nothing is sent.
const char* const kFallbackProbeAddresses[] = {"8.8.8.8", "2001:4860:4860::8888"};

// Up and with a carrier (the loopback has one while it is up).
bool IsLive(const Adapter& adapter) { return adapter.up && adapter.running; }

// A way to other machines. A route whose source address sits on the loopback (an address put there
// for a service) says nothing about the interface the packets leave by.
bool IsUsable(const Adapter& adapter) { return IsLive(adapter) && !adapter.loopback; }

bool Holds(const Adapter& adapter, const std::string& address) {
  return std::find(adapter.addresses.begin(), adapter.addresses.end(), address) != adapter.addresses.end();
}

bool IsOnUsableAdapter(const std::vector<Adapter>& adapters, const std::string& address) {
  return std::any_of(adapters.begin(), adapters.end(),
                     [&](const Adapter& adapter) { return IsUsable(adapter) && Holds(adapter, address); });
}

// One of this machine's own addresses, the loopback's included, on an interface that carries traffic.
bool IsOnLiveAdapter(const std::vector<Adapter>& adapters, const std::string& address) {
  return std::any_of(adapters.begin(), adapters.end(),
                     [&](const Adapter& adapter) { return IsLive(adapter) && Holds(adapter, address); });
}

bool IsLoopbackLive(const std::vector<Adapter>& adapters) {
  return std::any_of(adapters.begin(), adapters.end(),
                     [](const Adapter& adapter) { return adapter.loopback && IsLive(adapter); });
}

bool IsUnspecified(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

// 127.0.0.0/8 and ::1: the kernel delivers them all on this machine, through the loopback.
bool IsLoopbackAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// IPv4 first, as the server is reached over IPv4 where it can be; its IPv6 addresses are for a
// machine without an IPv4 route (an IPv6-only network, or one whose NAT64 gateway the name server
// points to) and for hosts that have nothing else. Within a family, the resolver's order.
std::vector<std::string> ByPreference(const std::vector<ResolvedAddress>& resolved) {
  std::vector<std::string> ordered;
  for (const AddressFamily family : {AddressFamily::IPv4, AddressFamily::IPv6}) {
    for (const ResolvedAddress& address : resolved) {
      if (address.family == family) {
        ordered.push_back(address.text);
      }
    }
  }
  return ordered;
}

}  // namespace

std::unique_ptr<INetworkMonitor> NetworkMonitor::Create() {
  auto changes = std::make_unique<NetlinkNetworkChanges>();
  const bool watched = changes->Watch({});
  return std::make_unique<NetworkMonitor>(watched ? kWatchedIntervalMs : kPolledIntervalMs, kGraceMs,
                                          std::make_shared<SystemNetworkSource>(),
                                          watched ? std::move(changes) : nullptr);
}

NetworkMonitor::NetworkMonitor(int pollingIntervalMs, int graceTimeMs, std::shared_ptr<INetworkSource> source,
                               std::unique_ptr<INetworkChanges> changes, ITimerSource& timers)
    : PollingNetworkMonitor(pollingIntervalMs, graceTimeMs, timers),
      source_(std::move(source)),
      changes_(std::move(changes)) {
  if (changes_) changes_->Watch([this] { CheckSoon(); });
}

NetworkMonitor::~NetworkMonitor() {
  // The worker calls back into this object's check; it must be done before this object's members go.
  StopChecks();
}

ConnectionState NetworkMonitor::CheckInterfaces(const std::wstring& probeTarget, std::string& localAddress) {
  return CheckInterfaces(*source_, probeTarget, localAddress);
}

ConnectionState NetworkMonitor::CheckInterfaces(INetworkSource& source, const std::wstring& probeTarget,
                                                std::string& localAddress) {
  const std::vector<std::string> targets = ByPreference(source.Resolve(brisol::Narrow(probeTarget)));
  if (targets.empty()) {
    const std::vector<Adapter> adapters = source.Adapters();
    for (const char* fallback : kFallbackProbeAddresses) {
      const std::optional<std::string> local = source.LocalAddressTowards(fallback);
      if (local && IsOnUsableAdapter(adapters, *local)) {
        return NameNotResolved;
      }
    }
    return NotConnected;
  }

  const std::vector<Adapter> adapters = source.Adapters();
  if (!localAddress.empty() && !IsOnLiveAdapter(adapters, localAddress)) {
    // The address in use has gone (a new lease, the cable out): connections made from it are dead.
    return NotConnected;
  }
  // The first of the server's addresses that the machine has a working route to, of either family.
  bool routedThroughNothingUsable = false;
  for (const std::string& target : targets) {
    if (IsLoopbackAddress(target)) {
      // A server on this machine, even where no route leads anywhere else (an offline laptop).
      if (!IsLoopbackLive(adapters)) {
        routedThroughNothingUsable = true;
        continue;
      }
      // The kernel sends to 127.0.0.0/8 from 127.0.0.1; a source outside the loopback would not
      // reach it.
      const std::optional<std::string> local = source.LocalAddressTowards(target);
      localAddress = local && IsLoopbackAddress(*local) ? *local : target;
      return Connected;
    }
    if (IsOnLiveAdapter(adapters, target)) {
      localAddress = target;
      return Connected;
    }
    const std::optional<std::string> local = source.LocalAddressTowards(target);
    if (!local) {
      continue;
    }
    if (IsUnspecified(*local) || !IsOnUsableAdapter(adapters, *local)) {
      routedThroughNothingUsable = true;
      continue;
    }
    localAddress = *local;
    return Connected;
  }
  return routedThroughNothingUsable ? NotConnected : NoRoute;
}

}  // namespace network
}  // namespace mdl
