#include "engine/webserver/proxy_target.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

#include <boost/algorithm/string/case_conv.hpp>

namespace mdl::webserver {

namespace {

struct UrlParts {
  std::string scheme;
  std::string host;
  std::string port;
};

bool SplitUrl(const std::string& url, UrlParts& parts) {
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos) return false;
  parts.scheme = boost::to_lower_copy(url.substr(0, colon));
  const std::size_t start = colon + 3;
  const std::size_t end = url.find_first_of("/?#", start);
  const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // User information would let "allowed.example@elsewhere" read as either host.
  if (authority.empty() || authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos) {
    return false;
  }
  if (authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    parts.host = authority.substr(1, close - 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
    parts.port = rest.empty() ? std::string() : rest.substr(1);
  } else {
    const std::size_t portColon = authority.rfind(':');
    parts.host = authority.substr(0, portColon);
    parts.port = portColon == std::string::npos ? std::string() : authority.substr(portColon + 1);
  }
  parts.host = boost::to_lower_copy(parts.host);
  if (parts.port.empty()) parts.port = parts.scheme == "https" ? "443" : "80";
  if (parts.host.empty() || parts.port.find_first_not_of("0123456789") != std::string::npos ||
      parts.port.size() > 5) {
    return false;
  }
  return true;
}

bool IsInternal(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    const std::uint32_t value = ntohl(in->sin_addr.s_addr);
    const std::uint32_t first = value >> 24;
    return first == 127 || first == 0 || (value >> 16) == 0xA9FE || first >= 224;
  }
  if (address->sa_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(address);
    const unsigned char* b = in->sin6_addr.s6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&in->sin6_addr) || IN6_IS_ADDR_UNSPECIFIED(&in->sin6_addr) ||
        IN6_IS_ADDR_LINKLOCAL(&in->sin6_addr) || IN6_IS_ADDR_MULTICAST(&in->sin6_addr)) {
      return true;
    }
    if (IN6_IS_ADDR_V4MAPPED(&in->sin6_addr)) {
      sockaddr_in v4{};
      v4.sin_family = AF_INET;
      std::memcpy(&v4.sin_addr, b + 12, 4);
      return IsInternal(reinterpret_cast<const sockaddr*>(&v4));
    }
    return false;
  }
  return true;
}

bool IsAddressLiteral(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

ProxyTargetPolicy::ProxyTargetPolicy(std::vector<std::string> allowedHosts) {
  for (std::string& host : allowedHosts) {
    boost::to_lower(host);
    if (!host.empty()) allowedHosts_.push_back(std::move(host));
  }
}

std::string ProxyTargetPolicy::Check(const std::string& url) const {
  UrlParts parts;
  if (!SplitUrl(url, parts)) return "not an absolute URL without user information";
  if (parts.scheme != "http" && parts.scheme != "https") return "only http and https URLs";
  const std::string bracketed = parts.host.find(':') != std::string::npos ? "[" + parts.host + "]" : parts.host;
  bool listed = false;
  for (const std::string& allowed : allowedHosts_) {
    if (allowed == parts.host || allowed == bracketed || allowed == bracketed + ":" + parts.port) listed = true;
  }
  if (!listed) return "host not allowed";
  // A listed name that resolves into the machine or its link is refused:
  // only a listed address of that kind (or "localhost") was meant for it.
  if (parts.host == "localhost" || IsAddressLiteral(parts.host)) return std::string();
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(parts.host.c_str(), parts.port.c_str(), &hints, &found) != 0 || !found) {
    return "host not found";
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (IsInternal(entry->ai_addr)) return "host resolves to an address of this machine or its link";
  }
  return std::string();
}

}  // namespace mdl::webserver
