// Runs one test suite and, when it is still running at its time limit,
// prints what every one of its processes is doing before it ends them:
//
//   vozerudiv-suite-watchdog --limit SECONDS [--name NAME] [--stacks-under DIR]... -- program [args...]
//
// CTest's own time-out kills a suite's processes without a word, so a hang
// showed only as "Timeout"; here a hang is a finding: the process tree
// (pid, parent, state, kernel wait channel, command line), the stacks of
// every thread of each process whose program lies under a --stacks-under
// folder (the test program itself and the programs it runs from the build),
// from gdb in batch mode, and the kernel stacks of the others where the
// kernel shows them. Then every process of the tree is killed and the
// watchdog exits 124, as timeout(1) does. Without a hang it exits as the
// program did (128 + the signal that ended it).
//
// The watchdog is a child subreaper: what the suite started in the
// background (a sandbox's servers, a daemon that forked away) stays in its
// tree, so it is shown and ended too, and what is still running when the
// suite's own process has ended (killed before it stopped its servers) is
// ended then (SIGTERM, then SIGKILL 3 s later). It reaps every child at
// once, so no process a suite ended lingers as a zombie that would still
// "exist" for the suite's own checks.
//
// A SIGTERM, SIGINT, SIGHUP or SIGQUIT is passed on to the suite, which has
// 5 s to end before all its processes are killed; the end of the process
// that started the watchdog (CTest, itself ended by a signal, which leaves
// its tests running) is a SIGTERM too.
//
// The deadline runs on CLOCK_MONOTONIC: a suite run under a faked wall
// clock (libfaketime) still gets its real time.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
  double limitSeconds = 0;
  std::string name;
  std::vector<std::string> stacksUnder;
  std::vector<char*> command;
};

struct Process {
  pid_t parent = 0;
  char state = '?';
  std::string name;
};

double Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ReadProcess(pid_t pid, Process& process) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  // The name is in parentheses and may itself hold blanks or ")".
  const std::size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 > stat.size()) return false;
  process.name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 2));
  rest >> process.state >> process.parent;
  return static_cast<bool>(rest);
}

// Every live process below `root`, parents before their children.
std::vector<pid_t> Descendants(pid_t root) {
  std::map<pid_t, Process> all;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* item = readdir(proc)) {
      char* end = nullptr;
      const long id = std::strtol(item->d_name, &end, 10);
      Process process;
      if (end && *end == '\0' && id > 0 && ReadProcess(static_cast<pid_t>(id), process)) {
        all[static_cast<pid_t>(id)] = process;
      }
    }
    closedir(proc);
  }
  std::multimap<pid_t, pid_t> children;
  for (const auto& [pid, process] : all) children.emplace(process.parent, pid);
  std::vector<pid_t> found;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t next = pending.back();
    pending.pop_back();
    const auto [from, to] = children.equal_range(next);
    for (auto child = from; child != to; ++child) {
      if (all[child->second].state == 'Z' || all[child->second].state == 'X') continue;
      found.push_back(child->second);
      pending.push_back(child->second);
    }
  }
  return found;
}

