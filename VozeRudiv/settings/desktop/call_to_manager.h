#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

// Whether the program handles the desktop's "callto:", "tel:" and "sip:"
// links. On Linux the desktop asks the MIME default of
// "x-scheme-handler/<scheme>", which `xdg-mime default` sets and
// `xdg-mime query default` reads.
class CallToManager {
 public:
  virtual ~CallToManager() = default;

  // The program's own, over the xdg-mime on PATH: "vozerudiv.desktop" where
  // the installed entry starts the running program, else an entry of its
  // own in the user's applications folder (XdgMimeCallToManager::kOwnEntry).
  static std::unique_ptr<CallToManager> Create();

  // true: makes the program the handler of each scheme it does not handle
  // yet. false: gives up the schemes it handles (the desktop then falls back
  // to the next entry that declares them). Failures are logged, never
  // thrown: the links keep the handler they had.
  virtual void Register(bool enable) = 0;
  // Whether the program handles every one of the schemes.
  virtual bool IsRegistered() = 0;
  // Whether the links can be registered here at all (the desktop's tool
  // for it is installed).
  virtual bool IsAvailable() = 0;
};

// Runs a program with arguments and returns its exit code (-1 when it could
// not be started) and what it wrote on its standard output.
struct CommandResult {
  int exitCode = -1;
  std::string output;
};
typedef std::function<CommandResult(const std::vector<std::string>& argv)> CommandRunner;

// Runs the command found on PATH, standard error and input closed off, and
// waits for it.
CommandResult RunCommand(const std::vector<std::string>& argv);

class XdgMimeCallToManager : public CallToManager {
 public:
  static const std::vector<std::string>& Schemes();
  // The entry the program writes for itself when no installed entry starts
  // it (a program run from its build folder, or moved): the desktop takes
  // as a link's handler only an entry it finds in its applications folders.
  static constexpr char kOwnEntry[] = "vozerudiv-links.desktop";

  // desktopFile: the entry the defaults name; mimeApps: the user's
  // mimeapps.list, which unregistering edits (xdg-mime can set a default but
  // not withdraw one). ownEntry: where the program writes `desktopFile`
  // itself, starting `program` (empty: an installed entry, written by
  // nobody here); it counts only while it starts `program`, so a program
  // that moved registers again.
  XdgMimeCallToManager(std::string desktopFile, CommandRunner runner, boost::filesystem::path mimeApps,
                       boost::filesystem::path ownEntry = {}, std::string program = {});

  // The own entry as it is written.
  std::string OwnEntryText() const;

  void Register(bool enable) override;
  bool IsRegistered() override;
  // xdg-mime (the package xdg-utils) can be started.
  bool IsAvailable() override;

 private:
  bool Handles(const std::string& scheme);

  void Withdraw(const std::vector<std::string>& types);

  // The own entry is there and starts the program (always true without one).
  bool EntryStartsProgram() const;

  std::string desktopFile_;
  CommandRunner run_;
  boost::filesystem::path mimeApps_;
  boost::filesystem::path ownEntry_;
  std::string program_;
};

// The entry the desktop finds first under `name` in its applications
// folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS, each with "applications"),
// or an empty path.
boost::filesystem::path FindDesktopEntry(const std::string& name);

// Whether the entry starts `program`: its Exec program is that file (a
// bare name found on PATH).
bool DesktopEntryStarts(const boost::filesystem::path& entry, const std::string& program);
