#include "program/remote_control/app_remote.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "brisolutils/text_conversions.h"
#include "bus_connection.h"
#include "private_session_bus.h"
#include "program/remote_control/app_remote_bus_object.h"
#include "resip/name_addr.h"
#include "support/glib_loop.h"

namespace {

using mdl::AppRemote;

constexpr char kRemote[] = "com.brisol.VozeRudiv.AppRemote1";

typedef testsupport::BusConnection Connection;
using testsupport::ConnectToBus;

// The account behind the object: what it was asked to do.
struct Account {
  AppRemote::Services Services() {
    AppRemote::Services services;
    services.signedIn = [this] { return signedIn; };
    services.domain = [] { return std::wstring(L"example.org"); };
    services.answerPlaces = [this] { return places; };
    services.callHere = [this](const resip::NameAddr& target) {
      calls.push_back("here " + Text(target));
      return canPlace;
    };
    services.callFrom = [this](const resip::NameAddr& target, const std::wstring& type) {
      calls.push_back("from '" + brisol::WideToUtf8(type) + "' " + Text(target));
      return canPlace;
    };
    services.bringToFront = [this] { calls.push_back("front"); };
    return services;
  }
  static std::string Text(const resip::NameAddr& target) {
    const resip::Data aor = target.uri().getAor();
    return std::string(target.uri().scheme().data(), target.uri().scheme().size()) + ":" +
           std::string(aor.data(), aor.size());
  }

  bool signedIn = true;
  // Whether the program can place the calls it is asked for now.
  bool canPlace = true;
  mdl::IRemoteSettings::AnswerPlaces places;
  std::vector<std::string> calls;
};

// A reply or the D-Bus error name.
struct Reply {
  std::string error;
  GVariant* value = nullptr;
  ~Reply() {
    if (value) g_variant_unref(value);
  }
};

// The program's side on the bus, and a client of the same user. The client
// calls asynchronously: the object answers on this thread's loop.
class AppRemoteOnBus : public ::testing::Test {
 protected:
  AppRemoteOnBus()
      : bus(R"(<policy context="default"><allow user="*"/></policy>)"),
        program(ConnectToBus(bus.Address())),
        client(ConnectToBus(bus.Address())),
        remote(account.Services()),
        object(program.get(), remote) {}

  std::unique_ptr<Reply> Call(const char* interface, const char* method, GVariant* parameters) {
    auto reply = std::make_unique<Reply>();
    bool done = false;
    struct Pending {
      Reply* reply;
      bool* done;
    };
    auto* pending = new Pending{reply.get(), &done};
    g_dbus_connection_call(
        client.get(), g_dbus_connection_get_unique_name(program.get()), mdl::AppRemoteBusObject::kObjectPath,
        interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          pending->reply->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          if (error) {
            gchar* name = g_dbus_error_get_remote_error(error);
            pending->reply->error = name ? name : error->message;
            g_free(name);
            g_error_free(error);
          }
          *pending->done = true;
        },
        pending);
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return done; }));
    return reply;
  }
  std::unique_ptr<Reply> Remote(const char* method, GVariant* parameters = nullptr) {
    return Call(kRemote, method, parameters);
  }

  testsupport::PrivateSessionBus bus;
  Connection program;
  Connection client;
  Account account;
  AppRemote remote;
  mdl::AppRemoteBusObject object;
};

TEST_F(AppRemoteOnBus, StatusFollowsTheSignInOnEveryCall) {
  for (bool signedIn : {true, false, true}) {
    account.signedIn = signedIn;
    const auto reply = Remote("GetStatus");
    ASSERT_EQ(reply->error, "");
    guint32 status = 9;
    g_variant_get(reply->value, "(u)", &status);
    EXPECT_EQ(status, signedIn ? 0u : 1u);
  }
}

// A client that follows the property hears each change of the sign-in
// once, and reads the same value as GetStatus.
TEST_F(AppRemoteOnBus, TheStatusPropertyAnnouncesEachChangeOnce) {
  std::vector<guint32> heard;
  const guint subscription = g_dbus_connection_signal_subscribe(
      client.get(), g_dbus_connection_get_unique_name(program.get()), "org.freedesktop.DBus.Properties",
      "PropertiesChanged", mdl::AppRemoteBusObject::kObjectPath, kRemote, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        GVariant* changed = g_variant_get_child_value(parameters, 1);
        guint32 status = 9;
        if (g_variant_lookup(changed, "Status", "u", &status)) static_cast<std::vector<guint32>*>(data)->push_back(status);
        g_variant_unref(changed);
      },
      &heard, nullptr);
  const auto property = [&] {
    const auto reply = Call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kRemote, "Status"));
    EXPECT_EQ(reply->error, "");
    GVariant* value = nullptr;
    guint32 status = 9;
    if (reply->value) {
      g_variant_get(reply->value, "(v)", &value);
      status = g_variant_get_uint32(value);
      g_variant_unref(value);
    }
    return status;
  };
  EXPECT_EQ(property(), 0u);
  account.signedIn = false;
  EXPECT_EQ(property(), 1u);
  object.StatusChanged();
  object.StatusChanged();  // the same state again: nothing to announce
  account.signedIn = true;
  object.StatusChanged();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return heard.size() >= 2; }));
  // A round trip after the last change: a third signal would have come first.
  EXPECT_EQ(property(), 0u);
  EXPECT_EQ(heard, (std::vector<guint32>{1u, 0u}));
  EXPECT_EQ(Call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kRemote, "Volume"))->error,
            "org.freedesktop.DBus.Error.InvalidArgs");
  g_dbus_connection_signal_unsubscribe(client.get(), subscription);
}

