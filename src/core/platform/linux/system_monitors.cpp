/*
 * Gives the engine its Linux power and network monitors, each from its class's Create without
 * arguments.
 */
#include "platform/system_monitors.h"

#include "platform/linux/network_monitor.h"
#include "platform/linux/power_monitor.h"

namespace platform {

std::unique_ptr<IPowerMonitor> CreateSystemPowerMonitor() { return PowerMonitor::Create(); }

std::unique_ptr<mdl::network::INetworkMonitor> CreateSystemNetworkMonitor() { return mdl::network::NetworkMonitor::Create(); }

}  // namespace platform
