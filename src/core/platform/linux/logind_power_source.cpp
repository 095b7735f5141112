#include "platform/linux/logind_power_source.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstring>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/glib_ptr.h"

namespace {

const char kLogindName[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kManagerInterface[] = "org.freedesktop.login1.Manager";
const char kPrepareForSleep[] = "PrepareForSleep";
const char kPrepareForShutdown[] = "PrepareForShutdown";
const char kSessionRemoved[] = "SessionRemoved";

using ContextPtr = glib::ContextPtr;
using ConnectionPtr = glib::ObjectPtr<GDBusConnection>;
using CancellablePtr = glib::ObjectPtr<GCancellable>;
using FdListPtr = glib::ObjectPtr<GUnixFDList>;
using ErrorPtr = glib::ErrorPtr;
using VariantPtr = glib::VariantPtr;
using TextPtr = glib::CharsPtr;

std::wstring Message(const ErrorPtr& error) {
  return error ? brisol::Utf8ToWide(error->message) : std::wstring(L"unknown error");
}

}  // namespace

struct LogindPowerSource::Core : std::enable_shared_from_this<Core> {
  class UniqueFd {
   public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    bool IsValid() const { return fd_ >= 0; }
    void Reset(int fd = -1) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = fd;
    }

   private:
    int fd_ = -1;
  };

  // Handed to an asynchronous call whose answer may come after the source is gone.
  struct Ticket {
    std::weak_ptr<Core> core;
  };

  explicit Core(IPowerEventSink& eventSink)
      : sink(&eventSink), context(g_main_context_ref_thread_default()), cancellable(g_cancellable_new()) {}

  void LogNoBus(const ErrorPtr& error) const {
    BLOG_WARNING(brisol::log_channel::power)
        << L"PowerMonitor: no system bus at \"" << brisol::Utf8ToWide(address)
        << L"\", suspend, resume and shutdown go unnoticed: " << Message(error);
  }

  void Connect(const std::string& busAddress);
  void Shutdown();

  static void OnConnected(GObject* source, GAsyncResult* result, gpointer data);
  static void OnSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* member, GVariant* parameters, gpointer data);
  static void OnClosed(GDBusConnection* connection, gboolean remotePeerVanished, GError* error,
                       gpointer data);
  static void OnLockGranted(GObject* source, GAsyncResult* result, gpointer data);
  static void OnSessionFound(GObject* source, GAsyncResult* result, gpointer data);

  void Subscribe();
  guint SubscribeTo(const char* member);
  void HandleSignal(const gchar* member, GVariant* parameters);
  void HandleSessionRemoved(GVariant* parameters);
  void Deliver(void (IPowerEventSink::*event)());
  void Deliver(void (IPowerEventSink::*event)(IPowerEventSink::Ready), bool waitedFor);
  void RequestDelayLock();
  void FindSession();

  IPowerEventSink* sink;
  // Where the events are handed out: the one of the thread that made the source.
  ContextPtr context;
  std::string address;
  CancellablePtr cancellable;
  ConnectionPtr connection;
  guint sleepSubscription = 0;
  guint shutdownSubscription = 0;
  guint sessionSubscription = 0;
  gulong closedHandler = 0;
  UniqueFd delayLock;
  bool lockRequested = false;
  bool lockFailureLogged = false;
  // Counts the events the lock was held for, so that the sink's late word on one of them never
  // lets go of a lock taken since.
  unsigned event = 0;
  // The login session the program runs in (or the user's graphical one), as logind names it.
  std::string sessionPath;
};

void LogindPowerSource::Core::Connect(const std::string& busAddress) {
  address = busAddress;
  if (address.empty()) {
    GError* rawError = nullptr;
    const TextPtr systemBus(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &rawError));
    const ErrorPtr error(rawError);
    if (!systemBus) {
      LogNoBus(error);
      return;
    }
    address = systemBus.get();
  }
  // A connection of our own, not the process-wide one: that one ends the
  // process when the bus goes away.
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable.get(), &Core::OnConnected, new Ticket{weak_from_this()});
}

