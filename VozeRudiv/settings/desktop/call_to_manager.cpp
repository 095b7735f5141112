#include "settings/desktop/call_to_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
#include "settings/desktop/desktop_entry.h"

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

namespace {

std::vector<boost::filesystem::path> ApplicationFolders() {
  std::vector<boost::filesystem::path> folders;
  try {
    folders.push_back(platform::DataFolder().parent_path() / "applications");
  } catch (const std::exception&) {
  }
  const char* value = std::getenv("XDG_DATA_DIRS");
  const std::string dirs = value != nullptr && *value != '\0' ? value : "/usr/local/share:/usr/share";
  std::istringstream parts(dirs);
  for (std::string dir; std::getline(parts, dir, ':');) {
    if (!dir.empty() && dir.front() == '/') folders.push_back(boost::filesystem::path(dir) / "applications");
  }
  return folders;
}

// A bare program name as the desktop starts it: the first on PATH.
boost::filesystem::path OnPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* value = std::getenv("PATH");
  std::istringstream parts(value != nullptr ? value : "");
  for (std::string dir; std::getline(parts, dir, ':');) {
    const boost::filesystem::path candidate = boost::filesystem::path(dir.empty() ? "." : dir) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

boost::filesystem::path FindDesktopEntry(const std::string& name) {
  for (const boost::filesystem::path& folder : ApplicationFolders()) {
    boost::system::error_code error;
    if (boost::filesystem::is_regular_file(folder / name, error)) return folder / name;
  }
  return {};
}

bool DesktopEntryStarts(const boost::filesystem::path& entry, const std::string& program) {
  const boost::filesystem::path started = OnPath(desktop::ExecProgram(entry));
  boost::system::error_code error;
  return !started.empty() && !program.empty() && boost::filesystem::equivalent(started, program, error) && !error;
}

std::unique_ptr<CallToManager> CallToManager::Create() {
  boost::filesystem::path mimeApps;
  boost::filesystem::path data;
  try {
    mimeApps = platform::ConfigFolder().parent_path() / "mimeapps.list";
    data = platform::DataFolder().parent_path() / "applications";
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::unknown) << L"CallToManager: no configuration folder: " << e.what();
  }
  const std::string program = desktop::RunningExecutable();
  const boost::filesystem::path installed = FindDesktopEntry("vozerudiv.desktop");
  if (!installed.empty() && DesktopEntryStarts(installed, program))
    return std::make_unique<XdgMimeCallToManager>("vozerudiv.desktop", RunCommand, mimeApps);
  return std::make_unique<XdgMimeCallToManager>(XdgMimeCallToManager::kOwnEntry, RunCommand, mimeApps,
                                                data.empty() ? data : data / XdgMimeCallToManager::kOwnEntry,
                                                program);
}

const std::vector<std::string>& XdgMimeCallToManager::Schemes() {
  static const std::vector<std::string> schemes{"callto", "tel", "sip"};
  return schemes;
}

XdgMimeCallToManager::XdgMimeCallToManager(std::string desktopFile, CommandRunner runner,
                                           boost::filesystem::path mimeApps, boost::filesystem::path ownEntry,
                                           std::string program)
    : desktopFile_(std::move(desktopFile)),
      run_(std::move(runner)),
      mimeApps_(std::move(mimeApps)),
      ownEntry_(std::move(ownEntry)),
      program_(std::move(program)) {}

std::string XdgMimeCallToManager::OwnEntryText() const {
  std::string types;
  for (const auto& scheme : Schemes()) types += "x-scheme-handler/" + scheme + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=VozeRudiv\n"
         "Comment=Call links for " + program_ + "\n"
         "Exec=" + desktop::QuoteExecArgument(program_) + " %u\n"
         "Icon=vozerudiv\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=" + types + "\n";
}

bool XdgMimeCallToManager::EntryStartsProgram() const {
  return ownEntry_.empty() || DesktopEntryStarts(ownEntry_, program_);
}

bool XdgMimeCallToManager::Handles(const std::string& scheme) {
  const CommandResult result = run_({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme});
  return result.exitCode == 0 && Trimmed(result.output) == desktopFile_ && EntryStartsProgram();
}

bool XdgMimeCallToManager::IsRegistered() {
  for (const auto& scheme : Schemes())
    if (!Handles(scheme)) return false;
  return true;
}

bool XdgMimeCallToManager::IsAvailable() { return run_({"xdg-mime", "--version"}).exitCode != -1; }

void XdgMimeCallToManager::Register(bool enable) {
  // Without an entry that starts this program the desktop would hand the
  // links to nobody (or to the copy the entry names): the program's own is
  // written first, and again when the program moved.
  if (enable && !ownEntry_.empty() && !EntryStartsProgram()) {
    const std::string problem = desktop::WriteEntryAtomically(ownEntry_, OwnEntryText());
    if (!problem.empty()) {
      BLOG_WARNING(brisol::log_channel::unknown)
          << L"CallToManager: no entry for the links, so they cannot be the program's: " << brisol::Utf8ToWide(problem);
      return;
    }
  }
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
  // The own entry goes with the links, when it is this program's.
  if (!enable && !ownEntry_.empty() && DesktopEntryStarts(ownEntry_, program_)) {
    boost::system::error_code error;
    boost::filesystem::remove(ownEntry_, error);
  }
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
