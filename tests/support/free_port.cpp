#include "support/free_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {
namespace {

// True when `port` can be bound on 127.0.0.1 and ::1 right now.
bool IsFree(std::uint16_t port, int type = SOCK_STREAM) {
  int v4 = socket(AF_INET, type, 0);
  sockaddr_in a4{};
  a4.sin_family = AF_INET;
  a4.sin_port = htons(port);
  a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = v4 >= 0 && bind(v4, reinterpret_cast<sockaddr*>(&a4), sizeof a4) == 0;
  if (v4 >= 0) close(v4);
  if (!ok) return false;
  int v6 = socket(AF_INET6, type, 0);
  if (v6 < 0) return true;  // no IPv6 on this machine: v4 decides
  sockaddr_in6 a6{};
  a6.sin6_family = AF_INET6;
  a6.sin6_port = htons(port);
  a6.sin6_addr = in6addr_loopback;
  ok = bind(v6, reinterpret_cast<sockaddr*>(&a6), sizeof a6) == 0;
  close(v6);
  return ok;
}

// The ports this process has picked, each held as a lock on a file named
// after it in a folder every test process of this user shares. Without it
// two tests running side by side could both find a port free and both be
// told it: the second peer's bind then fails (seen as a desk phone without
// its control socket). A pick skips a port another process holds; a
// process's locks go with it. The oldest are let go past a bound, when
// their peers have long bound them.
class PortReservations {
 public:
  static PortReservations& Instance() {
    static PortReservations reservations;
    return reservations;
  }

  // -1 when this process now holds each port of the range; else, with
  // none of them held, the offset of the first one another process holds.
  int Reserve(int first, int count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (folder_.empty()) return -1;  // no shared folder: the bind check alone decides
    std::vector<Held> taken;
    for (int port = first; port < first + count; ++port) {
      const std::string path = folder_ + "/" + std::to_string(port);
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        for (const Held& held : taken) close(held.fd);
        return port - first;
      }
      taken.push_back({port, fd});
    }
    held_.insert(held_.end(), taken.begin(), taken.end());
    while (held_.size() > kMostHeld) {
      close(held_.front().fd);
      held_.pop_front();
    }
    return -1;
  }

  void Release(int first, int count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto held = held_.begin(); held != held_.end();) {
      if (held->port >= first && held->port < first + count) {
        close(held->fd);
        held = held_.erase(held);
      } else {
        ++held;
      }
    }
  }

 private:
  struct Held {
    int port;
    int fd;
  };
  static constexpr std::size_t kMostHeld = 512;

  PortReservations() {
    const std::string folder = "/tmp/vozerudiv-test-ports-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat info {};
    // Only a folder of this user's own: another's could hold every lock.
    if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()) folder_ = folder;
  }

  std::mutex mutex_;
  std::string folder_;
  std::deque<Held> held_;
};

// The lowest port the kernel hands out by itself (32768 unless set otherwise).
int EphemeralLow() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  return range >> low && low > 0 ? low : 32768;
}

// The first of `count` consecutive ports free for each of `types`, from a
// random start below the ephemeral range.
std::uint16_t FreePortsBelowEphemeral(int count, std::initializer_list<int> types) {
  const int ephemeralLow = EphemeralLow();
  if (ephemeralLow - kLowestPort < count) throw std::runtime_error("FreePorts: the ephemeral range leaves no room");
  thread_local std::mt19937 random{std::random_device{}()};
  const int first = FindFreeRange(kLowestPort, ephemeralLow, count, random(), [&](int from) {
    for (int i = 0; i < count; ++i) {
      for (const int type : types) {
        if (!IsFree(static_cast<std::uint16_t>(from + i), type)) return i;
      }
    }
    return PortReservations::Instance().Reserve(from, count);
  });
  if (first < 0) throw std::runtime_error("FreePorts: no free range found");
  return static_cast<std::uint16_t>(first);
}

}  // namespace

// A few hundred random picks of a range failed once a tenth of the ports
// were taken (three whole test runs side by side, each sandbox holding 45
// of them): the chance that a range of 45 misses every taken port is then
// a hundredth. Every range is looked at once, stepping past the taken
// port each look finds.
int FindFreeRun(int lowest, int last, int start, const std::function<int(int first)>& takenAt) {
  int first = start;
  for (int looked = 0; looked <= last - lowest;) {
    const int taken = takenAt(first);
    if (taken < 0) return first;
    const int step = taken + 1;
    looked += step;
    first += step;
    // No range starts past `last` (it would not fit): on from the lowest.
    if (first > last) first = lowest + (first - last - 1);
  }
  return -1;
}

// Small picks (a peer's port or a few) lie scattered, and each leaves its
// server's closed connections in TIME_WAIT on its port for a minute after
// it is let go: with five whole runs side by side some thousands of held
// picks and TIME_WAIT ports lay spread over the room, no run of 45 free
// ports was left between them, and the sandboxes of four of the runs
// failed to start at once ("no free range found").
// Ranges larger than kLargestSmallRange get the upper part of the room, on
// a grid of their own size: no small pick lands between them, a range let
// go is a whole slot for the next. Either kind goes to the other part only
// when its own has no room.
int FindFreeRange(int lowest, int ephemeralLow, int count, unsigned pick,
                  const std::function<int(int first)>& takenAt) {
  if (count < 1 || ephemeralLow - lowest < count) return -1;
  const int split = lowest + (ephemeralLow - lowest) * 2 / 5;
  const auto scattered = [&](int from, int to) {  // a run in [from, to)
    if (to - from < count) return -1;
    const int last = to - count;
    return FindFreeRun(from, last, from + static_cast<int>(pick % static_cast<unsigned>(last - from + 1)), takenAt);
  };
  const auto onTheGrid = [&](int from, int to) {
    const int slots = (to - from) / count;
    if (slots < 1) return -1;
    const int slot = FindFreeRun(0, slots - 1, static_cast<int>(pick % static_cast<unsigned>(slots)),
                                 [&](int k) { return takenAt(from + k * count) < 0 ? -1 : 0; });
    return slot < 0 ? -1 : from + slot * count;
  };
  if (count <= kLargestSmallRange) {
    const int first = scattered(lowest, split);
    return first >= 0 ? first : onTheGrid(split, ephemeralLow);
  }
  const int first = onTheGrid(split, ephemeralLow);
  return first >= 0 ? first : scattered(lowest, split);
}

void ReleasePorts(int first, int count) { PortReservations::Instance().Release(first, count); }

std::uint16_t FreeStablePorts(int count) { return FreePortsBelowEphemeral(count, {SOCK_STREAM, SOCK_DGRAM}); }
std::uint16_t FreeTcpPort() { return FreeTcpPorts(1); }
std::uint16_t FreeTcpPorts(int count) { return FreePortsBelowEphemeral(count, {SOCK_STREAM}); }
std::uint16_t FreeUdpPorts(int count) { return FreePortsBelowEphemeral(count, {SOCK_DGRAM}); }

}  // namespace testsupport
