#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _GDBusConnection;

namespace gui {

// One program per user session: the first start owns the channel, a later
// start hands its command line to the first and ends. An instance that is
// ending keeps the channel until it has let go of everything (ports, files,
// the server's registration), taking no command line meanwhile: a start
// then waits for it, at most kEndingWaitMs. GUI thread.
class IInstanceChannel {
 public:
  typedef std::function<void(const std::vector<std::wstring>& arguments)> ForwardedHandler;
  // ending: another instance holds the channel and takes no command line
  // (it is ending) beyond kEndingWaitMs.
  enum class Claim { owned, forwarded, failed, ending };
  // The exit watchdog ends a program 10 s after its end began; a start
  // waits a little longer.
  static constexpr int kEndingWaitMs = 15000;

  virtual ~IInstanceChannel() = default;

  // Owns the channel, or, when another instance owns it, hands it the
  // arguments; when the owner takes none (it is ending), waits until it
  // lets go and owns the channel then, or gives up after kEndingWaitMs. The
  // handler runs on the GUI thread for every command line forwarded to
  // this instance later on.
  virtual Claim ClaimOrForward(const std::vector<std::wstring>& arguments, ForwardedHandler handler) = 0;
  // This instance has begun to end: it keeps the channel, so that it still
  // counts as running, but takes no more command lines.
  virtual void Leaving() = 0;
  // What the channel goes over, for the log.
  virtual std::wstring Describe() const = 0;
  // The session-bus connection that owns the instance name, where the
  // program's other objects are offered; null over a local socket.
  virtual _GDBusConnection* SessionBus() const { return nullptr; }
};

// The claim of a start whose channel is taken: `attempt` (given the time
// left, in ms) owns the channel, hands the command line over, fails, or
// finds the owner taking none (nullopt); then it is tried again every
// 100 ms until kEndingWaitMs have passed (`ending`). That it waits is said
// once, in the log and on standard error.
IInstanceChannel::Claim ClaimOnceTheOwnerLetsGo(
    const std::function<std::optional<IInstanceChannel::Claim>(int remainingMs)>& attempt);

// Over the session bus: the well-known name "com.brisol.VozeRudiv.Instance"
// (not queued: the second start must not wait), method Forward(as) on the
// owner. Null when there is no session bus.
std::unique_ptr<IInstanceChannel> CreateSessionBusInstanceChannel();

// Without a session bus: a lock file and a local socket in the user's
// runtime folder (wx's single-instance checker and IPC).
std::unique_ptr<IInstanceChannel> CreateLocalSocketInstanceChannel();

}  // namespace gui
