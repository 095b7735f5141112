/*
 * Runs a thread with its own GLib main loop and D-Bus connection, and turns bus signals into calls
 * on the receiver. start() launches run() and waits until the connection is made or has failed;
 * signals then pass through onSignal(), which asks the bus through ownsId() whether an
 * announcement is genuine. Other threads reach the loop through post(), and stop() makes it quit
 * and joins the thread. mutex_ guards the context, loop and bus pointers, which are set only while
 * the loop can take work.
 */
#include "client/priv/service_discovery.h"

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/discovery_bus.h"
#include "rpc/registry/service_registry.h"

namespace tcp_pnp {

class ServiceDiscovery::Impl : public std::enable_shared_from_this<Impl> {
 public:
  Impl(std::string name, IServiceDiscoveryEvents* receiver, std::string address)
      : name_(std::move(name)), receiver_(receiver), address_(std::move(address)) {}

  void start();
  void stop();
  bool post(std::function<void()> function);
  bool askAgain() {
    std::weak_ptr<Impl> weak = weak_from_this();
    return post([weak] {
      auto self = weak.lock();
      // bus_ is written on this same thread, so it needs no lock here. It is null once the loop
      // has ended, and a task run after that sends nothing.
      if (!self || !self->bus_) return;
      g_dbus_connection_emit_signal(self->bus_, nullptr, platform::kDiscoveryObjectPath, platform::kDiscoveryInterface,
                                    SignalName(self->name_, "_CLIENT_START").c_str(), nullptr, nullptr);
    });
  }
  bool isStarted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return context_ != nullptr;
  }
  bool isThread() const { return std::this_thread::get_id() == threadId_; }

 private:
  void run(std::string address, std::shared_ptr<std::string> error);
  void onSignal(const char* sender, const char* member, GVariant* parameters);
  bool ownsId(const char* sender, std::int32_t id);

  // GLib takes a plain function and a bare pointer. The pointer stays valid because the thread
  // holds a shared reference to the Impl until run() returns, and run() unsubscribes before that.
  static void OnSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* member,
                       GVariant* parameters, gpointer self) {
    static_cast<Impl*>(self)->onSignal(sender, member, parameters);
  }

  const std::string name_;
  // Not owned: the receiver must outlive the discovery thread.
  IServiceDiscoveryEvents* const receiver_;
  const std::string address_;
  mutable std::mutex mutex_;
  // Held by a stop while it waits for the thread, so that two do not join it.
  std::mutex stopMutex_;
  std::condition_variable ready_;
  // Means that the connection attempt is over, not that it succeeded; start() tells the two apart
  // by whether context_ is set.
  bool connected_ = false;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
  std::thread::id threadId_;
};

void ServiceDiscovery::Impl::start() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_) return;
  }
  std::string address = address_;
  if (address.empty()) {
    gchar* session = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (session) address = session;
    g_free(session);
  }
  if (address.empty()) throw std::runtime_error("ServiceDiscovery: no session bus");
  auto error = std::make_shared<std::string>();
  thread_ = std::thread([self = shared_from_this(), address, error] { self->run(address, error); });
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return connected_; });
  if (!context_) {
    lock.unlock();
    thread_.join();
    throw std::runtime_error("ServiceDiscovery: " + *error);
  }
}

void ServiceDiscovery::Impl::run(std::string address, std::shared_ptr<std::string> error) {
  GMainContext* context = g_main_context_new();
  // GDBus delivers a subscription's signals to the context that was the thread's default when it
  // subscribed, so this must come first for onSignal() to run on this thread.
  g_main_context_push_thread_default(context);
  GError* failure = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &failure);
  if (!bus) {
    *error = failure ? failure->message : "the bus cannot be reached";
    if (failure) g_error_free(failure);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    std::lock_guard<std::mutex> lock(mutex_);
    connected_ = true;
    ready_.notify_all();
    return;
  }
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  threadId_ = std::this_thread::get_id();
  // Three announcement signals and NameOwnerChanged fill the four places; another suffix below
  // needs a larger array.
  guint subscriptions[4];
  int count = 0;
  for (const char* suffix : {"_STARTUP", "_HELLO", "_SHUTDOWN"}) {
    subscriptions[count++] = g_dbus_connection_signal_subscribe(
        bus, nullptr, platform::kDiscoveryInterface, SignalName(name_, suffix).c_str(), nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnSignal, this, nullptr);
  }
  // A namespace match is by whole name elements: "….Id" would take no "….Id1", so
  // the names are matched under their parent and told apart in onSignal.
  const std::string prefix = platform::kDiscoveryIdNamePrefix;
  const std::string idNamespace = prefix.substr(0, prefix.rfind('.'));
  subscriptions[count++] = g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      idNamespace.c_str(), G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE, &Impl::OnSignal, this, nullptr);
  // Subscribed first, so that no answer is missed.
  g_dbus_connection_emit_signal(bus, nullptr, platform::kDiscoveryObjectPath, platform::kDiscoveryInterface,
                                SignalName(name_, "_CLIENT_START").c_str(), nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    context_ = context;
    loop_ = loop;
    bus_ = bus;
    connected_ = true;
  }
  ready_.notify_all();
  g_main_loop_run(loop);
  {
    // The context goes with this thread: from here on nothing is posted to
    // it. A post that still found it set would attach to freed memory, and
    // one that a drained function makes would keep the drain going.
    std::lock_guard<std::mutex> lock(mutex_);
    context_ = nullptr;
    loop_ = nullptr;
    bus_ = nullptr;
  }
  // Unsubscribed on the thread that receives the signals, so none reaches onSignal() during the
  // drain below.
  for (int i = 0; i < count; ++i) g_dbus_connection_signal_unsubscribe(bus, subscriptions[i]);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  // What was posted and not run is dropped with the context.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_loop_unref(loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

