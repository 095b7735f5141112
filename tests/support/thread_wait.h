#pragma once

// What a thread of this process is blocked in, as the kernel shows it
// (/proc/self/task/<tid>/syscall): for tests that a thread with nothing to
// do sleeps until something comes instead of waking at a timeout.

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

// The call's number and arguments in hex ("7 0x... 0x1 0x7d0 ..."), or
// "running"; empty once the thread is gone.
inline std::string ThreadSyscall(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string line;
  std::getline(file, line);
  return line;
}

// Blocked in poll (7) with a timeout of -1, or in ppoll (271) with no
// timespec: waiting for its descriptors only.
inline bool WaitsWithoutTimeout(const std::string& syscall) {
  std::istringstream fields(syscall);
  std::string number, fds, count, timeout;
  fields >> number >> fds >> count >> timeout;
  return (number == "7" && timeout == "0xffffffffffffffff") || (number == "271" && timeout == "0x0");
}

// Whether `done` holds within `limit`, looked at every few milliseconds
// (a thread comes to its wait some time after its last work).
template <typename Condition>
bool Within(std::chrono::milliseconds limit, Condition done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testsupport
