#include "platform/service_discovery_broadcast_monitor.h"

#include <limits>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/discovery_bus.h"

namespace mdl {

ServiceDiscoveryBroadcastMonitor::ServiceDiscoveryBroadcastMonitor(const ServiceDiscoveryManager& manager,
                                                                   const std::string& busAddress)
    : manager_(manager), bus_(platform::DiscoveryBus::Open(busAddress)) {
  if (!bus_) return;
  ReserveId();
  // Listening before the start-up goes out: a client that answers the start-up with its own is heard.
  bus_->Listen(kClientStartup, [this] { OnClientStartup(); });
  BLOG_DEBUG(brisol::log_channel::engine) << L"Broadcasting that we have started";
  Post(kStartup);
}

ServiceDiscoveryBroadcastMonitor::~ServiceDiscoveryBroadcastMonitor() { Close(); }

void ServiceDiscoveryBroadcastMonitor::Close() {
  if (!bus_) return;
  Post(kShutdown);
  // Gives the id back before returning, so that the next instance may take it at once.
  bus_.reset();
}

void ServiceDiscoveryBroadcastMonitor::ReserveId() {
  for (std::int32_t i = 1; i < std::numeric_limits<std::int32_t>::max(); ++i) {
    const std::string name = platform::DiscoveryIdName(i);
    // A bus that refuses the name for another reason refuses every name: the id is used without it.
    if (bus_->ClaimName(name) != platform::DiscoveryBus::Claim::taken) {
      id_ = i;
      BLOG_DEBUG(brisol::log_channel::engine)
          << L"ServiceDiscoveryBroadcastMonitor unique id: " << brisol::Utf8ToWide(name);
      return;
    }
    BLOG_DEBUG(brisol::log_channel::engine)
        << L"Could not use ID: " << i << L", already taken. Try next one...";
  }
}

void ServiceDiscoveryBroadcastMonitor::Post(const char* message) {
  // A lost broadcast only means a listener learns of this instance later, from a hello.
  bus_->Broadcast(message, manager_.GetPort(), id_);
}

void ServiceDiscoveryBroadcastMonitor::OnClientStartup() {
  BLOG_DEBUG(brisol::log_channel::engine) << L"A proxy has started";
  Post(kHello);
}

}  // namespace mdl
