#include "resip/stack/unreadable_streams.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>

#include "resip/stack/connection_flows.h"
#include "resip/stack/log.h"

namespace resip {
namespace sofia {

namespace {

// The peer of a "tcp/<host>:<port>" or "tls/[<host>]:<port>" transport
// name; false when the text names none.
bool PeerOf(const std::string& name, sockaddr_storage& peer, socklen_t& length) {
  const std::string::size_type slash = name.find('/');
  if (slash == std::string::npos) return false;
  const std::string proto = name.substr(0, slash);
  if (proto != "tcp" && proto != "tls") return false;
  const std::string::size_type colon = name.rfind(':');
  if (colon == std::string::npos || colon <= slash + 1) return false;
  const std::string host = name.substr(slash + 1, colon - slash - 1);
  char* end = nullptr;
  const unsigned long port = std::strtoul(name.c_str() + colon + 1, &end, 10);
  if (end == name.c_str() + colon + 1 || port == 0 || port > 65535 || (*end && *end != ';' && *end != '/')) return false;
  return flows::NumericAddress(host, static_cast<int>(port), peer, length);
}

}  // namespace

void CloseUnreadableStream(const sockaddr* peer, socklen_t length) {
  // A stream found unreadable more than once (sofia reads a broken message
  // in several passes) is closed the first time; later calls find nothing.
  if (!flows::CloseWith(peer, length)) return;
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (peer->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(peer);
    inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
    port = ntohs(v4->sin_port);
  } else if (peer->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(peer);
    inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
    port = ntohs(v6->sin6_port);
  }
  RESIP_LOG(Log::Warning, Log::Subsystem::TRANSPORT,
            "closed the connection with " << host << " port " << port << ": its stream cannot be read any further");
}

void WatchForUnreadableStream(const std::string& logLine) {
  static const std::string kGarbage = "received garbage from ";
  const std::string::size_type at = logLine.find(kGarbage);
  if (at == std::string::npos || logLine.compare(0, 4, "nta_") != 0) return;
  sockaddr_storage peer{};
  socklen_t length = 0;
  if (PeerOf(logLine.substr(at + kGarbage.size()), peer, length)) {
    CloseUnreadableStream(reinterpret_cast<const sockaddr*>(&peer), length);
  }
}

}  // namespace sofia
}  // namespace resip
