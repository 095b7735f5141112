#pragma once

#include <memory>

#include "platform/inetwork_monitor.h"
#include "platform/ipower_monitor.h"

namespace platform {

// The machine's own power and network monitors (logind, the routing table),
// made on the calling thread, which their signals then belong to.
std::unique_ptr<IPowerMonitor> CreateSystemPowerMonitor();
std::unique_ptr<mdl::network::INetworkMonitor> CreateSystemNetworkMonitor();

}  // namespace platform
