// The tests' own session bus: with a notification daemon installed for the
// user (its service file in the user's data folder, where the desktop's
// session bus would find it), no name on it can be activated, with or
// without a policy of the test's on top.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "bus_connection.h"
#include "private_session_bus.h"
#include "support/bus_names.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> ActivatableNames(const std::string& address) {
  const testsupport::BusConnection bus = testsupport::ConnectToBus(address);
  std::string error;
  std::vector<std::string> names = testsupport::ActivatableNames(bus.get(), error);
  EXPECT_TRUE(error.empty()) << error;
  return names;
}

TEST(PrivateSessionBus, ActivatesNoServiceTheUserHasInstalled) {
  testsupport::TempDir data;
  const auto services = data.Path() / "dbus-1" / "services";
  boost::filesystem::create_directories(services);
  std::ofstream((services / "org.freedesktop.Notifications.service").string())
      << "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/true\n";
  const testsupport::ScopedEnv user("XDG_DATA_HOME", data.Path().string());
  for (const std::string& policy : {std::string(), std::string("<policy context=\"default\"><allow own=\"*\"/></policy>")}) {
    SCOPED_TRACE(policy.empty() ? "without a policy" : "with a policy");
    testsupport::PrivateSessionBus bus(policy);
    EXPECT_EQ(ActivatableNames(bus.Address()), std::vector<std::string>{"org.freedesktop.DBus"});
  }
}

}  // namespace
