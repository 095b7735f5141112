#include "settings/desktop/auto_start_manager.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/filesystem/operations.hpp>
#include <unistd.h>

#include "platform/user_folders.h"
#include "settings/desktop/desktop_entry.h"

namespace fs = boost::filesystem;

namespace {

const char kBackground[] = "--background";

}  // namespace

std::unique_ptr<AutoStartManager> AutoStartManager::Create() {
  fs::path folder;
  try {
    folder = platform::ConfigFolder().parent_path() / "autostart";
  } catch (const std::exception& e) {
    throw AutoStartException(std::string("No configuration folder: ") + e.what());
  }
  return std::make_unique<XdgAutoStartManager>(folder, "vozerudiv.desktop", desktop::RunningExecutable(), "VozeRudiv",
                                               XdgAutoStartManager::SystemFolders());
}

std::vector<fs::path> XdgAutoStartManager::SystemFolders() {
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  const std::string dirs = value != nullptr && *value != '\0' ? value : "/etc/xdg";
  std::vector<fs::path> folders;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = dirs.find(':', start);
    const fs::path folder(dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (folder.is_absolute()) folders.push_back(folder / "autostart");
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return folders;
}

XdgAutoStartManager::XdgAutoStartManager(fs::path folder, std::string fileName, std::string executable,
                                         std::string displayName, std::vector<fs::path> systemFolders)
    : folder_(std::move(folder)),
      fileName_(std::move(fileName)),
      executable_(std::move(executable)),
      displayName_(std::move(displayName)),
      systemFolders_(std::move(systemFolders)) {}

fs::path XdgAutoStartManager::SystemEntry() const {
  for (const fs::path& folder : systemFolders_) {
    boost::system::error_code error;
    if (fs::exists(folder / fileName_, error)) return folder / fileName_;
  }
  return fs::path();
}

std::string XdgAutoStartManager::EntryText() const {
  std::ostringstream text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Name=" << displayName_ << "\n"
       << "Exec=" << desktop::QuoteExecArgument(executable_) << " " << kBackground << "\n"
       << "Icon=vozerudiv\n"
       << "Terminal=false\n"
       << "X-GNOME-Autostart-enabled=true\n";
  return text.str();
}

bool XdgAutoStartManager::IsEnabled() {
  boost::system::error_code error;
  return StartsProgram(fs::exists(EntryPath(), error) ? EntryPath() : SystemEntry());
}

bool XdgAutoStartManager::StartsProgram(const fs::path& entry) {
  boost::system::error_code error;
  if (entry.empty()) return false;
  if (!fs::is_regular_file(entry, error)) throw AutoStartException(entry.string() + " is no file");
  const std::optional<std::vector<std::string>> lines = desktop::MainGroupLines(entry);
  if (!lines) throw AutoStartException("Can't read " + entry.string());
  bool hidden = false;
  bool background = false;
  for (const std::string& line : *lines) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") hidden = true;
    if (line.rfind("Exec=", 0) == 0 && line.find(kBackground) != std::string::npos) background = true;
  }
  return background && !hidden;
}

void XdgAutoStartManager::SetEnabled(bool enabled) {
  const fs::path entry = EntryPath();
  boost::system::error_code error;
  if (!enabled) {
    // Over the user's entry in one step, so that the system-wide one never
    // shows through in between.
    if (StartsProgram(SystemEntry())) {
      WriteEntry(EntryText() + "Hidden=true\n");
      return;
    }
    fs::remove(entry, error);
    if (error) throw AutoStartException("Can't remove " + entry.string() + ": " + error.message());
    return;
  }
  WriteEntry(EntryText());
}

void XdgAutoStartManager::WriteEntry(const std::string& text) {
  const std::string problem = desktop::WriteEntryAtomically(EntryPath(), text);
  if (!problem.empty()) throw AutoStartException(problem);
}
