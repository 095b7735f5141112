#pragma once
// A connection of the test's own to a bus by its address (a private
// session bus, say), as another program of the session would have: each
// connection its own unique name.

#include <gio/gio.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {

struct BusConnectionUnref {
  void operator()(GDBusConnection* connection) const { g_object_unref(connection); }
};
typedef std::unique_ptr<GDBusConnection, BusConnectionUnref> BusConnection;

// Throws std::runtime_error with the bus's reason when it cannot connect.
inline BusConnection ConnectToBus(const std::string& address) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection == nullptr) {
    const std::string why = error->message;
    g_error_free(error);
    throw std::runtime_error(why);
  }
  return BusConnection(connection);
}

}  // namespace testsupport
