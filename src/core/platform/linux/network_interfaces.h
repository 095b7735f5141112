#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mdl {
namespace network {

enum class AddressFamily { IPv4, IPv6 };

struct ResolvedAddress {
  AddressFamily family;
  std::string text;  // numeric, as the resolver wrote it
};

// One network interface as the system lists it, with its IPv4 and IPv6 addresses as numeric text
// (IPv6 link-local ones with their "%interface" scope).
struct Adapter {
  std::string name;
  bool up = false;        // configured up by the administrator
  bool running = false;   // has a carrier: the cable is in, the radio associated
  bool loopback = false;
  std::vector<std::string> addresses;
};

// What the network monitor asks of the system. Called on the monitor's worker thread; may block
// (resolution waits for name servers).
class INetworkSource {
 public:
  virtual ~INetworkSource() = default;

  // The host's addresses in the resolver's order; empty when the name does not resolve.
  virtual std::vector<ResolvedAddress> Resolve(const std::string& host) = 0;
  // Every interface with its addresses. Throws NetworkMonitorException when the list cannot be read.
  virtual std::vector<Adapter> Adapters() = 0;
  // The local address the system would send from towards a numeric address; nothing when there is
  // no route (or no such address). Sends nothing.
  virtual std::optional<std::string> LocalAddressTowards(const std::string& address) = 0;
};

// The system's own: getaddrinfo, getifaddrs, and the route lookup of a connected UDP socket. Holds
// no state, so one object serves any thread.
class SystemNetworkSource : public INetworkSource {
 public:
  std::vector<ResolvedAddress> Resolve(const std::string& host) override;
  std::vector<Adapter> Adapters() override;
  std::optional<std::string> LocalAddressTowards(const std::string& address) override;
};

}  // namespace network
}  // namespace mdl
