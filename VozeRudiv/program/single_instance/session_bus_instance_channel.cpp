/*
 * Claims one well-known name on the session bus, so that a second start finds the first and hands
 * it its command line. A claim registers the object that receives Forward, then asks the bus for
 * the name; if another process holds it, the same channel acts as the caller and sends its
 * arguments to that owner. In the owner, OnCall checks the caller, unpacks the arguments, answers
 * and then runs the stored handler. Leaving withdraws the object but not the name, and this is
 * what makes a later start wait instead of taking over.
 */
#include <algorithm>
#include <optional>

#include <gio/gio.h>

#include "brisolutils/app_remote_names.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/bus_caller.h"
#include "program/single_instance/instance_channel.h"

namespace gui {
namespace {

using appremote::kBusName;
constexpr char kObjectPath[] = "/com/brisol/VozeRudiv/Instance";
constexpr char kInterface[] = "com.brisol.VozeRudiv.Instance";
// The interface name here has to equal kInterface and the method name the one Forward sends, or
// the owner would not recognise the call.
constexpr char kIntrospection[] =
    "<node><interface name='com.brisol.VozeRudiv.Instance'>"
    "<method name='Forward'><arg type='as' name='arguments' direction='in'/></method>"
    "</interface></node>";
// DO_NOT_QUEUE; the answers of RequestName.
constexpr guint32 kDoNotQueue = 4;
// Only these two answers count as owning the name; with any other, ClaimOrForward turns to the
// present owner.
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
constexpr int kForwardTimeoutMs = 10000;

// unique_ptr calls this only for a non-null pointer, so an ErrorPtr made from an unset GError is
// harmless.
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
typedef std::unique_ptr<GError, GErrorFree> ErrorPtr;

std::wstring Text(const GError* error) { return brisol::Utf8ToWide(error ? error->message : "unknown error"); }

class SessionBusInstanceChannel : public IInstanceChannel {
 public:
  // Takes over the caller's reference to the connection; the destructor gives it back.
  explicit SessionBusInstanceChannel(GDBusConnection* connection) : connection_(connection) {}

  ~SessionBusInstanceChannel() override {
    // Zero after Leaving, or when nothing was registered, so the object is not unregistered twice.
    // It has to go before the connection does, as its callbacks carry a pointer to this channel.
    if (registration_ != 0) {
      g_dbus_connection_unregister_object(connection_, registration_);
    }
    g_object_unref(connection_);
  }

  Claim ClaimOrForward(const std::vector<std::wstring>& arguments, ForwardedHandler handler) override {
    // Stored before Register, since OnCall reads it as soon as calls can arrive.
    handler_ = std::move(handler);
    // The object is there before the name, so a start forwarded right after
    // we got the name finds it.
    if (!Register()) {
      return Claim::failed;
    }
    // An owner that takes no command line (it is ending, its object gone)
    // keeps the name until its process has let go: asked again until then.
    return ClaimOnceTheOwnerLetsGo([&](int remainingMs) -> std::optional<Claim> {
      // Asked anew in each round: once the old owner's process has ended, the bus frees the name
      // and the next round gets it.
      const std::optional<guint32> answer = RequestName();
      if (!answer) {
        // A bus that gives no answer ends the wait at once, unlike an owner that takes nothing.
        return Claim::failed;
      }
      if (*answer == kPrimaryOwner || *answer == kAlreadyOwner) {
        return Claim::owned;
      }
      // Keeps one call within the whole wait. With 15000 ms left the call may take 10000; if it
      // uses them up, the next round has about 4900 left and gets just that.
      if (Forward(arguments, std::min(kForwardTimeoutMs, remainingMs))) {
        return Claim::forwarded;
      }
      return std::nullopt;
    });
  }

  void Leaving() override {
    if (registration_ == 0) return;
    // The name stays until the process ends; a Forward now meets no object
    // and is answered at once with an error, whatever this process does.
    g_dbus_connection_unregister_object(connection_, registration_);
    // Marks the object as gone, for a second Leaving and for the destructor.
    registration_ = 0;
    BLOG_INFO(brisol::log_channel::general) << L"This instance is ending: a new start waits for it";
  }

  std::wstring Describe() const override {
    return L"session bus name " + brisol::Utf8ToWide(kBusName);
  }
  // Lent, not handed over: the channel keeps its reference, so a user that outlives the channel
  // needs its own.
  GDBusConnection* SessionBus() const override { return connection_; }

