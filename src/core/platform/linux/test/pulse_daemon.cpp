/*
 * Starts a private PulseAudio daemon, polls its Unix socket until a connection is accepted, and
 * runs pactl against that socket. The constructor fixes the socket path and calls Start, which
 * records success in started_ or a reason in whyNot_ instead of throwing. Stop and Start can
 * alternate on one object, since folder, socket path and module list outlive the process. Pause
 * and Resume freeze and continue the process by signal, with paused_ keeping the two paired.
 */
#include "pulse_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include "support/files.h"
#include "support/spawned_process.h"

extern char** environ;

namespace testsupport {

namespace {

namespace fs = boost::filesystem;

// Whether something accepts connections on the socket yet.
bool Answers(const std::string& socket) {
  // A fresh socket for each try: the probe only connects and closes, and sends nothing.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct is zeroed and one byte is held back, so the path stays null-terminated.
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answered;
}

}  // namespace

const std::vector<std::string> PulseDaemon::kNullDevices = {
    "module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
    "module-null-source source_name=microphone description=Microphone",
};

PulseDaemon::PulseDaemon(const std::vector<std::string>& modules) : modules_(modules) {
  socket_ = (folder_.Path() / "native").string();
  address_ = "unix:" + socket_;
  Start();
}

PulseDaemon::~PulseDaemon() { Stop(); }

bool PulseDaemon::Start() {
  // Cleared first, so that each early return below leaves Started() false.
  started_ = false;
  const std::string program = SpawnedProcess::Find("pulseaudio");
  if (program.empty()) {
    whyNot_ = "pulseaudio is not installed";
    return false;
  }
  const fs::path root = folder_.Path();
  // Existing folders are accepted, so a second Start reuses those of the first. Owner-only access
  // is what the XDG rules ask of a runtime folder.
  for (const char* sub : {"home", "run", "state", "config"}) {
    fs::create_directories(root / sub);
    fs::permissions(root / sub, fs::owner_all);
  }
  // env -i empties the environment, so no variable of the user's session, such as a server address
  // or a D-Bus address, reaches the daemon; it sees only what is listed here.
  std::vector<std::string> argv = {"env",
                                   "-i",
                                   "PATH=/usr/bin:/bin",
                                   "LANG=C",
                                   "HOME=" + (root / "home").string(),
                                   "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                   "PULSE_RUNTIME_PATH=" + (root / "run").string(),
                                   "PULSE_STATE_PATH=" + (root / "state").string(),
                                   "XDG_CONFIG_HOME=" + (root / "config").string(),
                                   program,
                                   "--daemonize=no",
                                   "-n",
                                   "--use-pid-file=no",
                                   "--exit-idle-time=-1",
                                   "--disallow-exit",
                                   "--realtime=no",
                                   "--high-priority=no",
                                   "--log-target=stderr",
                                   "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
  for (const std::string& module : modules_) {
    argv.push_back("--load=" + module);
  }
  const fs::path log = root / "pulseaudio.log";
  process_ = std::make_unique<SpawnedProcess>(argv, log.string());
  // Modules load before the daemon serves its first client, so one that answers has its devices.
  // The bound is for a daemon that never answers, far above a start on the
  // busiest machine seen (five trees building and testing at once: 10 s were
  // over before it answered).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!Answers(socket_)) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The process is ended before its log is read into the reason.
      process_.reset();
      whyNot_ = "pulseaudio did not start: " + testsupport::ReadFile(log);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  started_ = true;
  return true;
}

void PulseDaemon::Stop() {
  // A process halted by SIGSTOP handles no signal but SIGKILL until it is continued, so a paused
  // daemon is woken before it is ended. This also clears paused_ for the next Start.
  Resume();
  process_.reset();
  started_ = false;
}

pid_t PulseDaemon::Pid() const { return process_ ? process_->Pid() : -1; }

void PulseDaemon::Pause() {
  // paused_ is set only when the signal was delivered, so a second Pause does nothing and Resume
  // continues only what was halted.
  if (process_ && !paused_ && ::kill(process_->Pid(), SIGSTOP) == 0) {
    paused_ = true;
  }
}

void PulseDaemon::Resume() {
  if (process_ && paused_) {
    ::kill(process_->Pid(), SIGCONT);
  }
  paused_ = false;
}

std::string PulseDaemon::Pactl(const std::vector<std::string>& arguments) const {
  // The client's environment is emptied too, and PULSE_SERVER points it at this daemon. timeout
  // ends a pactl that hangs on a paused daemon after 10 seconds, with a non-zero status that
  // becomes the exception below.
  std::vector<std::string> argv = {"env",
                                   "-i",
                                   "PATH=/usr/bin:/bin",
                                   "LANG=C",
                                   "HOME=" + (folder_.Path() / "home").string(),
                                   "PULSE_SERVER=" + address_,
                                   "timeout",
                                   "10",
                                   "pactl"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  // These pointers lead into argv's strings, so argv must not change from here until the spawn.
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its stdout is
  // not marked and survives the exec.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "env", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    throw std::runtime_error("can't run pactl");
  }
  std::string printed;
  char chunk[4096];
  for (;;) {
    // Reads to the end before waiting for the child: with more output than the pipe holds, waiting
    // first would leave both sides blocked.
    const ssize_t got = ::read(out[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    printed.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal counts as failure, as does a non-zero exit. The message carries stdout only,
  // as stderr is not redirected.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command = "pactl";
    for (const std::string& argument : arguments) command += " " + argument;
    throw std::runtime_error(command + " failed: " + printed);
  }
  return printed;
}

}  // namespace testsupport
