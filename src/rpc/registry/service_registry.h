#pragma once
// The local service registry: the announcement of a service's loopback port
// to the programs of the user's desktop session. The port itself is taken by
// binding it (rpc/transport/loopback_listener.h), never by probing.
//
// A registered service is announced on the session bus in the discovery
// family of the program (platform/discovery_bus.h): it owns the name
// "com.brisol.Varko.ServiceDiscovery.Id<n>" (n, its service id, the smallest
// free one) and broadcasts, with the arguments (q port, i service id),
//   "VARKO_<NAME>_STARTUP"  when it starts to be announced,
//   "VARKO_<NAME>_HELLO"    in answer to every "VARKO_<NAME>_CLIENT_START",
//   "VARKO_<NAME>_SHUTDOWN" when it is withdrawn,
// where <NAME> is the service name in capitals with "-" as "_" (the RPC
// server's "varko-eng-rpc" gives "VARKO_VARKO_ENG_RPC_STARTUP"). The bus drops
// the name when the process ends, however it ends.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

namespace platform {
class DiscoveryBus;
}

namespace tcp_pnp {

// The broadcast signal of a service: "VARKO_" + the name in bus form + suffix.
std::string SignalName(const std::string& serviceName, const std::string& suffix);

class ServiceRegistry : private boost::noncopyable {
 public:
  enum Mechanism { kWindowMessages = 1, kSharedRegistry = 2 };

  // `busAddress` empty: the user's session bus. Announcing happens on the
  // thread that runs the default GLib main context (the GUI thread).
  ServiceRegistry(const std::string& serviceName, bool advertiseAtOnce, int mechanisms,
                  const std::string& busAddress = std::string());
  ~ServiceRegistry();

  // Registers the port of a socket the caller listens on already
  // (varko::priv::LoopbackListener): the port is the caller's from its bind
  // on, so nothing is checked here, and nothing is asked of any other
  // program. Throws std::invalid_argument for port 0.
  void registerPort(std::uint16_t port, const std::string& extra, std::uint64_t value);
  // Announces the registered service; throws std::runtime_error when the bus
  // cannot be reached or nothing is registered.
  void advertise();
  // Stops announcing and forgets the port. Any thread may ask getPort.
  void withdraw();
  std::uint16_t getPort() const { return port_.load(); }
  // The service id of the announcement; 0 while not announced.
  std::int32_t getServiceId() const { return serviceId_.load(); }

 private:
  void registered(std::uint16_t port);
  void broadcast(const char* suffix);

  const std::string serviceName_;
  const bool advertiseAtOnce_;
  const std::string busAddress_;
  std::atomic<std::uint16_t> port_{0};
  std::atomic<std::int32_t> serviceId_{0};
  std::unique_ptr<platform::DiscoveryBus> bus_;
  bool announcedBefore_ = false;
};

}  // namespace tcp_pnp
