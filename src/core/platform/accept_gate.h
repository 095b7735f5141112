#pragma once

#include <sys/socket.h>

namespace platform {

// Admission in front of accept(). The libraries that take their connections
// with accept() (sofia, civetweb) reach ours, which hands a listening
// socket that a gate guards to that gate and every other one to the C
// library's. A gate decides on the library's own accepting thread, before
// the library sees the connection: one it refuses costs the library
// nothing, however often it comes back.
class IAcceptGate {
 public:
  virtual ~IAcceptGate() = default;
  // Whether the connections to `listener` are this gate's. Asked on every
  // accept(), so cheap.
  virtual bool Guards(int listener) = 0;
  // accept() for a listener the gate guards: the connection admitted, or
  // -1 with errno (EAGAIN once it refused all that were waiting).
  virtual int Accept(int listener, sockaddr* address, socklen_t* length) = 0;
  // For a library whose accepting thread polls its listener alone with a
  // timeout, only to look at its own stop at each one (civetweb's master
  // thread, every 2 s): a descriptor that turns readable when that library
  // is to stop. Such a poll of a listener the gate guards then waits for a
  // connection or for that descriptor, never for the timeout; once the
  // descriptor is readable each poll waits at most kStoppingPollMs. -1
  // (the default) leaves the library's poll as it asked it.
  virtual int StopDescriptor() { return -1; }
};

// How long a poll of a guarded listener waits once its gate's stop
// descriptor is readable: the library sees its stop within that.
inline constexpr int kStoppingPollMs = 10;

// Any thread. The gate is asked from now until it is removed; removing
// waits for the accept() it is running.
void AddAcceptGate(IAcceptGate& gate);
void RemoveAcceptGate(IAcceptGate& gate);

}  // namespace platform
