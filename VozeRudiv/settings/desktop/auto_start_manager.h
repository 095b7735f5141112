#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

// Whether the program starts with the user's desktop session. On Linux that
// is a desktop entry in the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), started with
// "--background" so that only the tray and the engine come up. An entry of
// the same name in a system-wide autostart folder ($XDG_CONFIG_DIRS, else
// /etc/xdg, each with "/autostart") counts while the user has none of their
// own; the user's entry always overrides it.
class AutoStartException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AutoStartManager {
 public:
  virtual ~AutoStartManager() = default;

  // The program's own: "vozerudiv.desktop" in the user's autostart folder,
  // starting the running executable.
  static std::unique_ptr<AutoStartManager> Create();

  // The entry is there, not hidden, and starts the program with
  // "--background". Throws AutoStartException when the entry exists but
  // cannot be read.
  virtual bool IsEnabled() = 0;
  // Writes (atomically) or removes the user's entry. Switching off while a
  // system-wide entry would start the program writes a user entry with
  // "Hidden=true" instead, since removing the user's would let the
  // system-wide one start it. Throws AutoStartException when the folder or
  // the file cannot be written or removed.
  virtual void SetEnabled(bool enabled) = 0;
};

// The desktop entry in one folder, starting one command.
class XdgAutoStartManager : public AutoStartManager {
 public:
  // folder: the autostart folder (created on demand); fileName: the entry's
  // name; executable: the program started, with "--background";
  // systemFolders: the system-wide autostart folders, most important first.
  XdgAutoStartManager(boost::filesystem::path folder, std::string fileName, std::string executable,
                      std::string displayName, std::vector<boost::filesystem::path> systemFolders = {});

  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;

  boost::filesystem::path EntryPath() const { return folder_ / fileName_; }
  // The entry as it is written.
  std::string EntryText() const;
  // The system-wide folders of $XDG_CONFIG_DIRS (default /etc/xdg), each
  // with "autostart" appended; relative entries are ignored.
  static std::vector<boost::filesystem::path> SystemFolders();

 private:
  boost::filesystem::path folder_;
  std::string fileName_;
  std::string executable_;
  std::string displayName_;
  std::vector<boost::filesystem::path> systemFolders_;

  // The first system-wide entry of this name, or an empty path.
  boost::filesystem::path SystemEntry() const;
  // The entry exists, is not hidden and starts the program with
  // "--background"; false for an empty path.
  static bool StartsProgram(const boost::filesystem::path& entry);
  void WriteEntry(const std::string& text);
};
