#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

#include "platform/iservice_discovery.h"

namespace mdl {

// Ends one instance's announcement.
class IServiceDiscoveryBroadcastMonitor {
 public:
  virtual ~IServiceDiscoveryBroadcastMonitor() = default;
  // Announces the shutdown and gives the instance id back; later calls do nothing.
  virtual void Close() = 0;
};

// The web server makes a new one each time it has bound its port and destroys the one before,
// so that listeners see the old port's shutdown and then the new port's start-up, normally under
// the same instance id. The protocol on the bus is described in "platform/discovery_bus.h".
//
// Without a reachable bus nothing is announced; the reason is logged and nothing throws.
// Create, use and destroy on the GUI thread.
class ServiceDiscoveryManager : public IServiceDiscovery, private boost::noncopyable {
 public:
  // Announces on the user's session bus.
  static std::unique_ptr<IServiceDiscovery> Create();
  // Announces on the message bus at that D-Bus address instead.
  static std::unique_ptr<IServiceDiscovery> Create(const std::string& busAddress);

  explicit ServiceDiscoveryManager(std::string busAddress);
  // Announces the shutdown when Start was called.
  ~ServiceDiscoveryManager() override;

  void Start(std::uint16_t port) override;
  void Stop() override {}

  // The port announced; 0 before Start.
  std::uint16_t GetPort() const { return port_; }

 private:
  std::string busAddress_;
  std::uint16_t port_ = 0;
  std::unique_ptr<IServiceDiscoveryBroadcastMonitor> monitor_;
};

}  // namespace mdl
