#pragma once
// A network namespace of the test's own, where the sandbox's services and
// the program meet on the loopback, and a loss of that network: the
// loopback going down and losing its address, as a network manager leaves an
// interface whose link went (what is sent fails at once). Shared by the
// tests that take the network away from the engine or from the program.

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace sandboxtest {

// Runs iproute2's ip in this thread's network namespace; true when it succeeded.
inline bool Ip(const std::vector<std::string>& arguments) {
  std::vector<std::string> copies(arguments);
  std::string name = "ip";
  std::vector<char*> argv{name.data()};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    pid_t child = 0;
    if (access(path, X_OK) != 0 || posix_spawn(&child, path, nullptr, nullptr, argv.data(), environ) != 0) continue;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return false;
}

// Moves the calling thread, and everything it starts from then on, into a
// network namespace of its own: empty when done, else why not (the caller
// skips). Unix sockets named by a path (the X server's, the session bus's,
// the sound server's) are still reached from there.
inline std::string EnterNetworkOfOwn() {
  if (unshare(CLONE_NEWNET) != 0) {
    return std::string("a network namespace of its own is needed (unshare: ") + std::strerror(errno) +
           "); run the tests as root to include them";
  }
  // sofia puts a non-loopback address into Via and Contact: a pair of
  // virtual interfaces gives it one. Everything else is on the loopback.
  if (!Ip({"link", "set", "lo", "up"}) || !Ip({"link", "add", "nl0", "type", "veth", "peer", "name", "nl1"}) ||
      !Ip({"addr", "add", "10.9.9.1/24", "dev", "nl0"}) || !Ip({"link", "set", "nl0", "up"}) ||
      !Ip({"link", "set", "nl1", "up"})) {
    return "iproute2's ip is needed to set up the test's network";
  }
  return std::string();
}

inline bool TakeTheLoopbackAway() { return Ip({"link", "set", "lo", "down"}) && Ip({"addr", "flush", "dev", "lo"}); }

inline bool GiveTheLoopbackBack() {
  return Ip({"addr", "add", "127.0.0.1/8", "dev", "lo"}) && Ip({"link", "set", "lo", "up"});
}

}  // namespace sandboxtest
