#include "program/remote_control/app_remote_bus_object.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/bus_caller.h"
#include "program/remote_control/app_remote.h"

namespace mdl {
namespace {

brisol::LogChannel s_channel(L"appremote");

using appremote::kRemoteInterface;
using appremote::kResourcesInterface;
constexpr const char* kInvalidNumber = appremote::kInvalidNumberError;
constexpr const char* kNotSignedIn = appremote::kNotSignedInError;
constexpr char kIntrospection[] =
    "<node>"
    "<interface name='com.brisol.VozeRudiv.AppRemote1'>"
    "<method name='GetStatus'><arg type='u' name='status' direction='out'/></method>"
    "<method name='PlaceCall'><arg type='s' name='number' direction='in'/>"
    "<arg type='b' name='placed' direction='out'/></method>"
    "<method name='PlaceCallUsingAnswerPlace'><arg type='s' name='number' direction='in'/>"
    "<arg type='s' name='answerPlaceType' direction='in'/><arg type='b' name='placed' direction='out'/></method>"
    "<method name='GetAnswerPlaces'><arg type='a(sss)' name='places' direction='out'/></method>"
    "<property name='Status' type='u' access='read'/>"
    "</interface>"
    "<interface name='com.brisol.VozeRudiv.Resources1'>"
    "<method name='GetStrings'><arg type='a(is)' name='strings' direction='out'/></method>"
    "</interface>"
    "</node>";

struct NodeUnref {
  void operator()(GDBusNodeInfo* node) const { g_dbus_node_info_unref(node); }
};

std::string Utf8(const std::wstring& text) { return brisol::WideToUtf8(text); }

}  // namespace

class AppRemoteBusObject::Impl {
 public:
  Impl(GDBusConnection* connection, AppRemote& remote)
      : connection_(G_DBUS_CONNECTION(g_object_ref(connection))), remote_(remote), announced_(remote.GetStatus()) {
    GError* error = nullptr;
    node_.reset(g_dbus_node_info_new_for_xml(kIntrospection, &error));
    if (!node_) {
      const std::string why = error ? error->message : "unreadable interface";
      g_clear_error(&error);
      g_object_unref(connection_);
      throw std::runtime_error("AppRemote interface: " + why);
    }
    static const GDBusInterfaceVTable vtable = {&Impl::OnCall, &Impl::OnGetProperty, nullptr, {nullptr}};
    for (int i = 0; node_->interfaces[i] != nullptr; ++i) {
      const guint id =
          g_dbus_connection_register_object(connection_, kObjectPath, node_->interfaces[i], &vtable, this, nullptr, &error);
      if (id == 0) {
        const std::string why = error ? error->message : "not registered";
        g_clear_error(&error);
        Unregister();
        g_object_unref(connection_);
        throw std::runtime_error("AppRemote object: " + why);
      }
      registrations_.push_back(id);
    }
  }

  ~Impl() {
    Unregister();
    g_object_unref(connection_);
  }

  // Clients that follow the property learn of a change at once instead of
  // asking every few seconds; a repeat of the same state says nothing.
  void StatusChanged() {
    const AppRemote::Status status = remote_.GetStatus();
    if (status == announced_) return;
    announced_ = status;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "Status", g_variant_new_uint32(status));
    GError* error = nullptr;
    if (!g_dbus_connection_emit_signal(connection_, nullptr, kObjectPath, "org.freedesktop.DBus.Properties",
                                       "PropertiesChanged",
                                       g_variant_new("(sa{sv}as)", kRemoteInterface, &changed, nullptr), &error)) {
      BLOG_WARNING(s_channel) << L"Status change not announced: "
                              << brisol::Utf8ToWide(error ? error->message : "unknown error");
      g_clear_error(&error);
    }
  }

 private:
  void Unregister() {
    for (guint id : registrations_) g_dbus_connection_unregister_object(connection_, id);
    registrations_.clear();
  }

