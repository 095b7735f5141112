#pragma once
// The names a session bus can start a service for (its ListActivatableNames),
// for the tests of the buses tests run on.
#include <gio/gio.h>

#include <string>
#include <vector>

namespace testsupport {

// Empty, with `error` set, when the bus does not answer.
inline std::vector<std::string> ActivatableNames(GDBusConnection* bus, std::string& error) {
  std::vector<std::string> names;
  GError* failure = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
  if (!reply) {
    error = failure ? failure->message : "no answer";
    if (failure) g_error_free(failure);
    return names;
  }
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(as)", &iter);
  const gchar* name = nullptr;
  while (g_variant_iter_next(iter, "&s", &name)) names.emplace_back(name);
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  return names;
}

}  // namespace testsupport
