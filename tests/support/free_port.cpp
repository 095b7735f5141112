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
    std::vector<int> taken;
    for (int port = first; port < first + count; ++port) {
      const std::string path = folder_ + "/" + std::to_string(port);
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        for (const int held : taken) close(held);
        return port - first;
      }
      taken.push_back(fd);
    }
    for (const int fd : taken) held_.push_back(fd);
    while (held_.size() > kMostHeld) {
      close(held_.front());
      held_.pop_front();
    }
    return -1;
  }

 private:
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
  std::deque<int> held_;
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
  constexpr int kLowest = 10000;
  const int highest = EphemeralLow() - count;
  if (highest < kLowest) throw std::runtime_error("FreePorts: the ephemeral range leaves no room");
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> base(kLowest, highest);
  const int first = FindFreeRun(kLowest, highest, base(random), [&](int from) {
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

std::uint16_t FreeStablePorts(int count) { return FreePortsBelowEphemeral(count, {SOCK_STREAM, SOCK_DGRAM}); }
std::uint16_t FreeTcpPort() { return FreeTcpPorts(1); }
std::uint16_t FreeTcpPorts(int count) { return FreePortsBelowEphemeral(count, {SOCK_STREAM}); }
std::uint16_t FreeUdpPorts(int count) { return FreePortsBelowEphemeral(count, {SOCK_DGRAM}); }

}  // namespace testsupport
