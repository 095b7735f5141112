#pragma once
// A peer in a process of its own, which the test kills.

#include <sys/types.h>
#include <unistd.h>

#include <functional>

namespace rpctest {

// Forks; the child runs `connect` (which must not return before it is
// connected), tells the parent and waits to be killed. Returns the child's
// id once it is connected, or -1 when it could not.
inline pid_t ForkConnectedPeer(const std::function<void()>& connect) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    try {
      connect();
      const char ok = 1;
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      pause();
    } catch (...) {
    }
    _exit(1);
  }
  close(ready[1]);
  char ok = 0;
  const bool connected = read(ready[0], &ok, 1) == 1;
  close(ready[0]);
  return connected ? child : -1;
}

}  // namespace rpctest
