// vozerudiv-test-neighbour: another program of the machine on the loopback
// ports the program would take, doing what such programs do to them.
//
//   vozerudiv-test-neighbour KIND FIRST LAST [--user NAME] [-- COMMAND ARGS...]
//
// KIND, on every port from FIRST to LAST of 127.0.0.1:
//   full-queue  listens, never accepts, and fills its queue itself (a backlog
//               of 8, nine connections): the kernel then drops every SYN to it
//   listens     listens and never accepts (whoever connects fills it)
//   silent      accepts every connection and never says a word
//   closes      accepts every connection and closes it at once
//   bound       binds the port and never listens
//   floods      connects to the port 2049 times and holds every connection
//               (to a listener of the program's: another program's flood)
// --user NAME: all of it as that user (the sockets are that user's), for a
// neighbour of another user; needs root.
// Ready: "ready" on descriptor 3 when it is open, else on stdout. With a
// COMMAND, runs it once ready and ends with its status; else runs until
// ended (and ends with its parent).
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBacklog = 1024;
// A full queue drops every SYN whatever its backlog; each connection it
// holds is one more socket on its port that the kernel walks at every bind
// tried there (the suites beside full queues bind those ports by the
// thousand).
constexpr int kFullQueueBacklog = 8;

int Fail(const std::string& what) {
  std::fprintf(stderr, "vozerudiv-test-neighbour: %s: %s\n", what.c_str(), std::strerror(errno));
  return 1;
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Whether descriptor 3 was open at the start: later the sockets take it.
bool g_notify = false;

void Ready() {
  const char text[] = "ready\n";
  if (g_notify) {
    if (write(3, text, sizeof text - 1) < 0) std::perror("ready");
    close(3);
  } else {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
}

// `count` connections to the port, made without waiting, kept in `held`;
// false when one cannot be made.
bool ConnectMany(const sockaddr_in& address, int count, std::vector<int>& held) {
  for (int i = 0; i < count; ++i) {
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (client < 0) return false;
    if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
      return false;
    }
    held.push_back(client);
  }
  return true;
}

// Until every connect of `sockets` was answered, or `ms` have passed.
void WaitForConnects(const std::vector<int>& sockets, int ms) {
  std::vector<pollfd> pending;
  for (int fd : sockets) pending.push_back({fd, POLLOUT, 0});
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (std::size_t left = pending.size(); left > 0;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long passed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (passed >= ms || poll(pending.data(), pending.size(), static_cast<int>(ms - passed)) <= 0) return;
    for (pollfd& entry : pending) {
      if (entry.fd >= 0 && (entry.revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
        entry.fd = -1;  // poll leaves it out from now on
        --left;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s full-queue|listens|silent|closes|bound|floods FIRST LAST [--user NAME] [-- COMMAND...]\n",
                 argv[0]);
    return 2;
  }
  g_notify = fcntl(3, F_GETFD) >= 0;
  const std::string kind = argv[1];
  const int first = std::atoi(argv[2]);
  const int last = std::atoi(argv[3]);
  std::string user;
  char** command = nullptr;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc) {
      user = argv[++i];
    } else if (std::strcmp(argv[i], "--") == 0) {
      command = argv + i + 1;
      break;
    }
  }
  if (kind != "full-queue" && kind != "listens" && kind != "silent" && kind != "closes" && kind != "bound" &&
      kind != "floods") {
    std::fprintf(stderr, "vozerudiv-test-neighbour: no such kind: %s\n", kind.c_str());
    return 2;
  }
  if (!command) prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A full queue holds a socket of ours for every connection it queued.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  const rlim_t each = kind == "floods" ? 2 * kBacklog + 8 : kind == "full-queue" ? kFullQueueBacklog + 8 : 1;
  const rlim_t wanted = static_cast<rlim_t>(last - first + 1) * each + 64;
  if (files.rlim_cur < wanted) {
    files.rlim_cur = wanted;
    if (files.rlim_max < wanted) files.rlim_max = wanted;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) return Fail("cannot hold enough descriptors");
  }
  if (!user.empty()) {
    const passwd* entry = getpwnam(user.c_str());
    if (!entry) return Fail("no user " + user);
    if (setgroups(0, nullptr) != 0 || setresgid(entry->pw_gid, entry->pw_gid, entry->pw_gid) != 0 ||
        setresuid(entry->pw_uid, entry->pw_uid, entry->pw_uid) != 0) {
      return Fail("cannot become " + user);
    }
  }

  std::vector<int> listening;
  std::vector<int> held;
  for (int port = first; port <= last && kind == "floods"; ++port) {
    if (!ConnectMany(Loopback(port), 2 * kBacklog + 1, held)) return Fail("cannot connect to port " + std::to_string(port));
  }
  // Ready once each of the flood's connects has been answered (taken,
  // refused, or closed by the listener): the SYNs a full queue dropped are
  // sent again a second and three seconds later, and a client that came
  // in between met a queue they had just filled again (seen under load: a
  // client's connect not done within two seconds).
  if (kind == "floods") WaitForConnects(held, 30000);
  for (int port = first; port <= last && kind != "floods"; ++port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    // A port that a test's earlier server left with connections in
    // TIME_WAIT; a socket that only binds holds its port against all.
    const int on = 1;
    if (fd >= 0 && kind != "bound") setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      return Fail("cannot bind port " + std::to_string(port));
    }
    if (kind != "bound" && listen(fd, kind == "full-queue" ? kFullQueueBacklog : kBacklog) != 0) return Fail("cannot listen on port " + std::to_string(port));
    listening.push_back(fd);
    if (kind != "full-queue") continue;
    // The queue holds one more than its backlog; the SYNs of the ones past
    // it are dropped, and their connects stay pending (non-blocking here).
    if (!ConnectMany(address, kFullQueueBacklog + 1, held)) return Fail("cannot connect to port " + std::to_string(port));
    // Each queued connection completes at once on the loopback: waited for,
    // so that the queue is full when "ready" is said.
    for (std::size_t i = held.size() - kFullQueueBacklog - 1; i < held.size(); ++i) {
      pollfd connected{held[i], POLLOUT, 0};
      poll(&connected, 1, 5000);
    }
  }
  Ready();

  pid_t child = -1;
  if (command) {
    child = fork();
    if (child == 0) {
      for (int fd : listening) close(fd);
      for (int fd : held) close(fd);
      execvp(command[0], command);
      _exit(127);
    }
  }
  const bool accepts = kind == "silent" || kind == "closes";
  std::vector<pollfd> fds;
  for (int fd : listening) fds.push_back({fd, POLLIN, 0});
  for (;;) {
    if (child > 0) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        // Said, as a shell would: passed on as an exit status only, a
        // command that a signal ended looked like one that failed with no
        // word (a suite's repeats stopping half-way without a failure).
        std::fprintf(stderr, "vozerudiv-test-neighbour: %s was ended by signal %d (%s)\n", command[0],
                     WTERMSIG(status), strsignal(WTERMSIG(status)));
        return 128 + WTERMSIG(status);
      }
    }
    if (!accepts) {
      if (child > 0) {
        usleep(100 * 1000);
      } else {
        pause();
      }
      continue;
    }
    if (poll(fds.data(), fds.size(), child > 0 ? 100 : -1) <= 0) continue;
    for (const pollfd& entry : fds) {
      if ((entry.revents & POLLIN) == 0) continue;
      const int connection = accept4(entry.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      if (kind == "closes") {
        close(connection);
      } else {
        held.push_back(connection);
      }
    }
  }
}
