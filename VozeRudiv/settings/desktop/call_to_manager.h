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

  // The program's own, over the xdg-mime on PATH and "vozerudiv.desktop".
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

  // mimeApps: the user's mimeapps.list, which unregistering edits
  // (xdg-mime can set a default but not withdraw one).
  XdgMimeCallToManager(std::string desktopFile, CommandRunner runner, boost::filesystem::path mimeApps);

  void Register(bool enable) override;
  bool IsRegistered() override;
  // xdg-mime (the package xdg-utils) can be started.
  bool IsAvailable() override;

 private:
  bool Handles(const std::string& scheme);

  void Withdraw(const std::vector<std::string>& types);

  std::string desktopFile_;
  CommandRunner run_;
  boost::filesystem::path mimeApps_;
};
