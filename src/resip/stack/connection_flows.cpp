#include "resip/stack/connection_flows.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "resip/stack/stream_reads.h"

namespace resip {
namespace flows {

namespace {

struct Flow {
  int fd;
  ino_t inode;
  sockaddr_storage peer;
  // The thread that made or accepted it (the agent's); for one found by a
  // search, that of the agent it was looked up for, if any.
  bool threaded = false;
  pthread_t thread{};
  // A peer opened it to a listening port.
  bool inbound = false;
  // This process shut it down.
  bool closedHere = false;
};

std::mutex g_mutex;
std::map<unsigned long, Flow> g_flows;
unsigned long g_lastKey = 0;
// The threads of the agents named so far.
std::map<const void*, pthread_t> g_agents;
// A start in progress, and the thread it was seen on.
std::mutex g_startMutex;
bool g_starting = false;
bool g_startSeen = false;
pthread_t g_startCaller{};
pthread_t g_startThread{};

// The thread of `agent`, when it is known (under g_mutex).
const pthread_t* AgentThread(const void* agent) {
  if (!agent) return nullptr;
  const auto it = g_agents.find(agent);
  return it == g_agents.end() ? nullptr : &it->second;
}

// Whether `flow` counts for the agent of `thread` (every flow does for an
// agent of unknown thread).
bool Belongs(const Flow& flow, const pthread_t* thread) {
  return !thread || (flow.threaded && pthread_equal(flow.thread, *thread));
}

// Whether `fd` is a connection already named (under g_mutex).
bool Known(int fd, ino_t inode) {
  for (const auto& [key, flow] : g_flows) {
    if (flow.fd == fd && flow.inode == inode) return true;
  }
  return false;
}

// The address in a form comparable across families: an IPv4-mapped IPv6
// address (a dual-stack socket's view of an IPv4 peer) as plain IPv4.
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

bool SameAddress(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    const auto& x = reinterpret_cast<const sockaddr_in&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.ss_family == AF_INET6) {
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
  }
  return false;
}

// The TCP state and timings of `fd` while it is still the socket `inode`.
bool ReadInfo(int fd, ino_t inode, tcp_info& info) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_ino != inode) return false;
  socklen_t length = sizeof info;
  return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0;
}

// The TCP state of `fd` while it is still the socket `inode`; -1 otherwise.
int StateOf(int fd, ino_t inode) {
  tcp_info info{};
  return ReadInfo(fd, inode, info) ? info.tcpi_state : -1;
}

// How long `fd` (while it is still the socket `inode`) has carried no data
// in either direction, in milliseconds; -1 when it is not an open
// connection.
long long IdleMs(int fd, ino_t inode) {
  tcp_info info{};
  if (!ReadInfo(fd, inode, info)) return -1;
  if (info.tcpi_state != TCP_ESTABLISHED && info.tcpi_state != TCP_CLOSE_WAIT) return -1;
  return std::min(info.tcpi_last_data_recv, info.tcpi_last_data_sent);
}

}  // namespace

bool GiveUp(int fd) {
  // What the peer has not acknowledged yet stays in the socket after a
  // shutdown and goes out whenever the peer can be reached again: after a
  // loss of the network, requests this process had long counted as failed
  // (sofia fails a request whose connection closes under it) reached the
  // registrar after the account had registered again over a new
  // connection, an un-REGISTER among them that removed the binding just
  // made (it has the same Contact), and SUBSCRIBEs that made subscriptions
  // nobody follows. A reset drops them. A connection whose peer has had
  // everything is closed in order.
  int unacknowledged = 0;
  if (ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0) {
    sockaddr none{};
    none.sa_family = AF_UNSPEC;
    return connect(fd, &none, sizeof none) == 0;
  }
  return shutdown(fd, SHUT_RDWR) == 0;
}

namespace {

// Marks the named connections of socket `fd` (`inode`) as shut down here
// (under g_mutex).
void MarkClosedHere(int fd, ino_t inode) {
  for (auto& [key, flow] : g_flows) {
    if (flow.fd == fd && flow.inode == inode) flow.closedHere = true;
  }
}

// Shuts the connection of `flow` down through a duplicate of its socket, so
// a number sofia has closed and reused meanwhile is never touched (under
// g_mutex).
bool ShutDown(const Flow& flow) {
  const int fd = fcntl(flow.fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st {};
  const bool ours = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == flow.inode;
  // Marked first: whoever sees the connection end must not take it for the
  // peer's doing.
  if (ours) MarkClosedHere(flow.fd, flow.inode);
  const bool done = ours && GiveUp(fd);
  close(fd);
  return done;
}

// A connection that can still carry a message in: up, or closed by the
// peer only after what it sent last.
bool Usable(int state) { return state == TCP_ESTABLISHED || state == TCP_CLOSE_WAIT; }

// Looks through this process's sockets for a connection with `peer`;
// `unnamed` (under g_mutex): only among those not named yet.
bool Find(const sockaddr_storage& peer, Flow& found, bool unnamed) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return false;
  bool any = false;
  int bestState = -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd == dirfd(dir)) continue;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM) continue;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    if (!SameAddress(Normal(reinterpret_cast<sockaddr*>(&address), length), peer)) continue;
    if (unnamed && Known(fd, st.st_ino)) continue;
    const int state = StateOf(fd, st.st_ino);
    if (!Usable(state) || (any && bestState == TCP_ESTABLISHED)) continue;
    found = {fd, st.st_ino, peer};
    bestState = state;
    any = true;
  }
  closedir(dir);
  return any;
}

}  // namespace

