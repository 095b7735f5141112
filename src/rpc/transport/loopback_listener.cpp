#include "rpc/transport/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include "platform/loopback_peer.h"

namespace varko {
namespace priv {

namespace {

using apache::thrift::transport::TTransportException;

// The kernel's queue of the port: the accepting thread empties it at once,
// so it only has to hold what arrives between two turns of that thread.
constexpr int kBacklog = 128;

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A listening socket on 127.0.0.1:port (0: the kernel's choice), or -1 with
// errno set. SO_REUSEADDR as for any server: a port whose last connections
// are in TIME_WAIT can be taken again (a restart on a fixed port), and a
// socket without it leaves its TIME_WAIT connections holding the port
// against everyone for a minute. It lets no one take a port that listens,
// nor one bound by a socket without it; listen() itself fails on a port
// another socket took meanwhile.
int BindAndListen(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Accepted connections inherit it: the events are small and wanted at once.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kBacklog) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::uint16_t BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

}  // namespace

std::shared_ptr<LoopbackListener> LoopbackListener::InRange(std::uint16_t first, std::uint16_t last, Options options) {
  for (std::uint32_t port = first; port != 0 && port <= last; ++port) {
    const int fd = BindAndListen(static_cast<std::uint16_t>(port));
    if (fd >= 0) return std::shared_ptr<LoopbackListener>(new LoopbackListener(fd, static_cast<std::uint16_t>(port), std::move(options)));
  }
  // Every port of the range is someone's: the clients learn the port from
  // the announcement, not from the range.
  const int fd = BindAndListen(0);
  if (fd < 0) throw std::runtime_error(std::string("No loopback port can be bound: ") + std::strerror(errno));
  return std::shared_ptr<LoopbackListener>(new LoopbackListener(fd, BoundPort(fd), std::move(options)));
}

std::shared_ptr<LoopbackListener> LoopbackListener::OnPort(std::uint16_t port, Options options) {
  const int fd = port == 0 ? -1 : BindAndListen(port);
  if (fd < 0) throw std::runtime_error("Could not register the service since the requested port is not available");
  return std::shared_ptr<LoopbackListener>(new LoopbackListener(fd, port, std::move(options)));
}

LoopbackListener::LoopbackListener(int listening, std::uint16_t port, Options options)
    : listening_(listening), port_(port), options_(std::move(options)) {
  int wake[2];
  int children[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    Close(listening_);
    throw std::runtime_error("No pipe for the listener");
  }
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, children) != 0) {
    ::close(wake[0]);
    ::close(wake[1]);
    Close(listening_);
    throw std::runtime_error("No socket pair for the listener");
  }
  wakeReader_ = wake[0];
  wakeWriter_ = wake[1];
  childInterruptReader_ = std::shared_ptr<int>(new int(children[0]), [](int* fd) {
    ::close(*fd);
    delete fd;
  });
  childInterruptWriter_ = children[1];
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener() {
  close();
  Close(wakeReader_);
  Close(wakeWriter_);
  Close(childInterruptWriter_);
}

std::size_t LoopbackListener::refusedOtherUsers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refusedOtherUsers_;
}

std::size_t LoopbackListener::refusedOverBound() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refusedOverBound_;
}

void LoopbackListener::acceptLoop() {
  pthread_setname_np(pthread_self(), "LoopbackAccept");
  const uid_t ours = ::geteuid();
  for (;;) {
    pollfd fds[2] = {{listening_, POLLIN, 0}, {wakeReader_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    for (;;) {
      int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: what waits stays in the kernel's queue a moment.
          pollfd wake{wakeReader_, POLLIN, 0};
          if (::poll(&wake, 1, 100) > 0) return;
        }
        break;
      }
      // Who is at the other end is read before anything of the peer is,
      // and before it waits for the server.
      const std::optional<uid_t> peer = platform::LoopbackPeerUser(fd);
      std::unique_lock<std::mutex> lock(mutex_);
      if (!peer || *peer != ours) {
        refuse(fd, refusedOtherUsers_, "Refused a connection of another user");
      } else if (pending_.size() >= options_.pendingBound || interrupted_ || closed_) {
        refuse(fd, refusedOverBound_, "Refused a connection: too many wait to be served");
      } else {
        pending_.push_back(fd);
        changed_.notify_all();
      }
    }
  }
}

void LoopbackListener::refuse(int fd, std::size_t& count, const char* why) {
  ::close(fd);
  if (count++ % 1000 == 0 && options_.log) {
    options_.log(std::string(why) + " on port " + std::to_string(port_) + " (" + std::to_string(count) + " so far)");
  }
}

bool LoopbackListener::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !closed_ && listening_ >= 0;
}

void LoopbackListener::listen() {}

std::shared_ptr<apache::thrift::transport::TTransport> LoopbackListener::acceptImpl() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !pending_.empty() || interrupted_ || closed_; });
  if (interrupted_ || closed_) throw TTransportException(TTransportException::INTERRUPTED, "The listener stopped");
  const int fd = pending_.front();
  pending_.pop_front();
  lock.unlock();
  return std::make_shared<apache::thrift::transport::TSocket>(fd, childInterruptReader_);
}

void LoopbackListener::interrupt() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }
  stopAccepting();
}

void LoopbackListener::interruptChildren() {
  const char byte = 0;
  if (childInterruptWriter_ >= 0) {
    while (::write(childInterruptWriter_, &byte, 1) < 0 && errno == EINTR) {
    }
  }
}

void LoopbackListener::stopAccepting() {
  if (wakeWriter_ >= 0) {
    const char byte = 0;
    while (::write(wakeWriter_, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  // The server's thread (closing after its accept was interrupted) and the
  // thread that stops it may both get here.
  std::lock_guard<std::mutex> lock(joinMutex_);
  if (acceptor_.joinable() && acceptor_.get_id() != std::this_thread::get_id()) acceptor_.join();
}

void LoopbackListener::close() {
  stopAccepting();
  std::deque<int> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    left.swap(pending_);
    changed_.notify_all();
  }
  for (int fd : left) ::close(fd);
  std::lock_guard<std::mutex> lock(joinMutex_);
  if (!acceptor_.joinable()) Close(listening_);
}

}  // namespace priv
}  // namespace varko
