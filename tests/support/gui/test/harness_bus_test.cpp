// The session bus a GUI test runs on (SESSION_BUS): no service can be
// activated on it, so a name nobody owns stays unowned there, whatever the
// machine has installed (a notification daemon, dconf, the accessibility
// bus), as on a bare CI machine.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GuiHarnessBus, NoServiceOnTheTestsBusCanBeActivated) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr) << (error ? error->message : "");
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_NE(reply, nullptr) << (error ? error->message : "");
  std::vector<std::string> names;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(as)", &iter);
  const gchar* name = nullptr;
  while (g_variant_iter_next(iter, "&s", &name)) names.emplace_back(name);
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  g_object_unref(bus);
  EXPECT_EQ(names, std::vector<std::string>{"org.freedesktop.DBus"});
}

}  // namespace
