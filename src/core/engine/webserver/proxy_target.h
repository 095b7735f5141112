#pragma once

#include <string>
#include <vector>

namespace mdl::webserver {

// Where the HTTP proxy may send a page's request: an http or https URL
// without user information whose host (or host and port) the configuration
// lists, and whose addresses are not this machine's own (loopback,
// unspecified) nor the link's (link-local, where cloud metadata services
// answer) nor multicast, unless the listed host is itself such an address
// or "localhost". So a page reaches the servers it was meant for and
// nothing of the user's machine or network beside them.
class ProxyTargetPolicy {
 public:
  explicit ProxyTargetPolicy(std::vector<std::string> allowedHosts);

  // Empty when the URL may be fetched, else why not. Resolves the host
  // (blocking): not for the GUI thread.
  std::string Check(const std::string& url) const;

 private:
  std::vector<std::string> allowedHosts_;
};

}  // namespace mdl::webserver