void Register(int fd, const sockaddr* peer, socklen_t length, bool inbound) {
  if (fd < 0 || !peer || (peer->sa_family != AF_INET && peer->sa_family != AF_INET6)) return;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
  Flow flow{fd, st.st_ino, Normal(peer, length)};
  flow.threaded = true;
  flow.thread = pthread_self();
  flow.inbound = inbound;
  sofia::ForgetStream(fd);
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto it = g_flows.begin(); it != g_flows.end();) {
    it = it->second.fd == fd ? g_flows.erase(it) : std::next(it);
  }
  g_flows.emplace(++g_lastKey, flow);
}

unsigned long KeyOf(const sockaddr* peer, socklen_t length, const void* agent) {
  if (!peer || (peer->sa_family != AF_INET && peer->sa_family != AF_INET6)) return 0;
  const sockaddr_storage wanted = Normal(peer, length);
  std::lock_guard<std::mutex> lock(g_mutex);
  const pthread_t* thread = AgentThread(agent);
  // A message came from `peer`, so a connection with it is up: the newest
  // one named (an older one with the same address is a registrar's
  // connection sofia has since opened anew).
  for (auto it = g_flows.rbegin(); it != g_flows.rend(); ++it) {
    if (SameAddress(it->second.peer, wanted) && Belongs(it->second, thread)) return it->first;
  }
  // One never named, then: a named one was looked at already, and is
  // another agent's.
  Flow flow{};
  if (!Find(wanted, flow, true)) return 0;
  // The agent a message came to over it is the one it belongs to.
  if (thread) {
    flow.threaded = true;
    flow.thread = *thread;
  }
  for (auto it = g_flows.begin(); it != g_flows.end();) {
    it = it->second.fd == flow.fd ? g_flows.erase(it) : std::next(it);
  }
  g_flows.emplace(++g_lastKey, flow);
  return g_lastKey;
}

bool IsOpen(unsigned long key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_flows.find(key);
  return it != g_flows.end() && StateOf(it->second.fd, it->second.inode) == TCP_ESTABLISHED;
}

long long SilentMs(unsigned long key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_flows.find(key);
  tcp_info info{};
  if (it == g_flows.end() || !ReadInfo(it->second.fd, it->second.inode, info) ||
      info.tcpi_state != TCP_ESTABLISHED) {
    return -1;
  }
  return info.tcpi_last_data_recv;
}

Facts FactsOf(unsigned long key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_flows.find(key);
  if (it == g_flows.end()) return {};
  return {true, it->second.inbound, it->second.closedHere};
}

bool SocketOf(unsigned long key, int& fd, ino_t& inode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_flows.find(key);
  if (it == g_flows.end()) return false;
  fd = it->second.fd;
  inode = it->second.inode;
  return true;
}

void NoteClosedHere(int fd, ino_t inode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MarkClosedHere(fd, inode);
}

bool NumericAddress(std::string host, int port, sockaddr_storage& address, socklen_t& length) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  address = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v4;
    return true;
  }
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v6;
    return true;
  }
  return false;
}

bool Close(unsigned long key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_flows.find(key);
  if (it == g_flows.end()) return false;
  return ShutDown(it->second);
}

bool CloseWith(const sockaddr* peer, socklen_t length) {
  if (!peer || (peer->sa_family != AF_INET && peer->sa_family != AF_INET6)) return false;
  Flow flow{};
  if (!Find(Normal(peer, length), flow, false)) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  return ShutDown(flow);
}

