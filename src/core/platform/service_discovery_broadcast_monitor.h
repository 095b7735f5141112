#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

#include "platform/service_discovery_manager.h"

namespace platform {
class DiscoveryBus;
}

namespace mdl {

// One announced engine instance: takes the smallest free instance id, announces the start-up,
// answers every client start-up with a hello and announces the shutdown on Close. Every
// announcement carries the manager's port as it is at that moment. Without a bus it stays silent
// with id 0.
class ServiceDiscoveryBroadcastMonitor : public IServiceDiscoveryBroadcastMonitor,
                                         private boost::noncopyable {
 public:
  static constexpr char kStartup[] = "VARKO_VOZERUDIV_STARTUP";
  static constexpr char kShutdown[] = "VARKO_VOZERUDIV_SHUTDOWN";
  static constexpr char kHello[] = "VARKO_VOZERUDIV_HELLO";
  static constexpr char kClientStartup[] = "VARKO_CLIENT_STARTUP";

  // The manager must outlive the monitor.
  ServiceDiscoveryBroadcastMonitor(const ServiceDiscoveryManager& manager, const std::string& busAddress);
  ~ServiceDiscoveryBroadcastMonitor() override;

  void Close() override;

  std::int32_t GetId() const { return id_; }

 private:
  void ReserveId();
  void Post(const char* message);
  void OnClientStartup();

  const ServiceDiscoveryManager& manager_;
  std::unique_ptr<platform::DiscoveryBus> bus_;
  std::int32_t id_ = 0;
};

}  // namespace mdl