TEST_F(AppRemoteOnBus, CallsArePlacedToTheAddressTheRequestNames) {
  struct Case {
    const char* number;
    const char* answerPlace;  // null: PlaceCall
    std::string error;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"1234", nullptr, "", {"here sip:1234@example.org"}},
      {"tel:+46 8-123 45", nullptr, "", {"here sip:+46812345@example.org"}},
      {"callto://5678", nullptr, "", {"here sip:5678@example.org"}},
      // Numbers as mails write them (a mail client's recogniser passes them
      // on as found).
      {"+46 (8) 123 4567", nullptr, "", {"here sip:+4681234567@example.org"}},
      {"08-123456", nullptr, "", {"here sip:08123456@example.org"}},
      {"0123\u00a0456789", nullptr, "", {"here sip:0123456789@example.org"}},
      {"alice.smith", nullptr, "", {"here sip:alice.smith@example.org"}},
      {"bob@pbx.example.org", nullptr, "", {"here sip:bob@pbx.example.org"}},
      {"sip:carol@example.net", nullptr, "", {"here sip:carol@example.net"}},
      {"", nullptr, "com.brisol.VozeRudiv.AppRemote1.Error.InvalidNumber", {}},
      {"sip:", nullptr, "com.brisol.VozeRudiv.AppRemote1.Error.InvalidNumber", {}},
      {"1234", "mobile", "", {"front", "from 'mobile' sip:1234@example.org"}},
      {"1234", "", "", {"front", "from '' sip:1234@example.org"}},
      // The window comes forward before the number is read.
      {"sip:", "soft", "com.brisol.VozeRudiv.AppRemote1.Error.InvalidNumber", {"front"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number) + " / " + (c.answerPlace ? c.answerPlace : "none"));
    account.calls.clear();
    const auto reply = c.answerPlace ? Remote("PlaceCallUsingAnswerPlace", g_variant_new("(ss)", c.number, c.answerPlace))
                                     : Remote("PlaceCall", g_variant_new("(s)", c.number));
    EXPECT_EQ(reply->error, c.error);
    EXPECT_EQ(account.calls, c.calls);
    if (!c.error.empty()) continue;
    gboolean placed = FALSE;
    g_variant_get(reply->value, "(b)", &placed);
    EXPECT_TRUE(placed);
  }
}

// The program could not place the call (another is being set up): the
// client hears "not placed", not "placed".
TEST_F(AppRemoteOnBus, ACallTheProgramCannotPlaceNowAnswersFalse) {
  account.canPlace = false;
  for (const auto& [method, parameters] :
       std::vector<std::pair<const char*, GVariant*>>{{"PlaceCall", g_variant_new("(s)", "1234")},
                                                      {"PlaceCallUsingAnswerPlace", g_variant_new("(ss)", "1234", "soft")}}) {
    SCOPED_TRACE(method);
    account.calls.clear();
    const auto reply = Remote(method, parameters);
    ASSERT_EQ(reply->error, "");
    gboolean placed = TRUE;
    g_variant_get(reply->value, "(b)", &placed);
    EXPECT_FALSE(placed);
    EXPECT_FALSE(account.calls.empty()) << "it was asked";
  }
}

TEST_F(AppRemoteOnBus, SignedOutNothingIsPlacedAndNoWindowRaised) {
  account.signedIn = false;
  for (const auto& [method, parameters] :
       std::vector<std::pair<const char*, GVariant*>>{{"PlaceCall", g_variant_new("(s)", "1234")},
                                                      {"PlaceCallUsingAnswerPlace", g_variant_new("(ss)", "1234", "soft")}}) {
    SCOPED_TRACE(method);
    const auto reply = Remote(method, parameters);
    ASSERT_EQ(reply->error, "");
    gboolean placed = TRUE;
    g_variant_get(reply->value, "(b)", &placed);
    EXPECT_FALSE(placed);
  }
  EXPECT_TRUE(account.calls.empty());
  EXPECT_EQ(Remote("GetAnswerPlaces")->error, "com.brisol.VozeRudiv.AppRemote1.Error.NotSignedIn");
}