unsigned CloseIdle(unsigned idleMs, unsigned max, const void* agent, unsigned long upToKey) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const pthread_t* thread = AgentThread(agent);
  std::vector<std::pair<long long, const Flow*>> idle;
  for (auto it = g_flows.begin(); it != g_flows.end();) {
    if (StateOf(it->second.fd, it->second.inode) < 0) {
      it = g_flows.erase(it);  // the socket is gone
      continue;
    }
    if (!Belongs(it->second, thread) || it->first > upToKey) {
      ++it;
      continue;
    }
    const long long ms = IdleMs(it->second.fd, it->second.inode);
    if (ms > static_cast<long long>(idleMs)) idle.emplace_back(ms, &it->second);
    ++it;
  }
  std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (max && idle.size() > max) idle.resize(max);
  unsigned closed = 0;
  for (const auto& [ms, flow] : idle) closed += ShutDown(*flow) ? 1 : 0;
  return closed;
}

unsigned long NewestKey() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_lastKey;
}

AgentStart::AgentStart() {
  g_startMutex.lock();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_starting = true;
  g_startSeen = false;
  g_startCaller = pthread_self();
}

AgentStart::~AgentStart() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_starting = false;
    g_startSeen = false;
  }
  g_startMutex.unlock();
}

bool AgentStart::name(const void* agent) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_startSeen) return false;
  g_agents[agent] = g_startThread;
  return true;
}

void ForgetAgent(const void* agent) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_agents.erase(agent);
}

void NoteSofiaSocket() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_starting || g_startSeen) return;
  // The caller waits for the agent's thread; agents already running make
  // connections meanwhile on their own threads.
  const pthread_t self = pthread_self();
  if (pthread_equal(self, g_startCaller)) return;
  for (const auto& [agent, thread] : g_agents) {
    if (pthread_equal(thread, self)) return;
  }
  g_startThread = self;
  g_startSeen = true;
}

}  // namespace flows
}  // namespace resip

namespace resip {
namespace flows {
namespace {

// The memory sofia's library is loaded at, found once.
struct SofiaCode {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;

  SofiaCode() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
          if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libsofia-sip-ua.so")) return 0;
          auto& ranges = static_cast<SofiaCode*>(data)->ranges;
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
            const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            ranges.emplace_back(start, start + segment.p_memsz);
          }
          return 1;
        },
        this);
  }

  bool Holds(const void* code) const {
    const auto address = reinterpret_cast<std::uintptr_t>(code);
    return std::any_of(ranges.begin(), ranges.end(),
                       [address](const auto& range) { return address >= range.first && address < range.second; });
  }
};

bool CalledFromSofia(const void* returnAddress) {
  static const SofiaCode sofia;
  return sofia.Holds(returnAddress);
}

template <typename Function>
Function CLibrary(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace
}  // namespace flows
}  // namespace resip

// sofia opens its sockets without FD_CLOEXEC, and a program the process
// starts would keep every SIP connection and port it inherited (a close
// then sends nothing while the child holds its copy). sofia calls socket()
// and connect() through its PLT, so these, found before the C library's
// in the process's symbol table, see its calls; every other caller's are
// passed on as they are.
extern "C" int socket(int domain, int type, int protocol) noexcept {
  using Socket = int (*)(int, int, int);
  static const Socket real = resip::flows::CLibrary<Socket>("socket");
  if (resip::flows::CalledFromSofia(__builtin_return_address(0))) {
    type |= SOCK_CLOEXEC;
    resip::flows::NoteSofiaSocket();
  }
  return real(domain, type, protocol);
}

// A connection sofia opens is named as it is made, so that the messages it
// carries find it without a search (flows::KeyOf).
extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using Connect = int (*)(int, const sockaddr*, socklen_t);
  static const Connect real = resip::flows::CLibrary<Connect>("connect");
  const int result = real(fd, address, length);
  if ((result == 0 || errno == EINPROGRESS) && resip::flows::CalledFromSofia(__builtin_return_address(0))) {
    const int error = errno;
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM) {
      resip::flows::Register(fd, address, length);
    }
    errno = error;
  }
  return result;
}

// sofia asks how many bytes wait on a connection (FIONREAD) and reads them
// all into the message it starts: told the length of the first message
// instead, it reads one message at a time, and each keeps only its own
// bytes (stack/stream_reads.h). Every other call is passed on as it is.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* const argument = va_arg(arguments, void*);
  va_end(arguments);
  using Ioctl = int (*)(int, unsigned long, ...);
  static const Ioctl real = resip::flows::CLibrary<Ioctl>("ioctl");
  const int result = real(fd, request, argument);
  if (result == 0 && request == FIONREAD && resip::flows::CalledFromSofia(__builtin_return_address(0))) {
    int* const waiting = static_cast<int*>(argument);
    if (*waiting > 0) {
      const int error = errno;
      *waiting = static_cast<int>(resip::sofia::StreamReadSize(fd, static_cast<std::size_t>(*waiting)));
      errno = error;
    }
  }
  return result;
}
