#pragma once
// The connections peers open to the stack's listening ports, and the limits
// they are held to. Internal to the SIP layer.
//
// The ports listen on every address, so anyone who can reach them can open
// connections without credentials, and sofia accepts every one and closes
// none while it stays silent: enough of them use up the process's
// descriptors, and from then on nothing of the program can open a file, a
// pipe or a socket. So each connection sofia accepts on a stack's port
// passes through here first (sofia calls accept() through the process's
// symbol table, and this layer's accept() sits in front of the C
// library's):
//  - one more than `perAddress` from one address is refused;
//  - with `total` connections open, a new one takes the place of the one
//    that has waited longest without sending a message, and is refused
//    when every one has sent one;
//  - a descriptor among the last `reserve` the process may open is never
//    given to a peer: the program's own work (sound devices, HTTP, files)
//    keeps them;
//  - a connection that has framed no message for `silenceMs` (since it was
//    accepted or since its last message: a message whose end never comes,
//    a peer that only sends keep-alives or nothing at all) is closed;
//  - but one that has carried a request of a dialog or subscription of the
//    program (FlowHold: a NOTIFY of a subscription, a request of a call)
//    is kept while any of them follows it, up to `heldSilenceMs` without
//    a message: a notifier opens its connection for its NOTIFYs and may
//    have nothing to say for a long time, and closing it here would only
//    make it open another one.
// A refused connection is accepted and closed at once (the peer sees it
// close), and sofia is told that no connection was waiting.

#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace resip {
namespace sofia {

class InboundConnections {
 public:
  struct Limits {
    unsigned total;
    unsigned perAddress;
    unsigned reserve;
    unsigned silenceMs;
    unsigned heldSilenceMs;
  };
  // 64·T1 with the default T1 of 500 ms; a quarter of an hour for a held one.
  static constexpr Limits kDefaults{256, 16, 128, 32000, 15 * 60 * 1000};

  explicit InboundConnections(Limits limits = kDefaults);
  ~InboundConnections();
  InboundConnections(const InboundConnections&) = delete;
  InboundConnections& operator=(const InboundConnections&) = delete;

  void setLimits(Limits limits);
  Limits limits() const;
  // The ports whose connections are held to the limits; those in `secure`
  // speak TLS.
  void listenOn(const std::vector<int>& ports, const std::vector<int>& secure = {});
  // Starts a one-shot timer that runs `action` after `delayMs` unless the
  // handle it returns is dropped first.
  using StartTimer = std::function<std::shared_ptr<void>(unsigned delayMs, std::function<void()> action)>;
  // Milliseconds on a clock that never goes back, the one the timers run
  // on. Safe on any thread.
  using Clock = std::function<std::uint64_t()>;
  // The default main context's GLib timers, and their clock.
  static std::shared_ptr<void> StartGlibTimer(unsigned delayMs, std::function<void()> action);
  static std::uint64_t GlibClock();
  // From now on closes each connection when its bound runs out, on timers
  // from `start` read against `now` (GLib's in the program; a clock moved
  // by hand in tests). One timer at a time, for the bound that runs out
  // first, and none while no connection is open: an idle program is not
  // woken for them. Called on the thread that runs the default main
  // context (where a connection accepted on sofia's thread has the timer
  // moved), and `start` is used there only.
  void watch(StartTimer start, Clock now);
  // Closes what has been silent for its bound by now and waits for the
  // next bound. Returns how many it closed. On the watch's thread.
  unsigned sweep();
  // When the watch's timer falls due, on its clock; nothing while it waits
  // for none.
  std::optional<std::uint64_t> armedFor() const;
  // The connections open now.
  unsigned count() const;
  // How many were refused since the start.
  unsigned refused() const { return refused_.load(); }

  // A message has been framed on the connection with `peer`. Safe on any
  // thread; cheap for a peer that is not one of these connections.
  static void NoteMessage(const sockaddr* peer, socklen_t length);

  // Whether the connection with `peer` is one a peer opened to a port
  // that does not speak TLS. Safe on any thread.
  static bool InTheClear(const sockaddr* peer, socklen_t length);

  // A dialog or subscription follows the connection of flow `key`
  // (connection_flows.h), or follows it no more. A connection that is not
  // one of these is left alone. Safe on any thread.
  static void Hold(unsigned long key) { CountFor(key, +1); }
  static void Release(unsigned long key) { CountFor(key, -1); }

  // Raises the process's soft limit of open descriptors to its hard limit,
  // once: the reserve is counted from the limit. Safe on any thread.
  static void RaiseDescriptorLimit();

  // For the accept() in front of the C library's: whether `listener` is
  // one of the stacks' ports.
  static bool Guarded(int listener);
  // `listener` has given
  // `fd`. Returns `fd` when it may stay, or -1 (with EAGAIN) after closing
  // it when it is refused.
  static int Admit(int listener, int fd);
  // accept() on a guarded `listener` found no descriptor free: one waiting connection
  // is taken and closed with the descriptor kept for that, so sofia does
  // not find the same connection waiting at once again.
  static void DropOneWaiting(int listener);

 private:
  struct Entry {
    ino_t inode;
    sockaddr_storage peer;
    // The last message, or the accept, on the watch's clock.
    std::uint64_t since;
    // Accept order, the oldest first.
    std::uint64_t order;
    bool framed;
    bool closing;
    bool secure;
    // The dialogs and subscriptions that follow it.
    unsigned held = 0;
  };
  bool Owns(int port) const;
  // Moves the hold count of the entry of `fd` (`inode`) by `step`.
  void Count(int fd, ino_t inode, int step);
  // The same for the connection of flow `key`, in whichever stack has it.
  static void CountFor(unsigned long key, int step);
  int AdmitHere(int fd, const sockaddr_storage& peer, bool secure);
  static bool Live(int fd, const Entry& entry);
  std::uint64_t Now() const { return now_ ? now_() : 0; }
  unsigned BoundOf(const Entry& entry) const { return entry.held > 0 ? limits_.heldSilenceMs : limits_.silenceMs; }
  // A bound may now run out at `due`, before the one the timer waits for:
  // the watch's thread moves the timer (under mutex_).
  void Nudge(std::uint64_t due);
  // Waits for the bound that runs out first (on the watch's thread).
  void Arm();

  mutable std::mutex mutex_;
  Limits limits_;
  std::vector<int> ports_;
  std::vector<int> securePorts_;
  std::map<int, Entry> entries_;
  std::uint64_t accepted_ = 0;
  std::atomic<unsigned> refused_{0};
  StartTimer start_;
  Clock now_;
  // What the timer waits for (under mutex_); the timer itself is the watch
  // thread's alone.
  bool watching_ = false;
  std::optional<std::uint64_t> armedFor_;
  unsigned wake_ = 0;
  std::shared_ptr<void> timer_;
};

// The connection one dialog or subscription follows, held (Hold) for as
// long as it does; the one before is let go.
class FlowHold {
 public:
  FlowHold() = default;
  ~FlowHold() { follow(0); }
  FlowHold(const FlowHold&) = delete;
  FlowHold& operator=(const FlowHold&) = delete;
  // Follows the connection of flow `key` (0: none) from now on.
  void follow(unsigned long key) {
    if (key == key_) return;
    if (key_) InboundConnections::Release(key_);
    key_ = key;
    if (key_) InboundConnections::Hold(key_);
  }

 private:
  unsigned long key_ = 0;
};

}  // namespace sofia
}  // namespace resip
