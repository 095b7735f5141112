// This file defines the process's poll(): the C library's inline checked
// poll() would be a second definition of it.
#undef _FORTIFY_SOURCE
#include "platform/accept_gate.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace platform {

namespace {

struct Gates {
  std::shared_mutex mutex;
  std::vector<IAcceptGate*> gates;
};

// Made on first use, so a gate added while statics are made finds it, and
// it outlives the gates of those statics.
Gates& TheGates() {
  static Gates gates;
  return gates;
}

// ppoll() as poll() would wait: the C library's poll() is ours now.
int SystemPoll(pollfd* fds, nfds_t count, int timeoutMs) {
  if (timeoutMs < 0) return ppoll(fds, count, nullptr, nullptr);
  const timespec timeout{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  return ppoll(fds, count, &timeout, nullptr);
}

bool IsListener(int fd) {
  int listening = 0;
  socklen_t length = sizeof listening;
  return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
}

// The stop descriptor of the gate that guards `listener` and waits on one,
// else -1.
int StopDescriptorFor(int listener) {
  Gates& all = TheGates();
  std::shared_lock<std::shared_mutex> lock(all.mutex);
  for (IAcceptGate* gate : all.gates) {
    const int stop = gate->StopDescriptor();
    if (stop >= 0 && gate->Guards(listener) && IsListener(listener)) return stop;
  }
  return -1;
}

// A poll of a guarded listener: until a connection comes or the gate's stop
// descriptor turns readable; then as asked, at most kStoppingPollMs. The
// gate's lock is not held while waiting (a gate added meanwhile would wait
// for it), so the gate's owner keeps the descriptor open until the library
// that polls has stopped.
int PollGuardedListener(pollfd& listener, int stop, int timeoutMs) {
  for (;;) {
    pollfd both[2] = {{listener.fd, listener.events, 0}, {stop, POLLIN, 0}};
    const int ready = SystemPoll(both, 2, -1);
    if (ready < 0) return ready;
    listener.revents = both[0].revents;
    if (listener.revents != 0) return 1;
    if (both[1].revents != 0) return SystemPoll(&listener, 1, std::min(timeoutMs, kStoppingPollMs));
  }
}

}  // namespace

void AddAcceptGate(IAcceptGate& gate) {
  Gates& all = TheGates();
  std::unique_lock<std::shared_mutex> lock(all.mutex);
  all.gates.push_back(&gate);
}

void RemoveAcceptGate(IAcceptGate& gate) {
  Gates& all = TheGates();
  std::unique_lock<std::shared_mutex> lock(all.mutex);
  all.gates.erase(std::remove(all.gates.begin(), all.gates.end(), &gate), all.gates.end());
}

}  // namespace platform

// Found before the C library's by every library of the process that
// accepts connections: a listener a gate guards goes through that gate,
// every other one to the C library's accept() as it would have.
extern "C" int accept(int fd, sockaddr* __restrict address, socklen_t* __restrict length) {
  platform::Gates& all = platform::TheGates();
  std::shared_lock<std::shared_mutex> lock(all.mutex);
  for (platform::IAcceptGate* gate : all.gates) {
    if (gate->Guards(fd)) return gate->Accept(fd, address, length);
  }
  lock.unlock();
  return accept4(fd, address, length, 0);
}

// Found before the C library's as accept() is. Only a poll of one listening
// socket that a gate with a stop descriptor guards, with a timeout, waits
// otherwise (PollGuardedListener); every other poll is the C library's.
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
  if (count == 1 && timeout > 0 && (fds[0].events & POLLIN) != 0) {
    const int stop = platform::StopDescriptorFor(fds[0].fd);
    if (stop >= 0) return platform::PollGuardedListener(fds[0], stop, timeout);
  }
  return platform::SystemPoll(fds, count, timeout);
}
