#include "platform/bus_caller.h"

#include <gio/gio.h>
#include <unistd.h>

#include "brisolutils/text_conversions.h"
#include "platform/linux/glib_ptr.h"

namespace platform {

namespace {
// The bus daemon answers at once; a hung one must not freeze the window.
constexpr int kQueryTimeoutMs = 2000;
}  // namespace

bool IsCallerOfThisUser(GDBusConnection* connection, const char* sender, std::wstring* why) {
  if (sender == nullptr) {
    if (why) *why = L"no sender";
    return false;
  }
  GError* raw = nullptr;
  glib::VariantPtr reply(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixUser",
      g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kQueryTimeoutMs, nullptr, &raw));
  glib::ErrorPtr error(raw);
  if (!reply) {
    if (why) *why = L"the caller's user is unknown: " + brisol::Utf8ToWide(error ? error->message : "");
    return false;
  }
  guint32 uid = 0;
  g_variant_get(reply.get(), "(u)", &uid);
  if (uid != static_cast<guint32>(geteuid())) {
    if (why) *why = L"the caller runs as user " + std::to_wstring(uid);
    return false;
  }
  return true;
}

}  // namespace platform
