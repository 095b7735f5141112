#include "platform/discovery_bus.h"

#include <mutex>
#include <utility>
#include <vector>

#include <gio/gio.h>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/glib_ptr.h"

namespace platform {
namespace {

// Long enough for a busy bus, short enough that a hung one doesn't freeze the GUI for long.
constexpr int kCallTimeoutMs = 3000;

// org.freedesktop.DBus.RequestName
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

using UniqueConnection = glib::ObjectPtr<GDBusConnection>;
using UniqueError = glib::ErrorPtr;
using UniqueChars = glib::CharsPtr;
using UniqueVariant = glib::VariantPtr;
using Handler = std::function<void()>;

std::wstring Describe(const UniqueError& error) {
  return error ? brisol::Utf8ToWide(error->message) : std::wstring(L"unknown error");
}

// The reason last logged for having no bus. A web server restart must not log it again; a success
// clears it, so that a bus lost later is reported again.
std::mutex s_noBusMutex;
std::wstring s_noBusReported;

void ReportNoBus(const std::wstring& reason) {
  {
    std::lock_guard<std::mutex> lock(s_noBusMutex);
    if (s_noBusReported == reason) return;
    s_noBusReported = reason;
  }
  BLOG_WARNING(brisol::log_channel::engine) << reason;
}

void ForgetNoBus() {
  std::lock_guard<std::mutex> lock(s_noBusMutex);
  s_noBusReported.clear();
}

// A call to the bus itself that answers with one number.
UniqueVariant CallBus(GDBusConnection* connection, const char* method, GVariant* arguments,
                      UniqueError& error) {
  GError* raw = nullptr;
  UniqueVariant reply(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, arguments,
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
  error.reset(raw);
  return reply;
}

void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
              gpointer handler) {
  // GLib skips queued deliveries of a subscription that has ended, so the handler's owner is alive.
  try {
    (*static_cast<Handler*>(handler))();
  }
  MDL_CATCH_ALL
}

void DeleteHandler(gpointer handler) { delete static_cast<Handler*>(handler); }

void OnClosed(GDBusConnection*, gboolean remotePeerVanished, GError* error, gpointer) {
  if (!remotePeerVanished) return;
  BLOG_WARNING(brisol::log_channel::engine)
      << L"Service discovery lost its D-Bus connection: "
      << (error ? brisol::Utf8ToWide(error->message) : std::wstring(L"the bus went away"));
}

}  // namespace

std::string DiscoveryIdName(std::int32_t id) { return kDiscoveryIdNamePrefix + std::to_string(id); }

class DiscoveryBus::Impl {
 public:
  explicit Impl(UniqueConnection connection) : connection_(std::move(connection)) {
    g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);
    closedHandler_ = g_signal_connect(connection_.get(), "closed", G_CALLBACK(OnClosed), nullptr);
  }

  ~Impl() {
    for (const guint subscription : subscriptions_) {
      g_dbus_connection_signal_unsubscribe(connection_.get(), subscription);
    }
    ReleaseAll();
    g_signal_handler_disconnect(connection_.get(), closedHandler_);
    // A close may overtake messages still waiting to be written, such as the last broadcast.
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
    g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  }

  Claim ClaimName(const std::string& name) {
    UniqueError error;
    const UniqueVariant reply =
        CallBus(connection_.get(), "RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue), error);
    if (!reply) {
      BLOG_DEBUG(brisol::log_channel::engine)
          << L"Could not ask for the bus name " << brisol::Utf8ToWide(name) << L": " << Describe(error);
      return Claim::failed;
    }
    guint32 answer = 0;
    g_variant_get(reply.get(), "(u)", &answer);
    if (answer != kPrimaryOwner) return Claim::taken;
    owned_.push_back(name);
    return Claim::granted;
  }

  void ReleaseAll() {
    for (const std::string& name : owned_) {
      UniqueError error;
      if (!CallBus(connection_.get(), "ReleaseName", g_variant_new("(s)", name.c_str()), error)) {
        BLOG_DEBUG(brisol::log_channel::engine)
            << L"Could not give back the bus name " << brisol::Utf8ToWide(name) << L": " << Describe(error);
      }
    }
    owned_.clear();
  }

  bool Broadcast(const std::string& signalName, std::uint16_t port, std::int32_t id) {
    GError* raw = nullptr;
    const gboolean sent = g_dbus_connection_emit_signal(
        connection_.get(), nullptr, kDiscoveryObjectPath, kDiscoveryInterface, signalName.c_str(),
        g_variant_new("(qi)", static_cast<guint16>(port), static_cast<gint32>(id)), &raw);
    const UniqueError error(raw);
    if (!sent) {
      BLOG_DEBUG(brisol::log_channel::engine)
          << L"Could not send " << brisol::Utf8ToWide(signalName) << L": " << Describe(error);
    }
    return sent;
  }

  void Listen(const std::string& signalName, Handler handler) {
    // GLib owns the handler from here and deletes it when the subscription has ended.
    auto owned = std::make_unique<Handler>(std::move(handler));
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        connection_.get(), nullptr, kDiscoveryInterface, signalName.c_str(), nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &OnSignal, owned.release(), &DeleteHandler));
    // The bus applies the subscription's match rule when it reads it; one round trip on the same
    // connection makes sure it has, so a signal sent after Listen returns is never missed.
    GError* raw = nullptr;
    const UniqueVariant reply(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
    const UniqueError error(raw);
    if (!reply) {
      BLOG_DEBUG(brisol::log_channel::engine)
          << L"The bus did not confirm listening for " << brisol::Utf8ToWide(signalName) << L": " << Describe(error);
    }
  }

 private:
  UniqueConnection connection_;
  gulong closedHandler_ = 0;
  std::vector<std::string> owned_;
  std::vector<guint> subscriptions_;
};

std::unique_ptr<DiscoveryBus> DiscoveryBus::Open(const std::string& busAddress) {
  std::string address = busAddress;
  GError* raw = nullptr;
  if (address.empty()) {
    const UniqueChars session(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    const UniqueError error(raw);
    if (!session) {
      ReportNoBus(L"No D-Bus session bus, service discovery is off: " + Describe(error));
      return nullptr;
    }
    address = session.get();
  }

  UniqueConnection connection(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw));
  const UniqueError error(raw);
  if (!connection) {
    ReportNoBus(L"No D-Bus session bus at " + brisol::Utf8ToWide(address) + L", service discovery is off: " +
                Describe(error));
    return nullptr;
  }
  ForgetNoBus();
  return std::unique_ptr<DiscoveryBus>(new DiscoveryBus(std::make_unique<Impl>(std::move(connection))));
}

DiscoveryBus::DiscoveryBus(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DiscoveryBus::~DiscoveryBus() = default;

DiscoveryBus::Claim DiscoveryBus::ClaimName(const std::string& name) { return impl_->ClaimName(name); }

void DiscoveryBus::ReleaseAll() { impl_->ReleaseAll(); }

bool DiscoveryBus::Broadcast(const std::string& signalName, std::uint16_t port, std::int32_t id) {
  return impl_->Broadcast(signalName, port, id);
}

void DiscoveryBus::Listen(const std::string& signalName, std::function<void()> handler) {
  impl_->Listen(signalName, std::move(handler));
}

}  // namespace platform
