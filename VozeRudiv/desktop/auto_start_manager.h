#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <boost/filesystem/path.hpp>

// Whether the program starts with the user's desktop session. On Linux that
// is a desktop entry in the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), started with
// "--background" so that only the tray and the engine come up.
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
  // Writes (atomically) or removes the entry. Throws AutoStartException when
  // the folder or the file cannot be written or removed.
  virtual void SetEnabled(bool enabled) = 0;
};

// The desktop entry in one folder, starting one command.
class XdgAutoStartManager : public AutoStartManager {
 public:
  // folder: the autostart folder (created on demand); fileName: the entry's
  // name; executable: the program started, with "--background".
  XdgAutoStartManager(boost::filesystem::path folder, std::string fileName, std::string executable,
                      std::string displayName);

  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;

  boost::filesystem::path EntryPath() const { return folder_ / fileName_; }
  // The entry as it is written.
  std::string EntryText() const;

 private:
  boost::filesystem::path folder_;
  std::string fileName_;
  std::string executable_;
  std::string displayName_;
};
