#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/accept_gate.h"

namespace mdl::webserver {

// Who may connect to the web server's port, decided in accept() on
// civetweb's listening thread, before civetweb queues the connection for a
// worker: the peer's user (asked of the kernel for that one socket) must be
// ours, and one peer address holds at most `perAddress` connections at a
// time. A refused connection is closed there and then and the next one
// waiting is taken, so another user's program that reopens each
// connection as soon as it is shut costs a few system calls per try and
// never a worker, nor a place in civetweb's queue. Refusals are logged as
// a count, at most once a second.
//
// civetweb's listening thread polls the listener with a timeout fixed when
// the library was built (2 s in the packaged 1.15), only to see its stop
// flag at each: through the gate's stop descriptor that poll waits for a
// connection or for WakeForStop, so an idle server never wakes.
class LoopbackAdmission : public platform::IAcceptGate {
 public:
  LoopbackAdmission(uid_t user, std::size_t perAddress);
  ~LoopbackAdmission() override;
  LoopbackAdmission(const LoopbackAdmission&) = delete;
  LoopbackAdmission& operator=(const LoopbackAdmission&) = delete;

  // The loopback port whose listener this guards; 0 guards none. A
  // WakeForStop before is undone. Any thread.
  void SetPort(std::uint16_t port);
  // Just before mg_stop: the listening thread's poll ends, and every later
  // one waits at most a few milliseconds, until SetPort.
  void WakeForStop();

  bool Guards(int listener) override;
  int Accept(int listener, sockaddr* address, socklen_t* length) override;
  int StopDescriptor() override { return stop_; }

  // How many connections were refused since the start.
  std::size_t Refused() const { return refused_.load(); }

 private:
  struct Admitted {
    int fd;
    ino_t inode;
    std::uint32_t peerAddress;
  };
  // Whether `fd` (peer `peerAddress`) may stay; it is then counted.
  bool Admit(int fd, std::uint32_t peerAddress);
  void NoteRefusal();

  // An eventfd, readable from WakeForStop to SetPort; -1 if the kernel
  // gave none (civetweb then polls as it was built to).
  const int stop_;
  const uid_t user_;
  const std::size_t perAddress_;
  std::atomic<std::uint16_t> port_{0};
  std::atomic<std::size_t> refused_{0};
  std::mutex mutex_;
  // The connections admitted that civetweb has not closed yet.
  std::vector<Admitted> admitted_;
  std::size_t unlogged_ = 0;
  std::chrono::steady_clock::time_point lastLog_{};
};

}  // namespace mdl::webserver
