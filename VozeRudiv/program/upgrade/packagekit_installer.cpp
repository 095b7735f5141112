#include "program/upgrade/packagekit_installer.h"

#include <string>

#include <gio/gio.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {
namespace {

brisol::LogChannel s_installChannel(L"upgrade");

constexpr char kService[] = "org.freedesktop.PackageKit";
constexpr char kPath[] = "/org/freedesktop/PackageKit";
constexpr char kTransaction[] = "org.freedesktop.PackageKit.Transaction";
// PackageKit's exit values.
constexpr guint kExitSuccess = 1;
constexpr guint kExitCancelled = 3;
// Its error codes for a refused or cancelled authorisation.
constexpr guint kErrorNotAuthorized = 4;
constexpr guint kErrorTransactionCancelled = 18;
constexpr guint kErrorCancelledPriority = 43;

std::wstring Wide(const char* text) { return brisol::Utf8ToWide(text ? text : ""); }

}  // namespace

class PackageKitInstaller::Impl : public std::enable_shared_from_this<Impl> {
 public:
  explicit Impl(GDBusConnection* bus) : bus_(bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr) {}
  ~Impl() {
    Reset();
    if (bus_) g_object_unref(bus_);
  }

  void Install(const std::string& package, Done done) {
    Reset();
    cancel_ = g_cancellable_new();
    done_ = std::move(done);
    package_ = package;
    errorDetails_.clear();
    refused_ = false;
    GError* error = nullptr;
    if (!bus_) bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus_) {
      Finish(Result::failed, L"No system bus: " + Wide(error ? error->message : nullptr));
      g_clear_error(&error);
      return;
    }
    auto* self = new std::weak_ptr<Impl>(shared_from_this());
    g_dbus_connection_call(bus_, kService, kPath, kService, "CreateTransaction", nullptr, G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancel_, &Impl::OnCreated, self);
  }

  void Reset() {
    if (cancel_) {
      g_cancellable_cancel(cancel_);
      g_object_unref(cancel_);
      cancel_ = nullptr;
    }
    if (subscription_ != 0 && bus_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    subscription_ = 0;
    done_ = nullptr;
  }

 private:
  static std::shared_ptr<Impl> Take(gpointer data) {
    std::unique_ptr<std::weak_ptr<Impl>> self(static_cast<std::weak_ptr<Impl>*>(data));
    return self->lock();
  }

  static void OnCreated(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    const std::shared_ptr<Impl> self = Take(data);
    if (!self || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_clear_error(&error);
      if (reply) g_variant_unref(reply);
      return;
    }
    if (!reply) {
      self->Finish(Result::failed, L"PackageKit is not reachable: " + Wide(error ? error->message : nullptr));
      g_clear_error(&error);
      return;
    }
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    self->transaction_ = path;
    g_variant_unref(reply);
    self->subscription_ = g_dbus_connection_signal_subscribe(
        self->bus_, nullptr, kTransaction, nullptr, self->transaction_.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &Impl::OnSignal, new std::weak_ptr<Impl>(self), [](gpointer p) { delete static_cast<std::weak_ptr<Impl>*>(p); });
    const gchar* files[] = {self->package_.c_str(), nullptr};
    // No flags: PackageKit checks the package itself and asks for the
    // right to install it.
    g_dbus_connection_call(self->bus_, kService, self->transaction_.c_str(), kTransaction, "InstallFiles",
                           g_variant_new("(t^as)", static_cast<guint64>(0), files), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           self->cancel_, &Impl::OnInstallCalled, new std::weak_ptr<Impl>(self));
  }

  static void OnInstallCalled(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    const std::shared_ptr<Impl> self = Take(data);
    if (reply) g_variant_unref(reply);
    if (!self || !error || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_clear_error(&error);
      return;
    }
    gchar* name = g_dbus_error_get_remote_error(error);
    const bool refused = name && std::string(name).find("PermissionDenied") != std::string::npos;
    g_free(name);
    self->Finish(refused ? Result::cancelled : Result::failed, Wide(error->message));
    g_clear_error(&error);
  }

  static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                       GVariant* parameters, gpointer data) {
    const std::shared_ptr<Impl> self = static_cast<std::weak_ptr<Impl>*>(data)->lock();
    if (!self || !self->done_) return;
    if (g_strcmp0(signal, "ErrorCode") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      guint code = 0;
      const gchar* details = nullptr;
      g_variant_get(parameters, "(u&s)", &code, &details);
      self->errorDetails_ = Wide(details);
      self->refused_ = code == kErrorNotAuthorized || code == kErrorTransactionCancelled || code == kErrorCancelledPriority;
      BLOG_WARNING(s_installChannel) << L"PackageKit error " << code << L": " << self->errorDetails_;
    } else if (g_strcmp0(signal, "Finished") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint exit = 0, runtime = 0;
      g_variant_get(parameters, "(uu)", &exit, &runtime);
      if (exit == kExitSuccess) {
        self->Finish(Result::installed, L"");
      } else if (exit == kExitCancelled || self->refused_) {
        self->Finish(Result::cancelled, self->errorDetails_);
      } else {
        self->Finish(Result::failed,
                     self->errorDetails_.empty() ? L"PackageKit ended with " + std::to_wstring(exit) : self->errorDetails_);
      }
    }
  }

  void Finish(Result result, const std::wstring& details) {
    Done done = std::move(done_);
    done_ = nullptr;
    if (subscription_ != 0 && bus_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    subscription_ = 0;
    if (done) done(result, details);
  }

  GDBusConnection* bus_ = nullptr;
  GCancellable* cancel_ = nullptr;
  guint subscription_ = 0;
  std::string package_;
  std::string transaction_;
  std::wstring errorDetails_;
  bool refused_ = false;
  Done done_;
};

PackageKitInstaller::PackageKitInstaller(GDBusConnection* bus) : impl_(std::make_shared<Impl>(bus)) {}

PackageKitInstaller::~PackageKitInstaller() { impl_->Reset(); }

void PackageKitInstaller::Install(const boost::filesystem::path& package, Done done) {
  impl_->Install(package.string(), std::move(done));
}

}  // namespace mdl
