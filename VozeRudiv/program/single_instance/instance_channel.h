#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _GDBusConnection;

namespace gui {

// One program per user session: the first start owns the channel, a later
// start hands its command line to the first and ends. GUI thread.
class IInstanceChannel {
 public:
  typedef std::function<void(const std::vector<std::wstring>& arguments)> ForwardedHandler;
  enum class Claim { owned, forwarded, failed };

  virtual ~IInstanceChannel() = default;

  // Owns the channel, or, when another instance owns it, hands it the
  // arguments. The handler runs on the GUI thread for every command line
  // forwarded to this instance later on.
  virtual Claim ClaimOrForward(const std::vector<std::wstring>& arguments, ForwardedHandler handler) = 0;
  // What the channel goes over, for the log.
  virtual std::wstring Describe() const = 0;
  // The session-bus connection that owns the instance name, where the
  // program's other objects are offered; null over a local socket.
  virtual _GDBusConnection* SessionBus() const { return nullptr; }
};

// Over the session bus: the well-known name "com.brisol.VozeRudiv.Instance"
// (not queued: the second start must not wait), method Forward(as) on the
// owner. Null when there is no session bus.
std::unique_ptr<IInstanceChannel> CreateSessionBusInstanceChannel();

// Without a session bus: a lock file and a local socket in the user's
// runtime folder (wx's single-instance checker and IPC).
std::unique_ptr<IInstanceChannel> CreateLocalSocketInstanceChannel();

}  // namespace gui
