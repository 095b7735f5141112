#pragma once

#include <memory>
#include <string>

#include "platform/linux/network_interfaces.h"
#include "platform/polling_network_monitor.h"

namespace mdl {
namespace network {

// The engine's network monitor: the polling machinery with a check of the interfaces and routes that
// the system knows.
class NetworkMonitor final : public PollingNetworkMonitor {
 public:
  // Checks every 5000 ms and reports a loss after 5000 ms of failed checks; owner thread.
  static std::unique_ptr<INetworkMonitor> Create();

  NetworkMonitor(int pollingIntervalMs, int graceTimeMs, std::shared_ptr<INetworkSource> source);
  ~NetworkMonitor() override;

  // One check towards the probe target. On entry the address holds the one in use (empty when none);
  // the check may replace it. An interface counts only while it is up, has a carrier and is not the
  // loopback. Throws NetworkMonitorException when the interface list cannot be read.
  static ConnectionState CheckInterfaces(INetworkSource& source, const std::wstring& probeTarget,
                                         std::string& localAddress);

 protected:
  ConnectionState CheckInterfaces(const std::wstring& probeTarget, std::string& localAddress) override;

 private:
  const std::shared_ptr<INetworkSource> source_;
};

}  // namespace network
}  // namespace mdl
