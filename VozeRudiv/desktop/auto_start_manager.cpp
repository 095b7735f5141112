/*
 * Turns the program's start with the desktop session on and off by writing, reading or removing
 * one desktop entry. Create() works out the folder and the command, and the resulting manager
 * keeps no on/off state of its own: IsEnabled() parses the file each time, so a change made by a
 * desktop's settings tool is seen. Failures reach the caller as AutoStartException.
 */
#include "desktop/auto_start_manager.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include <boost/filesystem/operations.hpp>

#include "platform/user_folders.h"

namespace fs = boost::filesystem;

namespace {

const char kBackground[] = "--background";

std::string RunningExecutable() {
  boost::system::error_code error;
  // The link names the running binary wherever it is installed; if it can't be read, the bare
  // program name is left for the session to find on its PATH.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string("vozerudiv") : self.string();
}

// A desktop entry's Exec value: arguments with blanks, quotes or the
// characters desktop entries reserve go in double quotes.
std::string QuoteExecArgument(const std::string& argument) {
  // A plain path stays as it is; "/opt/my app/run" has a blank and comes back in double quotes.
  if (argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::unique_ptr<AutoStartManager> AutoStartManager::Create() {
  fs::path folder;
  try {
    folder = platform::ConfigFolder().parent_path() / "autostart";
  } catch (const std::exception& e) {
    throw AutoStartException(std::string("No configuration folder: ") + e.what());
  }
  return std::make_unique<XdgAutoStartManager>(folder, "vozerudiv.desktop", RunningExecutable(), "VozeRudiv");
}

XdgAutoStartManager::XdgAutoStartManager(fs::path folder, std::string fileName, std::string executable,
                                         std::string displayName)
    : folder_(std::move(folder)),
      fileName_(std::move(fileName)),
      executable_(std::move(executable)),
      displayName_(std::move(displayName)) {}

std::string XdgAutoStartManager::EntryText() const {
  std::ostringstream text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Name=" << displayName_ << "\n"
       << "Exec=" << QuoteExecArgument(executable_) << " " << kBackground << "\n"
       << "Icon=vozerudiv\n"
       << "Terminal=false\n"
       << "X-GNOME-Autostart-enabled=true\n";
  return text.str();
}

bool XdgAutoStartManager::IsEnabled() {
  const fs::path entry = EntryPath();
  boost::system::error_code error;
  if (!fs::exists(entry, error)) return false;
  if (!fs::is_regular_file(entry, error)) throw AutoStartException(entry.string() + " is no file");
  std::ifstream in(entry.string());
  if (!in) throw AutoStartException("Can't read " + entry.string());
  bool inMainGroup = false;
  bool hidden = false;
  bool background = false;
  std::string line;
  while (std::getline(in, line)) {
    // The values below are compared as whole lines, so a carriage return left at the end would
    // hide "Hidden=true".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Keys count only inside the main group; those of any other group, such as an extra action
      // with its own Exec, are passed over.
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") hidden = true;
    if (line.rfind("Exec=", 0) == 0 && line.find(kBackground) != std::string::npos) background = true;
  }
  // The loop ends at the end of the file and on a read error alike; only the latter sets bad().
  if (in.bad()) throw AutoStartException("Can't read " + entry.string());
  return background && !hidden;
}

void XdgAutoStartManager::SetEnabled(bool enabled) {
  const fs::path entry = EntryPath();
  boost::system::error_code error;
  if (!enabled) {
    // Removing an entry that isn't there is no error, so switching off twice works.
    fs::remove(entry, error);
    if (error) throw AutoStartException("Can't remove " + entry.string() + ": " + error.message());
    return;
  }
  fs::create_directories(folder_, error);
  if (error) throw AutoStartException("Can't create " + folder_.string() + ": " + error.message());
  // A session that starts while the entry is written must never find half
  // an entry: write beside it, then rename over it.
  const fs::path temporary = folder_ / ("." + fileName_ + ".tmp");
  {
    std::ofstream out(temporary.string(), std::ios::trunc);
    out << EntryText();
    // Buffered text may fail only when it reaches the disk, so flush before testing the stream.
    out.flush();
    if (!out) {
      fs::remove(temporary, error);
      throw AutoStartException("Can't write " + temporary.string());
    }
  }
  // Both names lie in the same folder, so the rename replaces the entry in one step; the block
  // above has closed the file by then.
  fs::rename(temporary, entry, error);
  if (error) {
    // A second error code keeps the rename's own error for the message.
    boost::system::error_code ignored;
    fs::remove(temporary, ignored);
    throw AutoStartException("Can't write " + entry.string() + ": " + error.message());
  }
}
