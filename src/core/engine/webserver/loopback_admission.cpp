#include "engine/webserver/loopback_admission.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "engine/webserver/server_log.h"
#include "platform/loopback_peer.h"

namespace mdl::webserver {

namespace {

// Refused connections taken in one accept() before civetweb is given back
// its thread (it checks for its stop between calls).
constexpr int kMaxRefusedInOneCall = 256;

std::optional<ino_t> InodeOf(int fd) {
  struct stat status{};
  if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return std::nullopt;
  return status.st_ino;
}

}  // namespace

LoopbackAdmission::LoopbackAdmission(uid_t user, std::size_t perAddress)
    : stop_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), user_(user), perAddress_(perAddress) {
  platform::AddAcceptGate(*this);
}

LoopbackAdmission::~LoopbackAdmission() {
  platform::RemoveAcceptGate(*this);
  if (stop_ >= 0) close(stop_);
}

void LoopbackAdmission::WakeForStop() {
  if (stop_ < 0) return;
  const std::uint64_t one = 1;
  while (write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void LoopbackAdmission::SetPort(std::uint16_t port) {
  if (stop_ >= 0) {
    std::uint64_t count = 0;
    while (read(stop_, &count, sizeof count) < 0 && errno == EINTR) {
    }
  }
  port_ = port;
  std::lock_guard<std::mutex> lock(mutex_);
  admitted_.clear();
}

bool LoopbackAdmission::Guards(int listener) {
  const std::uint16_t port = port_.load();
  if (port == 0) return false;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  return getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) == 0 && length == sizeof local &&
         local.sin_family == AF_INET && ntohs(local.sin_port) == port &&
         local.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
}

int LoopbackAdmission::Accept(int listener, sockaddr* address, socklen_t* length) {
  const socklen_t room = length ? *length : 0;
  for (int refused = 0; refused < kMaxRefusedInOneCall; ++refused) {
    // Never waits: civetweb asks only once its poll saw a connection, and
    // after a refusal there may be none left (a blocking listener would
    // hold civetweb's thread, and its stop, until the next one came).
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 0) != 1 || !(waiting.revents & POLLIN)) break;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    if (fd < 0) return -1;
    if (peerLength == sizeof peer && peer.sin_family == AF_INET && Admit(fd, peer.sin_addr.s_addr)) {
      if (address && length) {
        std::copy_n(reinterpret_cast<const char*>(&peer), std::min<socklen_t>(room, sizeof peer),
                    reinterpret_cast<char*>(address));
        *length = sizeof peer;
      }
      return fd;
    }
    // Unread bytes make the close a reset: the peer learns at once.
    close(fd);
    NoteRefusal();
  }
  errno = EAGAIN;
  return -1;
}

bool LoopbackAdmission::Admit(int fd, std::uint32_t peerAddress) {
  const std::optional<uid_t> owner = platform::LoopbackPeerUser(fd);
  if (!owner || *owner != user_) return false;
  const std::optional<ino_t> inode = InodeOf(fd);
  if (!inode) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Those civetweb closed since: their descriptor is gone or names another
  // socket now.
  admitted_.erase(std::remove_if(admitted_.begin(), admitted_.end(),
                                 [](const Admitted& a) { return InodeOf(a.fd) != a.inode; }),
                  admitted_.end());
  const auto held = static_cast<std::size_t>(std::count_if(
      admitted_.begin(), admitted_.end(), [&](const Admitted& a) { return a.peerAddress == peerAddress; }));
  if (held >= perAddress_) return false;
  admitted_.push_back({fd, *inode, peerAddress});
  return true;
}

void LoopbackAdmission::NoteRefusal() {
  ++refused_;
  std::size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++unlogged_;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLog_ < std::chrono::seconds(1)) return;
    lastLog_ = now;
    count = unlogged_;
    unlogged_ = 0;
  }
  BLOG_INFO(ServerLog()) << L"Refused " << count
                            << L" connection(s) of another user's program, or past one peer's share of connections";
}

}  // namespace mdl::webserver
