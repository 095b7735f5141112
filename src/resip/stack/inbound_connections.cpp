#include "resip/stack/inbound_connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <glib.h>

#include "resip/stack/connection_flows.h"
#include "resip/stack/log.h"
#include "platform/accept_gate.h"

namespace resip {
namespace sofia {

namespace {

// The gates of the stacks that run, for the accept() below.
std::mutex g_gatesMutex;
std::vector<InboundConnections*> g_gates;

// A descriptor kept so that a waiting connection can still be taken (and
// closed) when the process has none left.
std::mutex g_spareMutex;
int g_spare = -1;

void OpenSpare() {
  std::lock_guard<std::mutex> lock(g_spareMutex);
  if (g_spare < 0) g_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// An IPv4-mapped IPv6 address (a dual-stack socket's view of an IPv4 peer)
// as plain IPv4, so that one peer is one address whichever socket saw it.
sockaddr_storage Normal(const sockaddr* address, socklen_t length) {
  sockaddr_storage out{};
  std::memcpy(&out, address, std::min<std::size_t>(length, sizeof out));
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      sockaddr_in v4{};
      v4.sin_family = AF_INET;
      v4.sin_port = v6->sin6_port;
      std::memcpy(&v4.sin_addr, v6->sin6_addr.s6_addr + 12, 4);
      out = {};
      std::memcpy(&out, &v4, sizeof v4);
    }
  }
  return out;
}

bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  }
  if (a.ss_family == AF_INET6) {
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
  }
  return false;
}

int PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return 0;
}

std::string HostOf(const sockaddr_storage& a) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (a.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, host, sizeof host);
  } else if (a.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, host, sizeof host);
  }
  return host;
}

bool SamePeer(const sockaddr_storage& a, const sockaddr_storage& b) {
  return SameHost(a, b) && PortOf(a) == PortOf(b);
}

// The local port of a listening socket; 0 when it is none of TCP.
int ListeningPort(int fd) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return PortOf(local);
}

// Gives the connection up (flows::GiveUp) through a duplicate of its descriptor, so that
// a number sofia has closed and reused meanwhile is never touched; sofia
// sees the connection end and closes it as any broken one.
void ShutDown(int fd, ino_t inode) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  struct stat st {};
  if (fstat(copy, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode) flows::GiveUp(copy);
  close(copy);
}

// The lowest descriptor number that is in the reserve.
long ReserveStart(unsigned reserve) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
  return static_cast<long>(limit.rlim_cur) - static_cast<long>(reserve);
}

}  // namespace

InboundConnections::InboundConnections(Limits limits) : limits_(limits) {
  OpenSpare();
  std::lock_guard<std::mutex> lock(g_gatesMutex);
  g_gates.push_back(this);
}

InboundConnections::~InboundConnections() {
  {
    std::lock_guard<std::mutex> lock(g_gatesMutex);
    g_gates.erase(std::remove(g_gates.begin(), g_gates.end(), this), g_gates.end());
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (wake_) g_source_remove(wake_), wake_ = 0;
  timer_.reset();
}

void InboundConnections::setLimits(Limits limits) {
  std::lock_guard<std::mutex> lock(mutex_);
  limits_ = limits;
  // A shorter bound may run out before the one waited for.
  Nudge(0);
}

InboundConnections::Limits InboundConnections::limits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return limits_;
}

void InboundConnections::listenOn(const std::vector<int>& ports, const std::vector<int>& secure) {
  std::lock_guard<std::mutex> lock(mutex_);
  ports_ = ports;
  securePorts_ = secure;
}

bool InboundConnections::Owns(int port) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return port != 0 && std::find(ports_.begin(), ports_.end(), port) != ports_.end();
}

namespace {

struct GlibOneShot {
  ~GlibOneShot() {
    if (source) g_source_remove(source);
  }
  guint source = 0;
  std::function<void()> action;
};

}  // namespace

