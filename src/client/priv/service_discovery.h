#pragma once
// Finds the running instances of a service announced in the local service
// registry (rpc/registry/service_registry.h) on the user's session bus.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

namespace tcp_pnp {

// What a discoverer reports. Port 1 means the service is reached over shared memory.
class IServiceDiscoveryEvents {
 public:
  virtual ~IServiceDiscoveryEvents() = default;
  virtual void onServiceStarted(std::uint32_t serviceId, std::uint16_t port, std::uint64_t value,
                                const std::string& name) = 0;
  virtual void onServiceStopped(std::uint32_t serviceId) = 0;
};

// Listens on a bus connection of its own, on a thread of its own: every report
// reaches the receiver on that thread, one at a time. A service is believed
// only when the announcement comes from the owner of its id's bus name; a
// service whose name loses its owner (its process ended) is reported stopped.
class ServiceDiscovery : private boost::noncopyable {
 public:
  // `busAddress` empty: the user's session bus.
  ServiceDiscovery(const std::string& serviceName, IServiceDiscoveryEvents* receiver,
                   const std::string& busAddress = std::string());
  ~ServiceDiscovery();

  // Connects, listens and asks the running instances to announce themselves.
  // Throws std::runtime_error when the bus cannot be reached.
  void start();
  // Stops listening and ends the thread; not from the discovery thread itself.
  void stop();
  bool isStarted() const;
  // Runs the function on the discovery thread, after what it is doing now;
  // false when discovery is not running.
  bool post(std::function<void()> function);
  bool isDiscoveryThread() const;
  // Asks the running instances to announce themselves again (after a
  // connection to one failed); false when discovery is not running.
  bool askAgain();

 private:
  class Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tcp_pnp
