#pragma once

#include <functional>
#include <memory>

namespace mdl {
namespace network {

// Tells the network monitor that the kernel's links, addresses or routes have changed, so that it
// looks again at once instead of at its next tick.
class INetworkChanges {
 public:
  virtual ~INetworkChanges() = default;

  // `changed` runs on the thread that made the object (on its thread-default GLib context) after
  // each burst of changes; it may be told once for several, or when nothing it could see changed.
  // Replaces an earlier function. False when nothing can be watched: the caller then polls.
  virtual bool Watch(std::function<void()> changed) = 0;
};

// The kernel's rtnetlink announcements of links, IPv4 and IPv6 addresses and routes, read by a
// GLib source on the creating thread's context. Announcements the kernel could not queue
// (ENOBUFS) count as a change: something was lost.
class NetlinkNetworkChanges : public INetworkChanges {
 public:
  NetlinkNetworkChanges();
  ~NetlinkNetworkChanges() override;
  NetlinkNetworkChanges(const NetlinkNetworkChanges&) = delete;
  NetlinkNetworkChanges& operator=(const NetlinkNetworkChanges&) = delete;

  // False when the rtnetlink socket could not be opened (logged).
  bool Watch(std::function<void()> changed) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace network
}  // namespace mdl
