#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A program a test starts and ends. The child gets the write end of a pipe as
// descriptor `notifyFd`, for a program that tells on a descriptor when it is
// ready (Xvfb -displayfd, dbus-daemon --print-address); its stdout and stderr
// go to the given log file, or nowhere. The child is ended (SIGTERM, then
// waited for) with the object, and killed when the test process dies.
class SpawnedProcess {
 public:
  static constexpr int kNotifyFd = 3;

  // Throws std::runtime_error when the program cannot be started at all.
  explicit SpawnedProcess(const std::vector<std::string>& argv, const std::string& logFile = std::string());
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  // The next line the child writes on its notify descriptor, without the line
  // end; nothing when it closes the descriptor (or ends) first or the time
  // runs out.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

  // Ends the child now and waits for it.
  void Stop();

  // The child's process id, for signals of the test's own (SIGSTOP, SIGCONT); -1 once it was stopped.
  pid_t Pid() const { return pid_; }

  // The program's full path when it is on $PATH, else empty.
  static std::string Find(const std::string& program);

 private:
  pid_t pid_ = -1;
  int notifyRead_ = -1;
  std::string pending_;
};

}  // namespace testsupport