 private:
  // Offers the object on the connection; true leaves a non-zero registration_, which the rest of
  // the class reads as "taking command lines".
  bool Register() {
    GError* raw = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &raw);
    ErrorPtr error(raw);
    if (node == nullptr) {
      BLOG_ERROR(brisol::log_channel::general) << L"Instance interface unreadable: " << Text(error.get());
      return false;
    }
    // The two empty entries are the property getter and setter; the interface declares no
    // properties.
    static const GDBusInterfaceVTable vtable = {&SessionBusInstanceChannel::OnCall, nullptr, nullptr, {nullptr}};
    // GLib wants an error pointer that is null on entry.
    raw = nullptr;
    registration_ = g_dbus_connection_register_object(connection_, kObjectPath, node->interfaces[0], &vtable, this,
                                                      nullptr, &raw);
    error.reset(raw);
    // The registration holds its own reference to the interface description, so the node can go
    // whether or not registering worked.
    g_dbus_node_info_unref(node);
    if (registration_ == 0) {
      BLOG_ERROR(brisol::log_channel::general) << L"Cannot offer the instance object: " << Text(error.get());
      return false;
    }
    return true;
  }

  // Returns the bus's answer code, or nullopt when the call itself failed; who owns the name is
  // for the caller to judge.
  std::optional<guint32> RequestName() {
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", kBusName, kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
    ErrorPtr error(raw);
    if (reply == nullptr) {
      BLOG_ERROR(brisol::log_channel::general) << L"Cannot ask for the instance name: " << Text(error.get());
      return std::nullopt;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer;
  }

  // Blocks until the owner has answered or timeoutMs is over. True means that the owner accepted
  // the arguments, not that it has acted on them.
  bool Forward(const std::vector<std::wstring>& arguments, int timeoutMs) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const std::wstring& argument : arguments) {
      g_variant_builder_add(&builder, "s", brisol::WideToUtf8(argument).c_str());
    }
    GError* raw = nullptr;
    // g_variant_new empties the builder and the call takes the floating tuple, so neither is freed
    // here.
    GVariant* reply = g_dbus_connection_call_sync(connection_, kBusName, kObjectPath, kInterface, "Forward",
                                                  g_variant_new("(as)", &builder), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  timeoutMs, nullptr, &raw);
    ErrorPtr error(raw);
    if (reply == nullptr) {
      BLOG_WARNING(brisol::log_channel::general) << L"Forwarding to the running instance failed: " << Text(error.get());
      return false;
    }
    g_variant_unref(reply);
    return true;
  }

  // Runs in the owner for each call to the object. Every path answers the invocation exactly once,
  // as a caller left without an answer would block until its timeout.
  static void OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* channel = static_cast<SessionBusInstanceChannel*>(self);
    // A forwarded command line places calls: only the user's own starts.
    std::wstring why;
    // Comes before the method and its arguments are looked at, so a refused caller's data is never
    // unpacked.
    if (!platform::IsCallerOfThisUser(channel->connection_, sender, &why)) {
      BLOG_WARNING(brisol::log_channel::general) << L"Refused a command line of " << brisol::Utf8ToWide(sender)
                                                 << L": " << why;
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                 "Only the program's own user may forward a command line");
      return;
    }
    if (g_strcmp0(method, "Forward") != 0) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                            method);
      return;
    }
    std::vector<std::wstring> arguments;
    GVariantIter* iter = nullptr;
    g_variant_get(parameters, "(as)", &iter);
    const gchar* argument = nullptr;
    // "&s" lends the string from the variant without a copy; Utf8ToWide makes the channel's own.
    while (g_variant_iter_next(iter, "&s", &argument)) {
      arguments.push_back(brisol::Utf8ToWide(argument));
    }
    g_variant_iter_free(iter);
    // Answered first: the other start ends as soon as it has handed over,
    // whatever this instance then does with the arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    BLOG_INFO(brisol::log_channel::general) << L"Command line forwarded by " << brisol::Utf8ToWide(sender);
    // Called directly, not posted, so the handler's work holds up this thread's event loop, though
    // no longer the other start.
    if (channel->handler_) {
      channel->handler_(arguments);
    }
  }

  GDBusConnection* connection_;
  guint registration_ = 0;
  ForwardedHandler handler_;
};

}  // namespace

std::unique_ptr<IInstanceChannel> CreateSessionBusInstanceChannel() {
  GError* raw = nullptr;
  // GLib shares one session connection within the process and returns a new reference to it, which
  // the channel takes over.
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  ErrorPtr error(raw);
  if (connection == nullptr) {
    BLOG_INFO(brisol::log_channel::general) << L"No session bus: " << Text(error.get());
    return nullptr;
  }
  return std::make_unique<SessionBusInstanceChannel>(connection);
}

}  // namespace gui
