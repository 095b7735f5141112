#pragma once
// The desktop's contact service of the test's own: a private session bus,
// private XDG folders, Evolution Data Server's source registry and address
// book factory, and helpers to fill the books.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {
class PrivateSessionBus;
class SpawnedProcess;
class TempDir;
}  // namespace testsupport

namespace edstest {

struct Person {
  std::string fullName, givenName, familyName, nickname, org, fileAs;
  std::string business, home, mobile, other, businessFax;
};

// Starts everything; throws std::runtime_error when a service does not come
// up. Sets DBUS_SESSION_BUS_ADDRESS and the XDG folders of the process:
// make one before anything of the process uses the session bus.
class EdsSession {
 public:
  // On a bus of its own, or on the bus at `busAddress` (a program's).
  explicit EdsSession(const std::optional<std::string>& busAddress = std::nullopt);
  ~EdsSession();

  // Adds the people to the default address book ("system-address-book"),
  // or to a second book of the given uid, made on first use.
  void Add(const std::vector<Person>& people, const std::string& book = std::string());

  // The factory serves the books in its own process.
  pid_t FactoryPid() const;
  // Ends the factory at once, as when the service crashes.
  void KillFactory();
  void StartFactory();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace edstest