std::shared_ptr<void> InboundConnections::StartGlibTimer(unsigned delayMs, std::function<void()> action) {
  auto timer = std::make_shared<GlibOneShot>();
  timer->action = std::move(action);
  timer->source = g_timeout_add(delayMs, [](gpointer data) -> gboolean {
    auto* self = static_cast<GlibOneShot*>(data);
    self->source = 0;
    // The action may drop the timer that runs it.
    const std::function<void()> action = self->action;
    action();
    return G_SOURCE_REMOVE;
  }, timer.get());
  return timer;
}

std::uint64_t InboundConnections::GlibClock() { return static_cast<std::uint64_t>(g_get_monotonic_time() / 1000); }

void InboundConnections::watch(StartTimer start, Clock now) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    start_ = std::move(start);
    now_ = std::move(now);
    watching_ = static_cast<bool>(start_);
  }
  Arm();
}

void InboundConnections::Nudge(std::uint64_t due) {
  if (!watching_ || wake_ || (armedFor_ && *armedFor_ <= due)) return;
  // Accepts come on sofia's thread and the timers are the watch thread's:
  // that thread is woken once to move the timer.
  wake_ = g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<InboundConnections*>(data);
        {
          std::lock_guard<std::mutex> lock(self->mutex_);
          self->wake_ = 0;
        }
        self->Arm();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void InboundConnections::Arm() {
  std::optional<std::uint64_t> due;
  std::uint64_t now = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!watching_) return;
    for (const auto& [fd, entry] : entries_) {
      if (entry.closing) continue;
      const std::uint64_t end = entry.since + BoundOf(entry);
      if (!due || end < *due) due = end;
    }
    if (due == armedFor_) return;
    armedFor_ = due;
    now = Now();
  }
  if (!due) {
    timer_.reset();
    return;
  }
  // At least a millisecond: a timer rounded to fire a little early finds
  // nothing due and waits again, but never at once.
  const auto delay = static_cast<unsigned>(std::max<std::uint64_t>(*due > now ? *due - now : 0, 1));
  timer_ = start_(delay, [this] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      armedFor_.reset();
    }
    sweep();
  });
}

std::optional<std::uint64_t> InboundConnections::armedFor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return armedFor_;
}

bool InboundConnections::Live(int fd, const Entry& entry) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_ino != entry.inode) return false;
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return false;
  return info.tcpi_state == TCP_ESTABLISHED || info.tcpi_state == TCP_CLOSE_WAIT;
}

unsigned InboundConnections::sweep() {
  unsigned closed = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t now = Now();
    for (auto it = entries_.begin(); it != entries_.end();) {
      Entry& entry = it->second;
      if (!Live(it->first, entry)) {
        it = entries_.erase(it);
        continue;
      }
      const unsigned bound = BoundOf(entry);
      if (!entry.closing && now >= entry.since && now - entry.since >= bound) {
        flows::NoteClosedHere(it->first, entry.inode);
        ShutDown(it->first, entry.inode);
        entry.closing = true;
        ++closed;
        RESIP_LOG(Log::Info, Log::Subsystem::TRANSPORT,
                  "closed the connection from " << HostOf(entry.peer) << " port " << PortOf(entry.peer) << ": "
                                                << (entry.framed ? "no further message" : "no message")
                                                << " within " << bound << " ms"
                                                << (entry.held > 0 ? " (a dialog or subscription follows it)" : ""));
      }
      ++it;
    }
  }
  Arm();
  return closed;
}

unsigned InboundConnections::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // One its peer or sofia has closed is forgotten only at its bound.
  return static_cast<unsigned>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
    return !e.second.closing && Live(e.first, e.second);
  }));
}

