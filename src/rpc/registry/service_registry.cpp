/*
 * Makes random hexadecimal text and announces a service's port on the session bus. registerPort()
 * stores the port and, with advertiseAtOnce_, goes straight on to advertise(), which opens the bus
 * if needed, claims a service id and listens for starting clients. broadcast() sends the current
 * port and id, and withdraw(), also run by the destructor, ends the announcement.
 */
#include "rpc/registry/service_registry.h"

#include <sys/random.h>

#include <cctype>
#include <limits>
#include <stdexcept>

#include "platform/discovery_bus.h"
#include "rpc/registry/rpc_service.h"

namespace varko {

std::string RandomHex(std::size_t bytes) {
  std::string random(bytes, '\0');
  std::size_t got = 0;
  while (got < bytes) {
    // getrandom() may deliver fewer bytes than asked for, so the loop continues behind those
    // already filled.
    const ssize_t n = getrandom(random.data() + got, bytes - got, 0);
    if (n <= 0) throw std::runtime_error("No random bytes from the kernel");
    got += static_cast<std::size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : random) {
    // High half first: the byte 0xAF gives "af", so the text has twice `bytes` characters.
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace varko

namespace tcp_pnp {

std::string SignalName(const std::string& serviceName, const std::string& suffix) {
  std::string name = "VARKO_";
  for (char c : serviceName) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                                                       : '_';
  }
  return name + suffix;
}

ServiceRegistry::ServiceRegistry(const std::string& serviceName, bool advertiseAtOnce, int /*mechanisms*/,
                                 const std::string& busAddress)
    : serviceName_(serviceName), advertiseAtOnce_(advertiseAtOnce), busAddress_(busAddress) {}

ServiceRegistry::~ServiceRegistry() { withdraw(); }

void ServiceRegistry::registerPort(std::uint16_t port, const std::string&, std::uint64_t) {
  if (port == 0) throw std::invalid_argument("No port to register");
  registered(port);
}

void ServiceRegistry::registered(std::uint16_t port) {
  port_ = port;
  if (advertiseAtOnce_) advertise();
}

void ServiceRegistry::advertise() {
  if (port_.load() == 0) throw std::runtime_error("Nothing is registered to advertise");
  if (!bus_) {
    bus_ = platform::DiscoveryBus::Open(busAddress_);
    if (!bus_) throw std::runtime_error("The session bus cannot be reached");
    std::int32_t id = 0;
    // Ids are tried upwards from 1: with 1 and 2 taken, 3 is claimed. A failed claim ends the
    // search, a name merely taken does not.
    for (std::int32_t i = 1; i < std::numeric_limits<std::int32_t>::max(); ++i) {
      const auto claim = bus_->ClaimName(platform::DiscoveryIdName(i));
      if (claim == platform::DiscoveryBus::Claim::granted) {
        id = i;
        break;
      }
      if (claim == platform::DiscoveryBus::Claim::failed) break;
    }
    if (id == 0) {
      // Without the reset the next advertise() would find bus_ set and skip claiming an id.
      bus_.reset();
      throw std::runtime_error("No service id could be reserved on the session bus");
    }
    // Set before listening, since the answer to a client's start carries the id.
    serviceId_ = id;
    bus_->Listen(SignalName(serviceName_, "_CLIENT_START"), [this] { broadcast("_HELLO"); });
  }
  broadcast(announcedBefore_ ? "_HELLO" : "_STARTUP");
  announcedBefore_ = true;
}

void ServiceRegistry::broadcast(const char* suffix) {
  if (bus_) bus_->Broadcast(SignalName(serviceName_, suffix), port_.load(), serviceId_.load());
}

void ServiceRegistry::withdraw() {
  if (bus_) {
    // Sent before the port and id are cleared, because the signal carries both.
    broadcast("_SHUTDOWN");
    bus_.reset();
  }
  serviceId_ = 0;
  port_ = 0;
}

}  // namespace tcp_pnp
