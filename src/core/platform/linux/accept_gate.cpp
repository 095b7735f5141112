#include "platform/accept_gate.h"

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