std::string CommandLine(pid_t pid) {
  std::string line = ReadAll("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : line) {
    if (c == '\0') c = ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line.size() > 400 ? line.substr(0, 400) + " ..." : line;
}

std::string Executable(pid_t pid) {
  char target[4096];
  const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
  if (n <= 0) return std::string();
  return std::string(target, static_cast<std::size_t>(n));
}

bool Under(const std::string& path, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (!folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
        (path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/')) {
      return true;
    }
  }
  return false;
}

void Say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// Runs `argv` with its output on ours, for at most `seconds`; a helper that
// hangs itself (gdb on a process in an uninterruptible wait) is killed.
void RunBounded(const std::vector<std::string>& argv, double seconds) {
  std::fflush(stdout);
  const pid_t helper = fork();
  if (helper < 0) return;
  if (helper == 0) {
    // The signals the watchdog takes one at a time are the helper's to
    // handle: gdb waits for SIGCHLD from what it traces, and with it
    // blocked it waited for ever once the suite's threads took a moment to
    // stop (every time, on a busy machine).
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 0);
    dup2(1, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The helper (gdb) sees the real clock, whatever the suite was given.
    unsetenv("LD_PRELOAD");
    execvp(args[0], args.data());
    std::printf("suite-watchdog: cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  const double until = Monotonic() + seconds;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(helper, &status, WNOHANG);
    if (done == helper || (done < 0 && errno != EINTR)) return;
    if (Monotonic() > until) {
      kill(helper, SIGKILL);
      waitpid(helper, &status, 0);
      Say("suite-watchdog: " + argv[0] + " did not finish within " + std::to_string(static_cast<int>(seconds)) +
          " s; ended\n");
      return;
    }
    usleep(20000);
  }
}

// The whole report's time: CTest ends the suite two minutes after the
// bound, and the report must be out by then.
constexpr double kReportSeconds = 105;

// How long a suite told to end from outside has before it is killed, and
// how long what it left running has to end on its own first.
constexpr double kEndGraceSeconds = 5;
constexpr double kLeftoverGraceSeconds = 3;

void Report(pid_t self, const Options& options, pid_t child) {
  const double reportUntil = Monotonic() + kReportSeconds;
  const std::vector<pid_t> tree = Descendants(self);
  Say("\nsuite-watchdog: " + options.name + " still runs after " +
      std::to_string(static_cast<int>(options.limitSeconds)) + " s: its processes (pid parent state wait-channel " +
      "command), then the stacks of their threads; all of them are ended after that\n");
  for (const pid_t pid : tree) {
    Process process;
    if (!ReadProcess(pid, process)) continue;
    std::string channel = ReadAll("/proc/" + std::to_string(pid) + "/wchan");
    Say("  " + std::to_string(pid) + " " + std::to_string(process.parent) + " " + process.state + " " +
        (channel.empty() || channel == "0" ? "-" : channel) + " " + CommandLine(pid) + "\n");
  }
  for (const pid_t pid : tree) {
    Process process;
    if (!ReadProcess(pid, process)) continue;
    const std::string program = Executable(pid);
    const std::string heading = "\nsuite-watchdog: ---- " + std::to_string(pid) + " " + process.name + " (" +
                                (program.empty() ? std::string("?") : program) + ")" +
                                (pid == child ? ", the suite's own process" : "") + "\n";
    const double left = reportUntil - Monotonic();
    if (Under(program, options.stacksUnder) && left > 5) {
      Say(heading);
      // Nothing gdb would fetch or load beyond the process's own symbols:
      // on a machine without a network, debuginfod only waits.
      RunBounded({"gdb", "-batch", "-nx", "-iex", "set debuginfod enabled off", "-iex", "set auto-load off", "-p",
                  std::to_string(pid), "-ex", "set pagination off", "-ex", "set print thread-events off", "-ex",
                  "thread apply all bt 40"},
                 left);
    } else if (Under(program, options.stacksUnder)) {
      Say(heading + "  (no time left for its stacks)\n");
    } else {
      // Whoever the suite waits on in the kernel (a pipe, a socket).
      std::string stacks;
      if (DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (const dirent* task = readdir(tasks)) {
          if (task->d_name[0] == '.') continue;
          const std::string kernel =
              ReadAll("/proc/" + std::to_string(pid) + "/task/" + task->d_name + "/stack");
          if (!kernel.empty()) stacks += "  thread " + std::string(task->d_name) + " in the kernel:\n" + kernel;
        }
        closedir(tasks);
      }
      if (!stacks.empty()) Say(heading + stacks);
    }
  }
  Say("\nsuite-watchdog: end of the report on " + options.name + "\n");
}

// Signals each process of `tree` (found below `self`) that is still that
// process: on a busy machine every process number is given out again
// within a minute, and one that ended after the look at the tree can be
// another program's by then. Each is signalled through a pidfd opened
// while its parent is still one of the tree (or the watchdog): a number
// taken since belongs to a process born elsewhere.
void SignalTree(pid_t self, const std::vector<pid_t>& tree, int sig) {
  const std::set<pid_t> ours(tree.begin(), tree.end());
  for (const pid_t pid : tree) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) continue;
    Process process;
    if (ReadProcess(pid, process) && (process.parent == self || ours.count(process.parent) != 0)) {
      syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0);
    }
    close(pidfd);
  }
}

// Asks every process below the watchdog to end (SIGTERM, as a server's
// own stop does) and gives them `graceSeconds` to do so; KillTree ends
// what is left.
void EndTree(pid_t self, double graceSeconds) {
  std::vector<pid_t> tree = Descendants(self);
  SignalTree(self, tree, SIGTERM);
  const double until = Monotonic() + graceSeconds;
  while (!tree.empty() && Monotonic() < until) {
    usleep(20000);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    tree = Descendants(self);
  }
}

