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

// IPv4 first, as the server is reached over IPv4 where it can be; IPv6 for hosts that have nothing else.
const ResolvedAddress* PreferredAddress(const std::vector<ResolvedAddress>& resolved) {
  for (const AddressFamily family : {AddressFamily::IPv4, AddressFamily::IPv6}) {
    for (const ResolvedAddress& address : resolved) {
      if (address.family == family) {
        return &address;
      }
    }
  }
  return nullptr;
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
  const std::vector<ResolvedAddress> resolved = source.Resolve(brisol::Narrow(probeTarget));
  const ResolvedAddress* preferred = PreferredAddress(resolved);
  if (preferred == nullptr) {
    const std::vector<Adapter> adapters = source.Adapters();
    for (const char* fallback : kFallbackProbeAddresses) {
      const std::optional<std::string> local = source.LocalAddressTowards(fallback);
      if (local && IsOnUsableAdapter(adapters, *local)) {
        return NameNotResolved;
      }
    }
    return NotConnected;
  }

  const std::string target = preferred->text;
  if (target == "127.0.0.1" || target == "::1") {
    localAddress = target;
    return Connected;
  }

  const std::vector<Adapter> adapters = source.Adapters();
  if (!localAddress.empty() && !IsOnUsableAdapter(adapters, localAddress)) {
    // The address in use has gone (a new lease, the cable out): connections made from it are dead.
    return NotConnected;
  }
  if (IsOnUsableAdapter(adapters, target)) {
    localAddress = target;
    return Connected;
  }

  const std::optional<std::string> local = source.LocalAddressTowards(target);
  if (!local) {
    return NoRoute;
  }
  if (IsUnspecified(*local) || !IsOnUsableAdapter(adapters, *local)) {
    return NotConnected;
  }
  localAddress = *local;
  return Connected;
}

}  // namespace network
}  // namespace mdl