TEST_F(AppRemoteOnBus, AnswerPlacesComeInDocumentOrder) {
  const auto places = [&] {
    const auto reply = Remote("GetAnswerPlaces");
    EXPECT_EQ(reply->error, "");
    std::vector<std::string> read;
    GVariantIter* iter = nullptr;
    g_variant_get(reply->value, "(a(sss))", &iter);
    const gchar *type, *label, *uri;
    while (g_variant_iter_next(iter, "(&s&s&s)", &type, &label, &uri)) {
      read.push_back(std::string(type) + "|" + label + "|" + uri);
    }
    g_variant_iter_free(iter);
    return read;
  };
  EXPECT_TRUE(places().empty());
  account.places = {{L"soft", L"Softphone", L"sip:alice@example.org"},
                    {L"mobile", L"Mobil \u00e4", L"tel:+4670123"},
                    {L"desk", L"Desk", L""}};
  EXPECT_EQ(places(), (std::vector<std::string>{"soft|Softphone|sip:alice@example.org",
                                                "mobile|Mobil \xc3\xa4|tel:+4670123", "desk|Desk|"}));
}

TEST_F(AppRemoteOnBus, TheCallBarTextsComeWhateverTheSignIn) {
  account.signedIn = false;
  const auto reply = Call("com.brisol.VozeRudiv.Resources1", "GetStrings", nullptr);
  ASSERT_EQ(reply->error, "");
  std::vector<std::pair<int, std::string>> strings;
  GVariantIter* iter = nullptr;
  g_variant_get(reply->value, "(a(is))", &iter);
  gint32 id = 0;
  const gchar* text = nullptr;
  while (g_variant_iter_next(iter, "(i&s)", &id, &text)) strings.emplace_back(id, text);
  g_variant_iter_free(iter);
  ASSERT_EQ(strings.size(), 10u);
  for (std::size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(strings[i].first, 100 + static_cast<int>(i));
  EXPECT_EQ(strings[1].second, "Call: \"%1%\"");
  EXPECT_EQ(strings[6].second, "%1% is not running. Please start %1% and try again");
  EXPECT_EQ(strings[8].second, "    using ");
}

TEST_F(AppRemoteOnBus, AnUnknownMethodIsAnErrorNotACrash) {
  EXPECT_EQ(Remote("Hangup")->error, "org.freedesktop.DBus.Error.UnknownMethod");
  EXPECT_EQ(Remote("PlaceCall", g_variant_new("(i)", 5))->error, "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_TRUE(account.calls.empty());
}

// A bus that lets other users in (this one's policy does) must not let
// them place calls: gdbus run as "nobody" is refused, and nothing happens.
TEST_F(AppRemoteOnBus, AnotherUsersCallIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "running a client as another user takes root";
  std::atomic<bool> ended{false};
  std::string output;
  int status = -1;
  std::thread caller([&] {
    const std::string command = "runuser -u nobody -- gdbus call --address '" + bus.Address() + "' --dest " +
                                g_dbus_connection_get_unique_name(program.get()) + " --object-path " +
                                mdl::AppRemoteBusObject::kObjectPath + " --method " + kRemote +
                                ".PlaceCall 1234 2>&1; runuser -u nobody -- gdbus call --address '" + bus.Address() +
                                "' --dest " + g_dbus_connection_get_unique_name(program.get()) + " --object-path " +
                                mdl::AppRemoteBusObject::kObjectPath +
                                " --method org.freedesktop.DBus.Properties.Get " + kRemote + " Status 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    status = pipe ? pclose(pipe) : -1;
    ended = true;
  });
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return ended.load(); }, std::chrono::seconds(20)));
  caller.join();
  EXPECT_NE(status, 0) << output;
  // The call and the Status property alike.
  const std::size_t first = output.find("AccessDenied");
  ASSERT_NE(first, std::string::npos) << output;
  EXPECT_NE(output.find("AccessDenied", first + 1), std::string::npos) << output;
  EXPECT_TRUE(account.calls.empty());
}

TEST(AppRemoteObject, OneObjectAPathAndGoneWhenDestroyed) {
  testsupport::PrivateSessionBus bus;
  Connection program = ConnectToBus(bus.Address());
  Account account;
  AppRemote remote(account.Services());
  {
    mdl::AppRemoteBusObject first(program.get(), remote);
    EXPECT_THROW(mdl::AppRemoteBusObject second(program.get(), remote), std::runtime_error);
  }
  mdl::AppRemoteBusObject again(program.get(), remote);
}

}  // namespace