  static void OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar* interface, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    std::wstring why;
    if (!platform::IsCallerOfThisUser(impl->connection_, sender, &why)) {
      BLOG_WARNING(s_channel) << L"Refused " << brisol::Utf8ToWide(method) << L" of "
                              << brisol::Utf8ToWide(sender ? sender : "") << L": " << why;
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                 "Only the program's own user may ask");
      return;
    }
    try {
      impl->Dispatch(interface, method, parameters, invocation);
    } catch (const std::exception& e) {
      BLOG_ERROR(s_channel) << brisol::Utf8ToWide(method) << L" failed: " << brisol::Utf8ToWide(e.what());
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", e.what());
    }
  }

  static GVariant* OnGetProperty(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                const gchar* property, GError** error, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    std::wstring why;
    if (!platform::IsCallerOfThisUser(impl->connection_, sender, &why)) {
      BLOG_WARNING(s_channel) << L"Refused the property " << brisol::Utf8ToWide(property) << L" to "
                              << brisol::Utf8ToWide(sender ? sender : "") << L": " << why;
      g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, "Only the program's own user may ask");
      return nullptr;
    }
    if (g_strcmp0(property, "Status") != 0) {
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
      return nullptr;
    }
    try {
      return g_variant_new_uint32(impl->remote_.GetStatus());
    } catch (const std::exception& e) {
      g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, e.what());
      return nullptr;
    }
  }

  void Dispatch(const gchar* interface, const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    const std::string name = method;
    if (g_strcmp0(interface, kResourcesInterface) == 0) {
      GVariantBuilder strings;
      g_variant_builder_init(&strings, G_VARIANT_TYPE("a(is)"));
      for (const auto& [id, text] : AppRemote::GetStrings()) {
        g_variant_builder_add(&strings, "(is)", id, Utf8(text).c_str());
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(is))", &strings));
    } else if (name == "GetStatus") {
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(u)", static_cast<guint32>(remote_.GetStatus())));
    } else if (name == "PlaceCall" || name == "PlaceCallUsingAnswerPlace") {
      const gchar* number = nullptr;
      const gchar* answerPlace = nullptr;
      if (name == "PlaceCall") {
        g_variant_get(parameters, "(&s)", &number);
      } else {
        g_variant_get(parameters, "(&s&s)", &number, &answerPlace);
      }
      const std::wstring wide = brisol::Utf8ToWide(number);
      const AppRemote::Placed placed = answerPlace ? remote_.PlaceCallUsingAnswerPlace(wide, brisol::Utf8ToWide(answerPlace))
                                                   : remote_.PlaceCall(wide);
      if (placed == AppRemote::Placed::invalidNumber) {
        g_dbus_method_invocation_return_dbus_error(invocation, kInvalidNumber, "The number is no address to call");
      } else {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", placed == AppRemote::Placed::yes));
      }
    } else if (name == "GetAnswerPlaces") {
      const auto places = remote_.GetAnswerPlaces();
      if (!places) {
        g_dbus_method_invocation_return_dbus_error(invocation, kNotSignedIn, "The user is not signed in");
        return;
      }
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("a(sss)"));
      for (const auto& place : *places) {
        g_variant_builder_add(&list, "(sss)", Utf8(place.type).c_str(), Utf8(place.label).c_str(),
                              Utf8(place.uri).c_str());
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(sss))", &list));
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "No method %s",
                                            method);
    }
  }

  GDBusConnection* connection_;
  AppRemote& remote_;
  std::unique_ptr<GDBusNodeInfo, NodeUnref> node_;
  std::vector<guint> registrations_;
  AppRemote::Status announced_;
};

AppRemoteBusObject::AppRemoteBusObject(GDBusConnection* connection, AppRemote& remote)
    : impl_(std::make_unique<Impl>(connection, remote)) {}

AppRemoteBusObject::~AppRemoteBusObject() = default;

void AppRemoteBusObject::StatusChanged() { impl_->StatusChanged(); }

}  // namespace mdl
