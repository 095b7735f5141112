#include "private_session_bus.h"

#include <chrono>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include <boost/filesystem/fstream.hpp>

#include "support/spawned_process.h"
#include "support/temp_dir.h"

namespace testsupport {
namespace {

// The tests' session configuration (tests/support/dbus/session.conf),
// named by each folder whose tests build this file.
std::string TestsBusConfig() { return TEST_SESSION_BUS_CONFIG; }

std::string WriteConfig(const TempDir& folder, const std::string& policy) {
  const boost::filesystem::path file = folder.Path() / "session.conf";
  boost::filesystem::ofstream out(file);
  out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <include>"
      << TestsBusConfig() << "</include>\n"
      << "  " << policy << "\n"
      << "</busconfig>\n";
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

}  // namespace

PrivateSessionBus::PrivateSessionBus(const std::string& policy) : folder_(std::make_unique<TempDir>()) {
  const std::string config =
      "--config-file=" + (policy.empty() ? TestsBusConfig() : WriteConfig(*folder_, policy));
  daemon_ = std::make_unique<SpawnedProcess>(
      std::vector<std::string>{"dbus-daemon", config, "--nofork", "--nopidfile",
                               "--print-address=" + std::to_string(SpawnedProcess::kNotifyFd)},
      (folder_->Path() / "dbus-daemon.log").string());
  // A bound for a daemon that never says its address, far above a start on
  // the busiest machine seen (five trees building and testing at once: a
  // suite failed to set up when 5 s were over).
  const std::optional<std::string> address = daemon_->ReadLine(std::chrono::seconds(40));
  if (!address || address->empty()) {
    // The folder goes with the exception, so its log travels in the message.
    boost::filesystem::ifstream log(folder_->Path() / "dbus-daemon.log");
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    throw std::runtime_error("dbus-daemon did not start: " + said);
  }
  address_ = *address;
}

PrivateSessionBus::~PrivateSessionBus() = default;

void PrivateSessionBus::Kill() { daemon_->Stop(); }

}  // namespace testsupport
