#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

class SpawnedProcess;

// A PulseAudio daemon of the test's own: the given modules only (null devices), its socket, home
// and runtime folders in a fresh temporary folder, anonymous clients, no configuration of the
// user's, no D-Bus. Runs as root too (PulseAudio only warns then). Ends with the object.
class PulseDaemon {
 public:
  // Module lines as --load takes them.
  static const std::vector<std::string> kNullDevices;

  explicit PulseDaemon(const std::vector<std::string>& modules = kNullDevices);
  ~PulseDaemon();
  PulseDaemon(const PulseDaemon&) = delete;
  PulseDaemon& operator=(const PulseDaemon&) = delete;

  // False when pulseaudio is missing or did not come up; WhyNot says which.
  bool Started() const { return started_; }
  const std::string& WhyNot() const { return whyNot_; }

  // The server address for clients ("unix:<folder>/native").
  const std::string& Address() const { return address_; }
  const boost::filesystem::path& Folder() const { return folder_.Path(); }

  // Ends the daemon, as when the user's sound server goes away...
  void Stop();
  // ...and starts it again on the same socket.
  bool Start();

  // Stops the daemon in its tracks, as a server that hangs: connections stay open and nothing is
  // answered...
  void Pause();
  // ...until it goes on.
  void Resume();

  // The daemon's process id, for a test that kills it as a server that dies; -1 while it is not
  // running.
  pid_t Pid() const;

  // Runs pactl against the daemon and returns what it printed; throws std::runtime_error when it
  // fails.
  std::string Pactl(const std::vector<std::string>& arguments) const;

 private:
  TempDir folder_;
  std::vector<std::string> modules_;
  std::string address_;
  std::string socket_;
  std::unique_ptr<SpawnedProcess> process_;
  bool started_ = false;
  bool paused_ = false;
  std::string whyNot_;
};

}  // namespace testsupport

// The first statement of a test that needs the daemon.
#define SKIP_WITHOUT_PULSE(daemon)                                               \
  if (!(daemon).Started()) {                                                     \
    GTEST_SKIP() << "no PulseAudio daemon for this test: " << (daemon).WhyNot(); \
  }
