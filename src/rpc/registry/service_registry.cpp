#include "rpc/registry/service_registry.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/random.h>
#include <unistd.h>

#include <cctype>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/discovery_bus.h"
#include "rpc/registry/rpc_service.h"

namespace varko {

std::string RandomHex(std::size_t bytes) {
  std::string random(bytes, '\0');
  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t n = getrandom(random.data() + got, bytes - got, 0);
    if (n <= 0) throw std::runtime_error("No random bytes from the kernel");
    got += static_cast<std::size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : random) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace varko

namespace tcp_pnp {

namespace {

std::mutex g_portsMutex;
std::set<std::uint16_t>& Reserved() {
  static std::set<std::uint16_t> ports;
  return ports;
}

}  // namespace

std::string SignalName(const std::string& serviceName, const std::string& suffix) {
  std::string name = "VARKO_";
  for (char c : serviceName) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                                                       : '_';
  }
  return name + suffix;
}

bool IsPortInUse(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return accepted;
}

std::uint16_t AllocatePort(std::uint16_t first, std::uint16_t last) {
  std::lock_guard<std::mutex> lock(g_portsMutex);
  for (std::uint32_t port = first; port <= last && port != 0; ++port) {
    const auto candidate = static_cast<std::uint16_t>(port);
    if (Reserved().count(candidate) || IsPortInUse(candidate)) continue;
    Reserved().insert(candidate);
    return candidate;
  }
  return 0;
}

void ReleasePort(std::uint16_t port) {
  std::lock_guard<std::mutex> lock(g_portsMutex);
  Reserved().erase(port);
}

ServiceRegistry::ServiceRegistry(const std::string& serviceName, bool advertiseAtOnce, int /*mechanisms*/,
                                 const std::string& busAddress)
    : serviceName_(serviceName), advertiseAtOnce_(advertiseAtOnce), busAddress_(busAddress) {}

ServiceRegistry::~ServiceRegistry() { withdraw(); }

std::uint16_t ServiceRegistry::allocatePort(std::uint16_t first, std::uint16_t last, const std::string&,
                                            std::uint64_t) {
  const std::uint16_t port = AllocatePort(first, last);
  if (port == 0) {
    throw std::runtime_error("Could not register the service since there are no free ports in the requested interval");
  }
  registered(port);
  return port;
}

void ServiceRegistry::registerPort(std::uint16_t port, const std::string&, std::uint64_t) {
  {
    std::lock_guard<std::mutex> lock(g_portsMutex);
    if (port == 0 || Reserved().count(port) || IsPortInUse(port)) {
      throw std::runtime_error("Could not register the service since the requested port is not available");
    }
    Reserved().insert(port);
  }
  registered(port);
}

void ServiceRegistry::registered(std::uint16_t port) {
  const std::uint16_t earlier = port_.exchange(port);
  if (earlier != 0 && earlier != port) ReleasePort(earlier);
  if (advertiseAtOnce_) advertise();
}

void ServiceRegistry::advertise() {
  if (port_.load() == 0) throw std::runtime_error("Nothing is registered to advertise");
  if (!bus_) {
    bus_ = platform::DiscoveryBus::Open(busAddress_);
    if (!bus_) throw std::runtime_error("The session bus cannot be reached");
    std::int32_t id = 0;
    for (std::int32_t i = 1; i < std::numeric_limits<std::int32_t>::max(); ++i) {
      const auto claim = bus_->ClaimName(platform::DiscoveryIdName(i));
      if (claim == platform::DiscoveryBus::Claim::granted) {
        id = i;
        break;
      }
      if (claim == platform::DiscoveryBus::Claim::failed) break;
    }
    if (id == 0) {
      bus_.reset();
      throw std::runtime_error("No service id could be reserved on the session bus");
    }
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
    broadcast("_SHUTDOWN");
    bus_.reset();
  }
  serviceId_ = 0;
  const std::uint16_t port = port_.exchange(0);
  if (port != 0) ReleasePort(port);
}

}  // namespace tcp_pnp
