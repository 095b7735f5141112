#include "platform/local_machine.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/network_adapters.h"

namespace localmachine {

namespace {

struct IfAddrsFree {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

std::wstring AddressText(const std::vector<unsigned char>& address) {
  char text[18];
  std::snprintf(text, sizeof text, "%02hx-%02hx-%02hx-%02hx-%02hx-%02hx", static_cast<unsigned short>(address[0]),
                static_cast<unsigned short>(address[1]), static_cast<unsigned short>(address[2]),
                static_cast<unsigned short>(address[3]), static_cast<unsigned short>(address[4]),
                static_cast<unsigned short>(address[5]));
  return brisol::Widen(text);
}

// Only an Ethernet-style address names the machine: the loopback's is all
// zero, tunnels have none, and longer ones (InfiniBand) begin with bytes
// that many machines share.
bool Identifies(const NetworkAdapter& adapter) {
  if ((adapter.flags & IFF_LOOPBACK) != 0 || adapter.address.size() != ETH_ALEN) {
    return false;
  }
  return std::any_of(adapter.address.begin(), adapter.address.end(), [](unsigned char byte) { return byte != 0; });
}

}  // namespace

std::vector<NetworkAdapter> ListNetworkAdapters() {
  std::vector<NetworkAdapter> adapters;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    return adapters;
  }
  const std::unique_ptr<ifaddrs, IfAddrsFree> owned(list);
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) {
      continue;
    }
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    NetworkAdapter adapter;
    adapter.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
    adapter.flags = entry->ifa_flags;
    adapter.address.assign(link->sll_addr, link->sll_addr + std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr));
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

std::wstring MacAddressOf(const std::vector<NetworkAdapter>& adapters) {
  for (const NetworkAdapter& adapter : adapters) {
    if (!Identifies(adapter)) {
      continue;
    }
    const std::wstring text = AddressText(adapter.address);
    // The host side of a virtual machine's network: there on many machines.
    if (!boost::algorithm::istarts_with(text, L"00-50-56-C0")) {
      return text;
    }
  }
  throw std::runtime_error("GetMacAddress, Can't find an adapter");
}

std::wstring GetMacAddress() { return MacAddressOf(ListNetworkAdapters()); }

bool IsWindows7OrNewer() {
  utsname system{};
  if (uname(&system) == 0) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"System is " << brisol::Utf8ToWide(system.sysname) << L" "
                                            << brisol::Utf8ToWide(system.release);
  }
  BLOG_DEBUG(brisol::log_channel::engine) << L"System is Windows 7 or newer";
  return true;
}

}  // namespace localmachine
