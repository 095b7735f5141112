#include "platform/linux/network_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/inetwork_monitor.h"

namespace mdl {
namespace network {

namespace {

struct AddrInfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
typedef std::unique_ptr<addrinfo, AddrInfoFree> AddrInfoList;

struct IfAddrsFree {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::optional<std::string> NumericText(const sockaddr* address, socklen_t length) {
  char text[NI_MAXHOST];
  if (getnameinfo(address, length, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0) {
    return std::nullopt;
  }
  return std::string(text);
}

socklen_t LengthOf(int family) {
  return family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

void LogNoRoute(const std::string& address, const char* step, int error) {
  BLOG_DEBUG(brisol::log_channel::networkmonitor)
      << L"No local address towards " << brisol::Utf8ToWide(address) << L": " << step << L" failed, "
      << brisol::Utf8ToWide(std::error_code(error, std::system_category()).message());
}

}  // namespace

std::vector<ResolvedAddress> SystemNetworkSource::Resolve(const std::string& host) {
  std::vector<ResolvedAddress> result;
  // The resolver would see only the text before a zero byte, and answer for another name.
  if (host.empty() || host.find('\0') != std::string::npos) {
    return result;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // One entry per address rather than one per socket type. No AI_ADDRCONFIG: loopback targets must
  // resolve also where loopback is the only interface.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
    return result;
  }
  const AddrInfoList list(found);
  for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) {
      continue;
    }
    if (const auto text = NumericText(entry->ai_addr, entry->ai_addrlen)) {
      result.push_back({entry->ai_family == AF_INET ? AddressFamily::IPv4 : AddressFamily::IPv6, *text});
    }
  }
  return result;
}

std::vector<Adapter> SystemNetworkSource::Adapters() {
  ifaddrs* found = nullptr;
  if (getifaddrs(&found) != 0) {
    const int error = errno;
    MDL_THROW(NetworkMonitorException() << network::err_code(error) << network::err_msg("Could not GetAdaptersInfo"));
  }
  const std::unique_ptr<ifaddrs, IfAddrsFree> list(found);

  std::vector<Adapter> adapters;
  for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) {
      continue;
    }
    Adapter* adapter = nullptr;
    for (Adapter& known : adapters) {
      if (known.name == entry->ifa_name) {
        adapter = &known;
        break;
      }
    }
    if (adapter == nullptr) {
      adapters.emplace_back();
      adapter = &adapters.back();
      adapter->name = entry->ifa_name;
    }
    // Every entry of an interface carries the interface's flags.
    adapter->up = (entry->ifa_flags & IFF_UP) != 0;
    adapter->running = (entry->ifa_flags & IFF_RUNNING) != 0;
    adapter->loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;

    const sockaddr* address = entry->ifa_addr;
    if (address == nullptr || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) {
      continue;
    }
    if (const auto text = NumericText(address, LengthOf(address->sa_family))) {
      adapter->addresses.push_back(*text);
    }
  }
  return adapters;
}

std::optional<std::string> SystemNetworkSource::LocalAddressTowards(const std::string& address) {
  if (address.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // Any port will do: connecting a datagram socket only picks the route and the source address.
  if (getaddrinfo(address.c_str(), "9", &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  const AddrInfoList target(found);

  const Socket socket(::socket(target->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (socket.Get() < 0) {
    LogNoRoute(address, "socket", errno);
    return std::nullopt;
  }
  if (connect(socket.Get(), target->ai_addr, target->ai_addrlen) != 0) {
    LogNoRoute(address, "connect", errno);
    return std::nullopt;
  }
  sockaddr_storage local{};
  socklen_t length = sizeof(local);
  if (getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    LogNoRoute(address, "getsockname", errno);
    return std::nullopt;
  }
  return NumericText(reinterpret_cast<const sockaddr*>(&local), length);
}

}  // namespace network
}  // namespace mdl
