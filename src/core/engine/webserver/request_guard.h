#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mdl::webserver {

// What the local web server allows a request before any handler or file
// sees it. The server answers every program and every web page of the
// machine, so each rule stands against one kind of misuse.
struct RequestGuard {
  // The server's own port, for its own origins and Host values.
  std::uint16_t port = 0;
  // Origins beside the server's own ("http://127.0.0.1:<port>" and
  // "http://localhost:<port>"), each "scheme://host[:port]", compared
  // without regard to letter case.
  std::vector<std::string> allowedOrigins;

  // A Host of the server itself: "127.0.0.1:<port>" or "localhost:<port>".
  // Anything else is a page that reached us under a name of its own (DNS
  // rebinding), or no browser request at all.
  bool IsAllowedHost(const char* host) const;
  // No Origin: a local program, which browsers never are. Otherwise one of
  // the server's own origins or the configured ones; "null" never.
  bool IsAllowedOrigin(const char* origin) const;
};

// The largest request body any handler reads.
inline constexpr std::size_t kMaxRequestBody = 1024 * 1024;
// The largest WebSocket message taken from a client.
inline constexpr std::size_t kMaxWebSocketMessage = 64 * 1024;

// A Content-Length as the handlers accept it: decimal digits only, at most
// kMaxRequestBody. Nothing for an absent header; `tooLarge` set for a value
// above the bound; `invalid` for anything that is no plain number.
struct BodyLength {
  std::optional<std::size_t> length;
  bool tooLarge = false;
  bool invalid = false;
};
BodyLength ParseContentLength(const char* header);

}  // namespace mdl::webserver
