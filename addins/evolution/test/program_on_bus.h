/*
 * Runs the program's real remote-control object in the test's own process, on a private bus, over
 * an account that records calls instead of placing them. A request travels from the client's
 * connection over the bus to the object on a second connection, and from there through the
 * Services callbacks into Account. Tests change the account's fields to choose the answers and
 * read its calls afterwards.
 */
#pragma once

#include <gio/gio.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "program/remote_control/app_remote.h"
#include "program/remote_control/app_remote_bus_object.h"
#include "brisolutils/text_conversions.h"
#include "bus_connection.h"
#include "private_session_bus.h"
#include "resip/name_addr.h"

namespace mailaddintest {

typedef testsupport::BusConnection Connection;
inline Connection Connect(const std::string& address) { return testsupport::ConnectToBus(address); }

// Waits up to 5000 ms for the bus to reply and throws when the request fails, so a test's setup
// stops there with the bus's own message.
inline void OwnName(GDBusConnection* connection, const char* name) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (reply == nullptr) {
    // Copied first, because freeing the error frees its message too.
    const std::string why = error->message;
    g_error_free(error);
    throw std::runtime_error(why);
  }
  g_variant_unref(reply);
}

// The program's account behind its remote-control object: what it was asked.
struct Account {
  // The callbacks hold this pointer and read the fields when called, so later changes take effect
  // at once. The account must stay where it is for as long as the services are in use.
  mdl::AppRemote::Services Services() {
    mdl::AppRemote::Services services;
    services.signedIn = [this] { return signedIn; };
    services.domain = [] { return std::wstring(L"example.org"); };
    services.answerPlaces = [this] { return places; };
    services.callHere = [this](const resip::NameAddr& target) {
      calls.push_back("here " + Text(target));
      return true;
    };
    services.callFrom = [this](const resip::NameAddr& target, const std::wstring& type) {
      calls.push_back("from '" + brisol::WideToUtf8(type) + "' " + Text(target));
      return true;
    };
    services.bringToFront = [] {};
    return services;
  }
  static std::string Text(const resip::NameAddr& target) {
    const resip::Data aor = target.uri().getAor();
    return std::string(aor.data(), aor.size());
  }

  bool signedIn = true;
  mdl::IRemoteSettings::AnswerPlaces places;
  std::vector<std::string> calls;
};

// A session bus of the test's own, with the program's real remote-control
// object once Start is called (before: the program does not run), and the
// mail client's connection.
class ProgramOnBus {
 public:
  ProgramOnBus() : client_(Connect(bus_.Address())) {}

  void Start() {
    program_ = Connect(bus_.Address());
    remote_ = std::make_unique<mdl::AppRemote>(account.Services());
    object_ = std::make_unique<mdl::AppRemoteBusObject>(program_.get(), *remote_);
    // Comes last, so that a client never finds the name without the object behind it.
    OwnName(program_.get(), "com.brisol.VozeRudiv.Instance");
  }
  // The program ends: its connection closes and the name goes.
  void Stop() {
    // The object refers to both the remote and the connection, so it goes before them.
    object_.reset();
    remote_.reset();
    // The check lets Stop be called on a program that was never started.
    if (program_) g_dbus_connection_close_sync(program_.get(), nullptr, nullptr);
    program_.reset();
  }

  GDBusConnection* Client() const { return client_.get(); }
  const std::string& Address() const { return bus_.Address(); }

  Account account;

 private:
  // The order of the members matters: the bus must exist before the client connects to it, and on
  // destruction the object goes first, then the remote, the connections and the bus, with the
  // account last.
  testsupport::PrivateSessionBus bus_;
  Connection client_;
  Connection program_;
  std::unique_ptr<mdl::AppRemote> remote_;
  std::unique_ptr<mdl::AppRemoteBusObject> object_;
};

}  // namespace mailaddintest
