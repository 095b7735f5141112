/*
 * Forks a program with a pipe on descriptor 3, reads that pipe line by line and ends the child
 * with signals. The constructor leaves the parent with the child's pid and the pipe's read end.
 * ReadLine gathers bytes in pending_ until a newline is there, so what came after one line is kept
 * for the next call. Stop reaps the child and sets pid_ to -1, which makes a later call, such as
 * the destructor's, do nothing.
 */
#include "support/spawned_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace testsupport {

SpawnedProcess::SpawnedProcess(const std::vector<std::string>& argv, const std::string& logFile) {
  if (argv.empty()) throw std::invalid_argument("no program");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::string output = logFile.empty() ? std::string("/dev/null") : logFile;
  const pid_t parent = getpid();

  pid_ = fork();
  if (pid_ < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died between fork and prctl sends no death signal any more; the changed parent
    // id shows it.
    if (getppid() != parent) _exit(126);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand. A copy made by dup2 has it off already.
    if (fds[1] == kNotifyFd) {
      fcntl(kNotifyFd, F_SETFD, 0);
    } else {
      dup2(fds[1], kNotifyFd);
    }
    execvp(args[0], args.data());
    // Reached when execvp fails: the constructor has no word of it, but the pipe closes and
    // ReadLine returns nothing.
    _exit(127);
  }
  ::close(fds[1]);
  notifyRead_ = fds[0];
}

SpawnedProcess::~SpawnedProcess() {
  Stop();
  if (notifyRead_ >= 0) ::close(notifyRead_);
}

std::optional<std::string> SpawnedProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pending_.find('\n') == std::string::npos) {
    // Rounded up, and never below a poll that does not wait: a wait cut down
    // to 0 ms would give up on a line that is already there.
    const auto left = std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                               std::chrono::milliseconds(0));
    pollfd readable = {notifyRead_, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // On a time-out, an unfinished line stays in pending_ for a later call.
    if (ready <= 0) return std::nullopt;
    char chunk[256];
    const ssize_t got = ::read(notifyRead_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
  const std::size_t end = pending_.find('\n');
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

void SpawnedProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // A child that ignores SIGTERM gets five seconds before SIGKILL.
  for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
    // Rounds are 10 ms apart, so round 500 comes after about 5 s; the next one blocks until the
    // killed child is reaped.
    if (waited == 500) ::kill(pid_, SIGKILL);
    if (waited > 500) {
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    usleep(10 * 1000);
  }
  pid_ = -1;
}

std::string SpawnedProcess::Find(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

}  // namespace testsupport