int InboundConnections::AdmitHere(int fd, const sockaddr_storage& peer, bool secure) {
  std::lock_guard<std::mutex> lock(mutex_);
  const char* refusal = nullptr;
  struct stat st {};
  fstat(fd, &st);
  // The number may be one sofia has closed since: this is its connection now.
  entries_.erase(fd);
  const long reserve = ReserveStart(limits_.reserve);
  if (reserve >= 0 && fd >= reserve) {
    refusal = "the descriptors left are the program's own";
  } else {
    unsigned fromPeer = 0;
    unsigned open = 0;
    auto oldestSilent = entries_.end();
    // Those its peer or sofia has closed meanwhile are forgotten only at
    // their bound; before a limit refuses a connection, they are looked for
    // (among the address's own for its limit: a look at every connection
    // for each one accepted would slow a flood's accepts down until the
    // listener's queue overflows).
    enum Forget { Closing, FromPeer, All };
    const auto tally = [&](Forget forget) {
      fromPeer = open = 0;
      oldestSilent = entries_.end();
      for (auto it = entries_.begin(); it != entries_.end();) {
        const bool look = it->second.closing || forget == All ||
                          (forget == FromPeer && SameHost(it->second.peer, peer));
        if (look && !Live(it->first, it->second)) {
          it = entries_.erase(it);
          continue;
        }
        if (!it->second.closing) {
          ++open;
          if (SameHost(it->second.peer, peer)) ++fromPeer;
          if (!it->second.framed &&
              (oldestSilent == entries_.end() || it->second.order < oldestSilent->second.order)) {
            oldestSilent = it;
          }
        }
        ++it;
      }
    };
    tally(Closing);
    if (fromPeer >= limits_.perAddress) tally(FromPeer);
    // A full house gives up its longest silent one; only when every one has
    // sent a message are the closed ones looked for.
    if (open >= limits_.total && oldestSilent == entries_.end()) tally(All);
    if (fromPeer >= limits_.perAddress) {
      refusal = "too many connections from that address";
    } else if (open >= limits_.total) {
      if (oldestSilent == entries_.end()) {
        refusal = "too many connections";
      } else {
        flows::NoteClosedHere(oldestSilent->first, oldestSilent->second.inode);
        ShutDown(oldestSilent->first, oldestSilent->second.inode);
        oldestSilent->second.closing = true;
        RESIP_LOG(Log::Info, Log::Subsystem::TRANSPORT,
                  "closed the connection from " << HostOf(oldestSilent->second.peer) << " port "
                                                << PortOf(oldestSilent->second.peer)
                                                << ", silent the longest, for a new one");
      }
    }
  }
  if (refusal) {
    const unsigned n = ++refused_;
    // A flood is told once, then every hundredth.
    if (n == 1 || n % 100 == 0) {
      RESIP_LOG(Log::Warning, Log::Subsystem::TRANSPORT,
                "refused a connection from " << HostOf(peer) << ": " << refusal << " (" << n << " refused so far)");
    }
    return -1;
  }
  const std::uint64_t now = Now();
  entries_[fd] = Entry{st.st_ino, peer, now, ++accepted_, false, false, secure};
  Nudge(now + limits_.silenceMs);
  return fd;
}

bool InboundConnections::Guarded(int listener) {
  const int port = ListeningPort(listener);
  std::lock_guard<std::mutex> lock(g_gatesMutex);
  return std::any_of(g_gates.begin(), g_gates.end(), [port](InboundConnections* g) { return g->Owns(port); });
}

int InboundConnections::Admit(int listener, int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return fd;
  const sockaddr_storage peer = Normal(reinterpret_cast<sockaddr*>(&address), length);
  const int port = ListeningPort(listener);
  std::lock_guard<std::mutex> lock(g_gatesMutex);
  for (InboundConnections* gate : g_gates) {
    if (!gate->Owns(port)) continue;
    bool secure = false;
    {
      std::lock_guard<std::mutex> gateLock(gate->mutex_);
      secure = std::find(gate->securePorts_.begin(), gate->securePorts_.end(), port) != gate->securePorts_.end();
    }
    if (gate->AdmitHere(fd, peer, secure) >= 0) return fd;
    close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

void InboundConnections::DropOneWaiting(int listener) {
  const int port = ListeningPort(listener);
  std::lock_guard<std::mutex> lock(g_spareMutex);
  if (g_spare < 0) return;
  close(g_spare);
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) close(fd);
  g_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  RESIP_LOG(Log::Warning, Log::Subsystem::TRANSPORT, "no descriptor left for a connection to port " << port
                                                          << ": one waiting was refused");
}

void InboundConnections::NoteMessage(const sockaddr* address, socklen_t length) {
  if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) return;
  const sockaddr_storage peer = Normal(address, length);
  std::lock_guard<std::mutex> lock(g_gatesMutex);
  for (InboundConnections* gate : g_gates) {
    std::lock_guard<std::mutex> gateLock(gate->mutex_);
    for (auto& [fd, entry] : gate->entries_) {
      if (!entry.closing && SamePeer(entry.peer, peer)) {
        entry.framed = true;
        // Its bound only moves later: the timer waits as it is.
        entry.since = gate->Now();
      }
    }
  }
}

