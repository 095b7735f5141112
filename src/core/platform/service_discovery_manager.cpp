#include "platform/service_discovery_manager.h"

#include <utility>

#include "platform/service_discovery_broadcast_monitor.h"

namespace mdl {

std::unique_ptr<IServiceDiscovery> ServiceDiscoveryManager::Create() { return Create(std::string()); }

std::unique_ptr<IServiceDiscovery> ServiceDiscoveryManager::Create(const std::string& busAddress) {
  return std::make_unique<ServiceDiscoveryManager>(busAddress);
}

ServiceDiscoveryManager::ServiceDiscoveryManager(std::string busAddress)
    : busAddress_(std::move(busAddress)) {}

ServiceDiscoveryManager::~ServiceDiscoveryManager() {
  if (monitor_) monitor_->Close();
}

void ServiceDiscoveryManager::Start(std::uint16_t port) {
  // A second start must not leave the first announcement behind: it ends with the port it had.
  monitor_.reset();
  port_ = port;
  monitor_ = std::make_unique<ServiceDiscoveryBroadcastMonitor>(*this, busAddress_);
}

}  // namespace mdl