void LogindPowerSource::Core::OnConnected(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
  GError* rawError = nullptr;
  ConnectionPtr connection(g_dbus_connection_new_for_address_finish(result, &rawError));
  ErrorPtr error(rawError);
  const std::shared_ptr<Core> core = ticket->core.lock();
  if (!core) return;
  if (!connection) {
    core->LogNoBus(error);
    return;
  }
  core->connection = std::move(connection);
  core->Subscribe();
}

void LogindPowerSource::Core::Subscribe() {
  // GDBus hands signals to the context that is the thread's default at subscription.
  g_main_context_push_thread_default(context.get());
  sleepSubscription = SubscribeTo(kPrepareForSleep);
  shutdownSubscription = SubscribeTo(kPrepareForShutdown);
  sessionSubscription = SubscribeTo(kSessionRemoved);
  closedHandler = g_signal_connect(connection.get(), "closed", G_CALLBACK(&Core::OnClosed), this);
  g_main_context_pop_thread_default(context.get());
  // Sent after the subscriptions, so logind's answer also tells they are in place.
  RequestDelayLock();
  FindSession();
}

guint LogindPowerSource::Core::SubscribeTo(const char* member) {
  // Only logind's own signals count: anyone on the bus may send one of these.
  return g_dbus_connection_signal_subscribe(connection.get(), kLogindName, kManagerInterface, member, kLogindPath,
                                            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Core::OnSignal, this, nullptr);
}

void LogindPowerSource::Core::FindSession() {
  // "auto" is the caller's session or, for a program the desktop started outside it (in a unit of
  // the user's service manager), the user's graphical session.
  g_main_context_push_thread_default(context.get());
  g_dbus_connection_call(connection.get(), kLogindName, kLogindPath, kManagerInterface, "GetSession",
                         g_variant_new("(s)", "auto"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable.get(), &Core::OnSessionFound, new Ticket{weak_from_this()});
  g_main_context_pop_thread_default(context.get());
}

void LogindPowerSource::Core::OnSessionFound(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
  GError* rawError = nullptr;
  const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError));
  const ErrorPtr error(rawError);
  const std::shared_ptr<Core> core = ticket->core.lock();
  if (!core) return;
  if (!reply) {
    BLOG_INFO(brisol::log_channel::power)
        << L"PowerMonitor: no login session of this program's, the end of the desktop session goes unnoticed: "
        << Message(error);
    return;
  }
  const gchar* path = nullptr;
  g_variant_get(reply.get(), "(&o)", &path);
  core->sessionPath = path;
  BLOG_DEBUG(brisol::log_channel::power) << L"PowerMonitor: the login session is " << brisol::Utf8ToWide(path);
}

void LogindPowerSource::Core::OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar* member, GVariant* parameters, gpointer data) {
  // No signal is handed out after Shutdown unsubscribed, so the core is there.
  const std::shared_ptr<Core> core = static_cast<Core*>(data)->shared_from_this();
  try {
    core->HandleSignal(member, parameters);
  }
  MDL_CATCH_ALL
}

void LogindPowerSource::Core::HandleSignal(const gchar* member, GVariant* parameters) {
  if (std::strcmp(member, kSessionRemoved) == 0) {
    HandleSessionRemoved(parameters);
    return;
  }
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean starting = FALSE;
  g_variant_get(parameters, "(b)", &starting);
  const bool sleep = std::strcmp(member, kPrepareForSleep) == 0;
  ++event;
  if (starting) {
    Deliver(sleep ? &IPowerEventSink::OnSuspending : &IPowerEventSink::OnSessionEnding, true);
  } else {
    if (sleep) Deliver(&IPowerEventSink::OnResumed);
    RequestDelayLock();
  }
}

