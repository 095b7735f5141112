#pragma once

#include <memory>
#include <string>

#include "platform/linux/network_changes.h"
#include "platform/linux/network_interfaces.h"
#include "platform/polling_network_monitor.h"

namespace mdl {
namespace network {

// The engine's network monitor: the polling machinery with a check of the interfaces and routes that
// the system knows, made at once whenever the kernel announces a change of them.
class NetworkMonitor final : public PollingNetworkMonitor {
 public:
  // Checks when the kernel announces a change, and besides every 30 s for what it does not
  // announce (name servers that answer again); every 5 s where no announcements can be had. A loss
  // is reported after 5000 ms of failed checks. Owner thread.
  static std::unique_ptr<INetworkMonitor> Create();

  static constexpr int kGraceMs = 5000;
  static constexpr int kWatchedIntervalMs = 30000;
  static constexpr int kPolledIntervalMs = 5000;

  // `changes` may be null: the monitor then only polls. Its announcements make a check at once.
  NetworkMonitor(int pollingIntervalMs, int graceTimeMs, std::shared_ptr<INetworkSource> source,
                 std::unique_ptr<INetworkChanges> changes = nullptr, ITimerSource& timers = GlibTimerSource());
  ~NetworkMonitor() override;

  // One check towards the probe target. On entry the address holds the one in use (empty when none);
  // the check may replace it. The server counts as reachable over an interface that is up and has a
  // carrier; the loopback counts for a server on this machine (the only one the kernel routes through
  // it), any other interface for any server. Throws NetworkMonitorException when the interface list
  // cannot be read.
  static ConnectionState CheckInterfaces(INetworkSource& source, const std::wstring& probeTarget,
                                         std::string& localAddress);

 protected:
  ConnectionState CheckInterfaces(const std::wstring& probeTarget, std::string& localAddress) override;

 private:
  const std::shared_ptr<INetworkSource> source_;
  const std::unique_ptr<INetworkChanges> changes_;
};

}  // namespace network
}  // namespace mdl