void InboundConnections::Count(int fd, ino_t inode, int step) {
  const auto it = entries_.find(fd);
  if (it == entries_.end() || it->second.inode != inode || it->second.closing) return;
  Entry& entry = it->second;
  if (step > 0) {
    ++entry.held;
  } else if (entry.held > 0 && --entry.held == 0) {
    // Nothing follows it any more: from now on it is held to the bound of
    // any other.
    entry.since = Now();
    Nudge(entry.since + limits_.silenceMs);
  }
}

void InboundConnections::CountFor(unsigned long key, int step) {
  int fd = -1;
  ino_t inode = 0;
  if (!flows::SocketOf(key, fd, inode)) return;
  std::lock_guard<std::mutex> lock(g_gatesMutex);
  for (InboundConnections* gate : g_gates) {
    std::lock_guard<std::mutex> gateLock(gate->mutex_);
    gate->Count(fd, inode, step);
  }
}

bool InboundConnections::InTheClear(const sockaddr* address, socklen_t length) {
  if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) return false;
  const sockaddr_storage peer = Normal(address, length);
  std::lock_guard<std::mutex> lock(g_gatesMutex);
  for (InboundConnections* gate : g_gates) {
    std::lock_guard<std::mutex> gateLock(gate->mutex_);
    for (const auto& [fd, entry] : gate->entries_) {
      if (!entry.closing && SamePeer(entry.peer, peer)) return !entry.secure;
    }
  }
  return false;
}

void InboundConnections::RaiseDescriptorLimit() {
  static std::once_flag once;
  std::call_once(once, [] {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) == 0) {
      RESIP_LOG(Log::Info, Log::Subsystem::STACK,
                "open descriptors: limit raised from " << before << " to " << limit.rlim_cur);
    }
  });
}

}  // namespace sofia
}  // namespace resip

namespace {

// sofia takes the connections to its listening ports with accept(): the
// process's accept() (platform/accept_gate.h) hands those of the stack's
// ports to this gate, which holds them to their limits.
class StackAcceptGate : public platform::IAcceptGate {
 public:
  StackAcceptGate() { platform::AddAcceptGate(*this); }
  ~StackAcceptGate() override { platform::RemoveAcceptGate(*this); }

  bool Guards(int listener) override { return resip::sofia::InboundConnections::Guarded(listener); }

  int Accept(int fd, sockaddr* address, socklen_t* length) override {
    using resip::sofia::InboundConnections;
    // sofia opens its sockets without FD_CLOEXEC: a program the process
    // starts would keep the port and every connection it inherited (a close
    // here sends nothing while the child holds its copy).
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    const bool nonBlocking = (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
    const socklen_t room = length ? *length : 0;
    // A refused connection is closed and the next one waiting taken, so that
    // a flood is drained in one call rather than one wake-up each.
    for (int tries = 0;; ++tries) {
      if (length) *length = room;
      const int connection = accept4(fd, address, length, SOCK_CLOEXEC);
      if (connection < 0) {
        const int error = errno;
        if (error == EMFILE || error == ENFILE) InboundConnections::DropOneWaiting(fd);
        errno = error;
        return -1;
      }
      if (InboundConnections::Admit(fd, connection) >= 0) {
        if (address && length) resip::flows::Register(connection, address, *length, true);
        return connection;
      }
      if (!nonBlocking || tries >= 64) {
        errno = EAGAIN;
        return -1;
      }
    }
  }
};

StackAcceptGate s_stackAcceptGate;

}  // namespace