// Blocks the discovery thread for up to 2000 ms without running the loop, so no other report nests
// inside it. A timeout, an error or a name without an owner all count as not owned, and the
// announcement is ignored.
bool ServiceDiscovery::Impl::ownsId(const char* sender, std::int32_t id) {
  if (!bus_) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", platform::DiscoveryIdName(id).c_str()), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, nullptr);
  if (!reply) return false;
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  // Both are unique connection names: sender ":1.42" passes when the owner is ":1.42" and fails
  // when it is ":1.43". The owner string points into the reply, so it is compared before the
  // unref.
  const bool owns = owner && sender && std::string(owner) == sender;
  g_variant_unref(reply);
  return owns;
}

void ServiceDiscovery::Impl::onSignal(const char* sender, const char* member, GVariant* parameters) {
  const std::string signal = member ? member : "";
  if (signal == "NameOwnerChanged") {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
    const gchar *name = nullptr, *before = nullptr, *after = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &before, &after);
    const std::string prefix = platform::kDiscoveryIdNamePrefix;
    const std::string owned = name ? name : "";
    // Only a name that lost its owner counts. With a prefix of "a.b.Id", the name "a.b.Id7" and an
    // empty new owner report service 7 stopped; a non-empty new owner is a start or a handover and
    // is skipped.
    if (owned.compare(0, prefix.size(), prefix) != 0 || (after && *after)) return;
    try {
      const unsigned long id = std::stoul(owned.substr(prefix.size()));
      receiver_->onServiceStopped(static_cast<std::uint32_t>(id));
    } catch (const std::exception&) {
    }
    return;
  }
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(qi)"))) return;
  guint16 port = 0;
  gint32 id = 0;
  g_variant_get(parameters, "(qi)", &port, &id);
  if (id <= 0) return;
  if (signal == SignalName(name_, "_SHUTDOWN")) {
    // The sender must still own the name when the bus is asked; if it has let go already,
    // NameOwnerChanged reports the stop instead. When both get through, the receiver hears of the
    // same stop twice.
    if (ownsId(sender, id)) receiver_->onServiceStopped(static_cast<std::uint32_t>(id));
    return;
  }
  // Anybody may send a signal; only the owner of the id's name speaks for the service.
  if (!ownsId(sender, id)) return;
  // _STARTUP and _HELLO end here alike, so a running service is reported again after each
  // askAgain(). The signal carries only port and id, hence the zero and the empty name.
  receiver_->onServiceStarted(static_cast<std::uint32_t>(id), port, 0, std::string());
}

bool ServiceDiscovery::Impl::post(std::function<void()> function) {
  // Held until the source is attached: run() needs this mutex to clear context_, so the context
  // cannot be freed in between.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!context_) return false;
  // Owned by the source from here on; its destroy callback deletes the function whether it ran or
  // was discarded.
  auto* task = new std::function<void()>(std::move(function));
  // Always queued, also from the discovery thread itself (where
  // g_main_context_invoke would run it at once, inside the call that posts:
  // a broken connection found in a listener's call re-entered the listener).
  GSource* source = g_idle_source_new();
  // An idle source starts at a lower priority and would wait until no bus signal is pending; at
  // the default one it takes its turn with them.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, context_);
  g_source_unref(source);
  return true;
}

void ServiceDiscovery::Impl::stop() {
  std::lock_guard<std::mutex> stopping(stopMutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The loop thread clears the context before it frees it: set, it lives.
    if (context_) {
      // From inside the loop: a quit before the loop runs would be lost.
      g_main_context_invoke(
          context_,
          [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          loop_);
    }
  }
  // mutex_ is released by now, because run() takes it to clear the pointers and the join would
  // otherwise never end. A second stop() finds nothing to join.
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  // Makes the next start() wait for its own thread instead of passing on the old result.
  connected_ = false;
}

ServiceDiscovery::ServiceDiscovery(const std::string& serviceName, IServiceDiscoveryEvents* receiver,
                                   const std::string& busAddress)
    : impl_(std::make_shared<Impl>(serviceName, receiver, busAddress)) {}

// The thread holds its own reference to the Impl, so dropping impl_ alone would leave it running
// and calling the receiver.
ServiceDiscovery::~ServiceDiscovery() { stop(); }

void ServiceDiscovery::start() { impl_->start(); }
void ServiceDiscovery::stop() { impl_->stop(); }
bool ServiceDiscovery::isStarted() const { return impl_->isStarted(); }
bool ServiceDiscovery::post(std::function<void()> function) { return impl_->post(std::move(function)); }
bool ServiceDiscovery::isDiscoveryThread() const { return impl_->isThread(); }
bool ServiceDiscovery::askAgain() { return impl_->askAgain(); }

}  // namespace tcp_pnp
