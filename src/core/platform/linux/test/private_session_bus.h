#pragma once

#include <memory>
#include <string>

namespace testsupport {

class SpawnedProcess;
class TempDir;

// A dbus-daemon of the test's own, started with the tests' session configuration
// (tests/support/dbus/session.conf: no service is activatable) on a fresh address, so that tests
// running in parallel never meet on a bus, and a name nobody owns stays so whatever the machine has
// installed. The daemon ends with the object, and also when the test process dies.
class PrivateSessionBus {
 public:
  // The policy, when given, is a <policy> element that goes on top of the session configuration.
  // Throws std::runtime_error when the daemon has not told its address within five seconds.
  explicit PrivateSessionBus(const std::string& policy = std::string());
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& Address() const { return address_; }

  // Ends the daemon now and waits for it, as when the user's session bus goes away.
  void Kill();

 private:
  std::unique_ptr<TempDir> folder_;
  std::unique_ptr<SpawnedProcess> daemon_;
  std::string address_;
};

}  // namespace testsupport
