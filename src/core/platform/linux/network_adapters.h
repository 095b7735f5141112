#pragma once

#include <string>
#include <vector>

namespace localmachine {

// A network interface as the kernel lists it, with its link-layer address.
struct NetworkAdapter {
  std::string name;
  unsigned int flags = 0;  // IFF_* of <net/if.h>
  std::vector<unsigned char> address;
};

// The interfaces that have a link-layer address, in the kernel's order.
std::vector<NetworkAdapter> ListNetworkAdapters();

// The address text of the first adapter that identifies this machine (see
// GetMacAddress); throws std::runtime_error when none does.
std::wstring MacAddressOf(const std::vector<NetworkAdapter>& adapters);

}  // namespace localmachine
