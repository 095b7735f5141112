// The session bus a GUI test runs on (SESSION_BUS): no service can be
// activated on it, so a name nobody owns stays unowned there, whatever the
// machine has installed (a notification daemon, dconf, the accessibility
// bus), as on a bare CI machine.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bus_names.h"

namespace {

TEST(GuiHarnessBus, NoServiceOnTheTestsBusCanBeActivated) {
  GError* failure = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
  ASSERT_NE(bus, nullptr) << (failure ? failure->message : "");
  std::string error;
  EXPECT_EQ(testsupport::ActivatableNames(bus, error), std::vector<std::string>{"org.freedesktop.DBus"}) << error;
  g_object_unref(bus);
}

}  // namespace