// The suite's own process is one of the tree while it lives; once reaped
// (here or in EndTree) its pid is never signalled again: it may be someone
// else's by now.
void KillTree(pid_t self) {
  // Stopped first, so none of them starts another while the rest are ended.
  for (int round = 0; round < 5; ++round) {
    const std::vector<pid_t> tree = Descendants(self);
    if (tree.empty()) break;
    SignalTree(self, tree, SIGSTOP);
    SignalTree(self, tree, SIGKILL);
    usleep(50000);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
}

bool ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return false;
    if (arg == "--limit") {
      char* end = nullptr;
      options.limitSeconds = std::strtod(argv[++i], &end);
      if (!end || *end != '\0' || options.limitSeconds <= 0) return false;
    } else if (arg == "--name") {
      options.name = argv[++i];
    } else if (arg == "--stacks-under") {
      options.stacksUnder.push_back(argv[++i]);
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) options.command.push_back(argv[i]);
  if (options.command.empty() || options.limitSeconds <= 0) return false;
  if (options.name.empty()) options.name = options.command.front();
  options.command.push_back(nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s --limit SECONDS [--name NAME] [--stacks-under DIR]... -- program [args...]\n",
                 argc > 0 ? argv[0] : "vozerudiv-suite-watchdog");
    return 2;
  }
  const pid_t self = getpid();
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // CTest ended takes the pipe we write to with it: the first word about
  // the suite's end then killed us with SIGPIPE, and everything the suite
  // was running ran on (a whole GUI suite, its X server with it). A write
  // that fails is lost, and the suite ends all the same. Its processes get
  // SIGPIPE back as it was.
  signal(SIGPIPE, SIG_IGN);
  // CTest ended by a signal leaves its tests running (it passes nothing
  // on): the suite, and the servers it started, would outlive the run for
  // as long as the suite lasts. Its end is a SIGTERM to us, as one from
  // anyone else; a launcher already gone is one too.
  const pid_t launcher = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const bool orphaned = getppid() != launcher;

  // Signals are taken one at a time in the loop below, never in a handler.
  sigset_t watched;
  sigemptyset(&watched);
  for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&watched, signal);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &watched, &before);

  const pid_t child = fork();
  if (child < 0) {
    std::perror("suite-watchdog: fork");
    return 1;
  }
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    execvp(options.command[0], options.command.data());
    std::fprintf(stderr, "suite-watchdog: cannot run %s: %s\n", options.command[0], std::strerror(errno));
    _exit(127);
  }

  double deadline = Monotonic() + options.limitSeconds;
  int endedBy = 0;
  const auto endFromOutside = [&](int signal) {
    // Whoever ends us ends the suite: passed on, then given a few seconds
    // before all of it is killed (no report: nothing hung).
    kill(child, signal);
    if (endedBy == 0) deadline = std::min(deadline, Monotonic() + kEndGraceSeconds);
    endedBy = signal;
  };
  if (orphaned) endFromOutside(SIGTERM);
  for (;;) {
    // Every child that ended, the suite's own and the orphans it left to us.
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(-1, &status, WNOHANG);
      if (done <= 0) break;
      if (done == child) {
        // What the suite left running (a server it started in a session
        // of its own, when the suite was killed before it could stop it)
        // ends with it instead of holding its ports for good.
        const std::vector<pid_t> left = Descendants(self);
        if (!left.empty()) {
          std::string names;
          for (const pid_t pid : left) names += "\n  " + std::to_string(pid) + " " + CommandLine(pid);
          Say("suite-watchdog: " + options.name + " ended and left " + std::to_string(left.size()) +
              " processes running; they are ended:" + names + "\n");
          EndTree(self, kLeftoverGraceSeconds);
          KillTree(self);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    const double left = deadline - Monotonic();
    if (left <= 0) break;
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(left);
    wait.tv_nsec = static_cast<long>((left - static_cast<double>(wait.tv_sec)) * 1e9);
    siginfo_t info{};
    const int signal = sigtimedwait(&watched, &info, &wait);
    if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGQUIT) endFromOutside(signal);
  }

  if (endedBy != 0) {
    Say("suite-watchdog: " + options.name + " did not end within " +
        std::to_string(static_cast<int>(kEndGraceSeconds)) + " s of being told to; all its processes are ended\n");
    EndTree(self, kLeftoverGraceSeconds);
    KillTree(self);
    waitpid(child, nullptr, 0);
    return 128 + endedBy;
  }

  Report(self, options, child);
  KillTree(self);
  int status = 0;
  waitpid(child, &status, 0);
  Say("HANG: " + options.name + " did not end within " + std::to_string(static_cast<int>(options.limitSeconds)) +
      " s; its stacks are above\n");
  return 124;
}
