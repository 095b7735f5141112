#include "platform/linux/network_monitor.h"

#include <algorithm>
#include <utility>

#include "brisolutils/text_conversions.h"

namespace mdl {
namespace network {

namespace {

// Tried when the probe target does not resolve, to tell a failing name server from no network at
// all. Only the route towards them is looked up; nothing is sent.
const char* const kFallbackProbeAddresses[] = {"8.8.8.8", "2001:4860:4860::8888"};

bool IsUsable(const Adapter& adapter) { return adapter.up && adapter.running && !adapter.loopback; }

bool IsOnUsableAdapter(const std::vector<Adapter>& adapters, const std::string& address) {
  return std::any_of(adapters.begin(), adapters.end(), [&](const Adapter& adapter) {
    return IsUsable(adapter) &&
           std::find(adapter.addresses.begin(), adapter.addresses.end(), address) != adapter.addresses.end();
  });
}

bool IsUnspecified(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

bool IsLoopback(const std::string& address) { return address == "127.0.0.1" || address == "::1"; }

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
  return std::make_unique<NetworkMonitor>(5000, 5000, std::make_shared<SystemNetworkSource>());
}

NetworkMonitor::NetworkMonitor(int pollingIntervalMs, int graceTimeMs, std::shared_ptr<INetworkSource> source)
    : PollingNetworkMonitor(pollingIntervalMs, graceTimeMs), source_(std::move(source)) {}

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

  if (IsLoopback(targets.front())) {
    localAddress = targets.front();
    return Connected;
  }

  const std::vector<Adapter> adapters = source.Adapters();
  if (!localAddress.empty() && !IsOnUsableAdapter(adapters, localAddress)) {
    // The address in use has gone (a new lease, the cable out): connections made from it are dead.
    return NotConnected;
  }
  // The first of the server's addresses that the machine has a working route to, of either family.
  bool routedThroughNothingUsable = false;
  for (const std::string& target : targets) {
    if (IsOnUsableAdapter(adapters, target)) {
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
