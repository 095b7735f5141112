#include "settings/desktop/call_to_manager.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include <boost/filesystem/operations.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/user_folders.h"

extern char** environ;

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  if (argv.empty()) return result;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return result;
  }
  char buffer[512];
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      if (result.output.size() < 64 * 1024) result.output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::unique_ptr<CallToManager> CallToManager::Create() {
  boost::filesystem::path mimeApps;
  try {
    mimeApps = platform::ConfigFolder().parent_path() / "mimeapps.list";
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::unknown) << L"CallToManager: no configuration folder: " << e.what();
  }
  return std::make_unique<XdgMimeCallToManager>("vozerudiv.desktop", RunCommand, mimeApps);
}

const std::vector<std::string>& XdgMimeCallToManager::Schemes() {
  static const std::vector<std::string> schemes{"callto", "tel", "sip"};
  return schemes;
}

XdgMimeCallToManager::XdgMimeCallToManager(std::string desktopFile, CommandRunner runner,
                                           boost::filesystem::path mimeApps)
    : desktopFile_(std::move(desktopFile)), run_(std::move(runner)), mimeApps_(std::move(mimeApps)) {}

bool XdgMimeCallToManager::Handles(const std::string& scheme) {
  const CommandResult result = run_({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme});
  return result.exitCode == 0 && Trimmed(result.output) == desktopFile_;
}

bool XdgMimeCallToManager::IsRegistered() {
  for (const auto& scheme : Schemes())
    if (!Handles(scheme)) return false;
  return true;
}

bool XdgMimeCallToManager::IsAvailable() { return run_({"xdg-mime", "--version"}).exitCode != -1; }

void XdgMimeCallToManager::Register(bool enable) {
  std::vector<std::string> withdraw;
  for (const auto& scheme : Schemes()) {
    const std::string type = "x-scheme-handler/" + scheme;
    const bool handles = Handles(scheme);
    if (enable == handles) continue;
    if (!enable) {
      withdraw.push_back(type);
      continue;
    }
    const CommandResult result = run_({"xdg-mime", "default", desktopFile_, type});
    if (result.exitCode != 0)
      BLOG_WARNING(brisol::log_channel::unknown)
          << L"CallToManager: xdg-mime could not register " << brisol::Utf8ToWide(type) << L" (exit code "
          << result.exitCode << L")";
  }
  if (!withdraw.empty()) Withdraw(withdraw);
}

void XdgMimeCallToManager::Withdraw(const std::vector<std::string>& types) {
  // Our entry leaves the defaults of these types; other programs named
  // beside it stay, and the desktop's own choice among the entries that
  // declare a type takes over where none is left.
  std::ifstream in(mimeApps_.string());
  if (!in) return;
  std::vector<std::string> lines;
  std::string line;
  bool inDefaults = false;
  bool changed = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') inDefaults = line == "[Default Applications]";
    const auto equals = line.find('=');
    if (inDefaults && equals != std::string::npos &&
        std::find(types.begin(), types.end(), line.substr(0, equals)) != types.end()) {
      std::string kept;
      std::istringstream entries(line.substr(equals + 1));
      std::string entry;
      while (std::getline(entries, entry, ';'))
        if (!entry.empty() && entry != desktopFile_) kept += entry + ";";
      changed = true;
      if (kept.empty()) continue;
      line = line.substr(0, equals + 1) + kept;
    }
    lines.push_back(line);
  }
  in.close();
  if (!changed) return;
  const boost::filesystem::path temporary = mimeApps_.string() + ".vozerudiv-tmp";
  {
    std::ofstream out(temporary.string(), std::ios::trunc);
    for (const auto& l : lines) out << l << "\n";
    out.flush();
    if (!out) {
      BLOG_WARNING(brisol::log_channel::unknown) << L"CallToManager: can't write " << temporary.wstring();
      return;
    }
  }
  boost::system::error_code error;
  boost::filesystem::rename(temporary, mimeApps_, error);
  if (error) {
    BLOG_WARNING(brisol::log_channel::unknown)
        << L"CallToManager: can't replace " << mimeApps_.wstring() << L": " << brisol::Utf8ToWide(error.message());
    boost::filesystem::remove(temporary, error);
  }
}
