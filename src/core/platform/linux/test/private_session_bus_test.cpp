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

#include "private_session_bus.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> ActivatableNames(const std::string& address) {
  std::vector<std::string> names;
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  EXPECT_NE(bus, nullptr) << (error ? error->message : "");
  if (!bus) return names;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  EXPECT_NE(reply, nullptr) << (error ? error->message : "");
  if (reply) {
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const gchar* name = nullptr;
    while (g_variant_iter_next(iter, "&s", &name)) names.emplace_back(name);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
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
