#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace resip {

// The stack's view of name resolution.
class DnsStub {
 public:
  using NameserverList = std::vector<std::string>;

  // Makes the resolver read the system's name-server list again. Safe to
  // call from the stack thread.
  void reloadDnsServers();
  // How often that happened (diagnostics and tests).
  int reloadCount() const { return reloads_.load(); }

 private:
  std::atomic<int> reloads_{0};
};

}  // namespace resip