void LogindPowerSource::Core::HandleSessionRemoved(GVariant* parameters) {
  if (sessionPath.empty() || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(so)"))) return;
  const gchar* path = nullptr;
  g_variant_get(parameters, "(&s&o)", nullptr, &path);
  if (sessionPath != path) return;
  sessionPath.clear();
  // The desktop session has ended (the user logged out); logind waits for nobody here.
  Deliver(&IPowerEventSink::OnSessionEnding, false);
}

void LogindPowerSource::Core::Deliver(void (IPowerEventSink::*handler)()) {
  if (!sink) return;
  try {
    (sink->*handler)();
  }
  MDL_CATCH_ALL
}

void LogindPowerSource::Core::Deliver(void (IPowerEventSink::*handler)(IPowerEventSink::Ready), bool waitedFor) {
  if (!sink) return;
  IPowerEventSink::Ready ready = [] {};
  if (waitedFor) {
    ready = [weak = weak_from_this(), heldFor = event] {
      const std::shared_ptr<Core> core = weak.lock();
      // Ready: the system need not wait for us any longer.
      if (core && core->event == heldFor) core->delayLock.Reset();
    };
  }
  try {
    (sink->*handler)(std::move(ready));
  }
  MDL_CATCH_ALL
}

void LogindPowerSource::Core::RequestDelayLock() {
  if (!sink || !connection || lockRequested || delayLock.IsValid()) return;
  lockRequested = true;
  // The answer comes to the thread-default context, as the signals do.
  g_main_context_push_thread_default(context.get());
  g_dbus_connection_call_with_unix_fd_list(
      connection.get(), kLogindName, kLogindPath, kManagerInterface, "Inhibit",
      g_variant_new("(ssss)", "sleep:shutdown", "VozeRudiv", "Ends calls and signs out first", "delay"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, cancellable.get(), &Core::OnLockGranted,
      new Ticket{weak_from_this()});
  g_main_context_pop_thread_default(context.get());
}

void LogindPowerSource::Core::OnLockGranted(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
  GUnixFDList* rawFds = nullptr;
  GError* rawError = nullptr;
  VariantPtr reply(
      g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &rawFds, result, &rawError));
  FdListPtr fds(rawFds);  // closes the descriptors it still holds
  ErrorPtr error(rawError);
  const std::shared_ptr<Core> core = ticket->core.lock();
  if (!core) return;
  core->lockRequested = false;
  int fd = -1;
  if (reply && fds) {
    gint32 index = -1;
    g_variant_get(reply.get(), "(h)", &index);
    rawError = nullptr;
    fd = g_unix_fd_list_get(fds.get(), index, &rawError);
    error.reset(rawError);
  }
  if (fd < 0) {
    if (!core->lockFailureLogged) {
      core->lockFailureLogged = true;
      BLOG_INFO(brisol::log_channel::power)
          << L"PowerMonitor: no delay lock from logind, the system may sleep before the accounts sign out: "
          << (error ? Message(error) : std::wstring(L"no descriptor in the answer"));
    }
    return;
  }
  core->delayLock.Reset(fd);
}

void LogindPowerSource::Core::OnClosed(GDBusConnection*, gboolean, GError* error, gpointer data) {
  Core* core = static_cast<Core*>(data);
  BLOG_WARNING(brisol::log_channel::power)
      << L"PowerMonitor: the system bus went away, suspend, resume and shutdown go unnoticed: "
      << (error ? brisol::Utf8ToWide(error->message) : std::wstring(L"closed"));
  core->delayLock.Reset();
}

void LogindPowerSource::Core::Shutdown() {
  sink = nullptr;
  g_cancellable_cancel(cancellable.get());
  if (connection) {
    if (sleepSubscription) g_dbus_connection_signal_unsubscribe(connection.get(), sleepSubscription);
    if (shutdownSubscription) g_dbus_connection_signal_unsubscribe(connection.get(), shutdownSubscription);
    if (sessionSubscription) g_dbus_connection_signal_unsubscribe(connection.get(), sessionSubscription);
    if (closedHandler) g_signal_handler_disconnect(connection.get(), closedHandler);
    connection.reset();
  }
  delayLock.Reset();
}

LogindPowerSource::LogindPowerSource(IPowerEventSink& sink, const std::string& busAddress)
    : core_(std::make_shared<Core>(sink)) {
  core_->Connect(busAddress);
}

LogindPowerSource::~LogindPowerSource() { core_->Shutdown(); }
