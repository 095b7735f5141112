/*
 * Checks from the seat of another program on the bus how an engine instance is announced: which id
 * it takes, which signals go out and what is logged. A test starts a private bus, connects a
 * Client that collects signals from others, then starts discovery managers and compares the
 * collected list with the expected one. Signals reach a Client while the GLib loop runs, so tests
 * wait for a count before they read the list. A Client must be connected before an instance
 * starts, or it misses the startup signal. An id is backed by a bus name, so tests occupy or look
 * up ids by name.
 */
#include "platform/service_discovery_manager.h"

#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../brisolutils/test/log_capture.h"
#include "platform/discovery_bus.h"
#include "private_session_bus.h"
#include "support/scoped_env.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// What listening programs rely on, spelled out so that a change to it shows here.
constexpr char kInterface[] = "com.brisol.Varko.ServiceDiscovery";
constexpr char kPath[] = "/com/brisol/Varko/ServiceDiscovery";
constexpr char kStartup[] = "VARKO_VOZERUDIV_STARTUP";
constexpr char kShutdown[] = "VARKO_VOZERUDIV_SHUTDOWN";
constexpr char kHello[] = "VARKO_VOZERUDIV_HELLO";
constexpr char kClientStartup[] = "VARKO_CLIENT_STARTUP";

// The bus name that stands for an id: 2 gives the interface name followed by ".Id2". Whoever owns
// that name on the bus holds the id.
std::string IdName(int id) { return "com.brisol.Varko.ServiceDiscovery.Id" + std::to_string(id); }

// One received signal. Port and id are -1 when the signal did not carry the (qi) pair, so such a
// signal can't equal an expected announcement.
struct Heard {
  std::string signal;
  int port = 0;
  int id = 0;
  std::string sender = {};

  // The sender is a connection's unique name, which the bus makes up.
  bool operator==(const Heard& other) const {
    return signal == other.signal && port == other.port && id == other.id;
  }
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages. It shows
// the sender too, although equality ignores it.
void PrintTo(const Heard& heard, std::ostream* out) {
  *out << heard.signal << "(" << heard.port << ", " << heard.id << ") from " << heard.sender;
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using UniqueVariant = std::unique_ptr<GVariant, VariantUnref>;

// A program of the desktop session that looks for engine instances: hears every signal on the
// discovery interface but its own.
class Client {
 public:
  // Opens a connection of its own instead of GLib's shared one, so several Clients in one process
  // are separate peers with separate names. Throws with GLib's message when the bus can't be
  // reached.
  explicit Client(const std::string& address) {
    GError* error = nullptr;
    connection_.reset(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    if (!connection_) {
      const std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error(message);
    }
    // The nulls leave sender, member, path and first argument unfiltered, so just the interface
    // narrows what arrives. The raw this pointer goes along as user data, which ties the
    // subscription to this object's address.
    subscription_ =
        g_dbus_connection_signal_subscribe(connection_.get(), nullptr, kInterface, nullptr, nullptr, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, &OnSignal, this, nullptr);
    // The bus handles a connection's messages in order: once this returns, it has the match rule.
    CallBus("GetId", nullptr, G_VARIANT_TYPE("(s)"));
  }

  ~Client() {
    // The subscription goes first because its callback writes through the raw pointer to this
    // object. Closing the connection then makes the bus free the names taken with Own.
    g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
    g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  }

  // A copy would not be the object the subscription points to. Deleting the copy operations also
  // keeps the compiler from generating moves.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Gives the live list, in order of arrival. It grows whenever the loop runs, so iterators into
  // it don't survive another wait that brings signals.
  const std::vector<Heard>& Announcements() const { return heard_; }

  // Counts from construction, not from the last wait: after three signals, WaitFor(5) waits for
  // two more. More than the asked number also satisfies it.
  bool WaitFor(std::size_t count) {
    return testsupport::RunLoopUntil([&] { return heard_.size() >= count; });
  }

  // Broadcasts, since the destination is null. A floating arguments value is consumed by the call,
  // so callers pass a fresh one each time. ASSERT_TRUE needs a void function and on failure leaves
  // this function, not the calling test.
  void Emit(const char* path, const char* interface, const char* member, GVariant* arguments) {
    ASSERT_TRUE(g_dbus_connection_emit_signal(connection_.get(), nullptr, path, interface, member, arguments,
                                              nullptr));
  }

  void Ping() { Emit(kPath, kInterface, kClientStartup, nullptr); }

  // Takes the name for this connection and reports whether the bus answered 1; other answers count
  // as not owning it. There is no release here, so a name is held until the Client is destroyed.
  bool Own(const std::string& name) {
    const UniqueVariant reply =
        CallBus("RequestName", g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"));
    guint32 answer = 0;
    g_variant_get(reply.get(), "(u)", &answer);
    return answer == 1;
  }

  bool HasOwner(const std::string& name) {
    const UniqueVariant reply =
        CallBus("NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"));
    // GVariant writes a boolean as a gboolean, which is an int. A C++ bool here would be overrun.
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned;
  }

 private:
  // Calls the bus itself and blocks for at most 5000 ms. An error, a timeout or a reply of another
  // type than replyType all give null and end in the exception, so callers can unpack the reply
  // without a check.
  UniqueVariant CallBus(const char* method, GVariant* arguments, const GVariantType* replyType) {
    UniqueVariant reply(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        arguments, replyType, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
    if (!reply) throw std::runtime_error(std::string("the bus did not answer ") + method);
    return reply;
  }

  static void OnSignal(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                       const gchar* member, GVariant* arguments, gpointer self) {
    // The bus also delivers a broadcast back to its sender when the sender's own rule matches.
    // Without this line a Ping would count as a heard signal and shift the expected positions.
    if (g_strcmp0(sender, g_dbus_connection_get_unique_name(connection)) == 0) return;
    Heard heard{member, -1, -1, sender ? sender : ""};
    // g_variant_get needs a format that fits the value, so the type is tested first. A signal with
    // other arguments is still recorded, with -1 for both numbers.
    if (g_variant_is_of_type(arguments, G_VARIANT_TYPE("(qi)"))) {
      // The format writes exactly 16 and 32 bits through these pointers, so the values go through
      // locals of those widths before the int fields.
      guint16 port = 0;
      gint32 id = 0;
      g_variant_get(arguments, "(qi)", &port, &id);
      heard.port = port;
      heard.id = id;
    }
    static_cast<Client*>(self)->heard_.push_back(heard);
  }

  std::unique_ptr<GDBusConnection, ObjectUnref> connection_;
  guint subscription_ = 0;
  std::vector<Heard> heard_;
};

// The caller owns the running instance. Destroying the returned pointer is what ends its
// announcement and frees its id.
std::unique_ptr<mdl::IServiceDiscovery> StartOn(const testsupport::PrivateSessionBus& bus,
                                                std::uint16_t port) {
  std::unique_ptr<mdl::IServiceDiscovery> discovery = mdl::ServiceDiscoveryManager::Create(bus.Address());
  discovery->Start(port);
  return discovery;
}

// The message fields of the engine's log lines.
std::vector<std::string> EngineLines(const testsupport::LogCapture& capture) {
  std::vector<std::string> lines;
  for (const std::string& line : capture.Lines()) {
    // Whole lines are kept, prefix included, which is why the tests match them with HasSubstr and
    // not by equality.
    if (line.find("|engine|") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

class ServiceDiscoveryTest : public testing::Test {
 protected:
  std::unique_ptr<mdl::IServiceDiscovery> Start(std::uint16_t port) { return StartOn(bus_, port); }

  // The bus is declared before the client because the client's initializer reads its address.
  // Destruction runs the other way, so the client disconnects while the bus still exists.
  testsupport::PrivateSessionBus bus_;
  Client client_{bus_.Address()};
};

TEST_F(ServiceDiscoveryTest, InstancesTakeTheSmallestFreeIdAndGiveItBackOnDestruction) {
  std::unique_ptr<mdl::IServiceDiscovery> neverStarted = mdl::ServiceDiscoveryManager::Create(bus_.Address());
  // A manager that was created but not started must leave no trace: the first instance below still
  // gets id 1, and its startup is the first signal heard.
  neverStarted.reset();

  auto first = Start(8001);
  auto second = Start(8002);
  auto third = Start(8003);
  ASSERT_TRUE(client_.WaitFor(3));
  EXPECT_THAT(client_.Announcements(),
              ElementsAre(Heard{kStartup, 8001, 1}, Heard{kStartup, 8002, 2}, Heard{kStartup, 8003, 3}));
  for (int id : {1, 2, 3}) EXPECT_TRUE(client_.HasOwner(IdName(id))) << id;

  first.reset();
  // No loop runs in between, so the name must already be free when the destructor returns.
  EXPECT_FALSE(client_.HasOwner(IdName(1)));
  auto fourth = Start(8004);
  // Three startups, the shutdown of 8001 and the startup of 8004 make five. The freed id 1 is used
  // again instead of 4.
  ASSERT_TRUE(client_.WaitFor(5));
  EXPECT_EQ(client_.Announcements()[3], (Heard{kShutdown, 8001, 1}));
  EXPECT_EQ(client_.Announcements()[4], (Heard{kStartup, 8004, 1}));
}

TEST_F(ServiceDiscoveryTest, EveryRunningInstanceAnswersAClientStartupWithAHello) {
  auto first = Start(8001);
  auto second = Start(8002);
  ASSERT_TRUE(client_.WaitFor(2));

  // Made after both startups, so it holds just the lines caused by the ping: one per instance.
  testsupport::LogCapture capture;
  client_.Ping();
  ASSERT_TRUE(client_.WaitFor(4));
  const std::vector<Heard>& heard = client_.Announcements();
  // The two hellos come from different connections, whose order is not fixed, so they are compared
  // as a set. The first two entries are the startups.
  EXPECT_THAT(std::vector<Heard>(heard.begin() + 2, heard.end()),
              UnorderedElementsAre(Heard{kHello, 8001, 1}, Heard{kHello, 8002, 2}));
  // Each hello comes from the connection that announced the instance.
  std::map<int, std::string> announcedBy;
  for (std::size_t i = 0; i < 2; ++i) announcedBy[heard[i].id] = heard[i].sender;
  for (std::size_t i = 2; i < 4; ++i) EXPECT_EQ(heard[i].sender, announcedBy[heard[i].id]) << i;
  EXPECT_THAT(EngineLines(capture),
              ElementsAre(HasSubstr("|A proxy has started|"), HasSubstr("|A proxy has started|")));
}

TEST_F(ServiceDiscoveryTest, StopEndsNothingAndDestructionAnnouncesTheShutdown) {
  auto discovery = Start(8080);
  // After Stop the instance still answers the ping, so the second signal is a hello. The shutdown
  // comes third, when the pointer is reset.
  discovery->Stop();
  client_.Ping();
  ASSERT_TRUE(client_.WaitFor(2));
  discovery.reset();
  ASSERT_TRUE(client_.WaitFor(3));
  EXPECT_THAT(client_.Announcements(),
              ElementsAre(Heard{kStartup, 8080, 1}, Heard{kHello, 8080, 1}, Heard{kShutdown, 8080, 1}));
  EXPECT_FALSE(client_.HasOwner(IdName(1)));
}

// The web server makes a new announcer on each start; starting one announcer twice must not leave
// the first announcement behind either.
TEST(ServiceDiscoveryRestartTest, AnnouncesTheOldPortsShutdownBeforeTheNewPortsStartupUnderTheSameId) {
  struct Case {
    const char* what;
    bool newManager;
  };
  for (const Case& c :
       {Case{"a new manager replaces the old one", true}, Case{"the manager starts again", false}}) {
    testsupport::PrivateSessionBus bus;
    Client client(bus.Address());
    std::unique_ptr<mdl::IServiceDiscovery> current = StartOn(bus, 8001);
    if (c.newManager) {
      std::unique_ptr<mdl::IServiceDiscovery> next = mdl::ServiceDiscoveryManager::Create(bus.Address());
      // The assignment destroys the old manager before the Start below, which sends its shutdown
      // and frees id 1. Starting the new one first would find id 1 taken and give it id 2.
      current = std::move(next);
    }
    current->Start(8002);
    ASSERT_TRUE(client.WaitFor(3)) << c.what;
    EXPECT_THAT(client.Announcements(),
                ElementsAre(Heard{kStartup, 8001, 1}, Heard{kShutdown, 8001, 1}, Heard{kStartup, 8002, 1}))
        << c.what;
  }
}

TEST(ServiceDiscoveryIdTest, TakesTheSmallestIdThatNoOtherProgramOwns) {
  struct Case {
    std::vector<int> ownedElsewhere;
    int expected;
  };
  // With 1 and 3 owned elsewhere the search fails on 1 and stops at 2; 3 is not tried. With just 2
  // owned, 1 is taken at once.
  const std::vector<Case> cases = {{{}, 1}, {{1}, 2}, {{1, 2}, 3}, {{2}, 1}, {{1, 3}, 2}};
  for (const Case& c : cases) {
    const std::string row = "ids owned elsewhere: " + testing::PrintToString(c.ownedElsewhere);
    testsupport::PrivateSessionBus bus;
    Client other(bus.Address());
    for (int id : c.ownedElsewhere) ASSERT_TRUE(other.Own(IdName(id))) << row;

    testsupport::LogCapture capture;
    auto discovery = StartOn(bus, 8080);
    ASSERT_TRUE(other.WaitFor(1)) << row;
    EXPECT_EQ(other.Announcements()[0], (Heard{kStartup, 8080, c.expected})) << row;

    // One refusal line is expected for each id below the result, then the chosen name and the
    // broadcast. For an expected id of 3 that makes four lines, the first two naming ids 1 and 2.
    std::vector<testing::Matcher<std::string>> logged;
    for (int id = 1; id < c.expected; ++id) {
      logged.push_back(
          HasSubstr("|Could not use ID: " + std::to_string(id) + ", already taken. Try next one...|"));
    }
    logged.push_back(HasSubstr("|ServiceDiscoveryBroadcastMonitor unique id: " + IdName(c.expected) + "|"));
    logged.push_back(HasSubstr("|Broadcasting that we have started|"));
    EXPECT_THAT(EngineLines(capture), testing::ElementsAreArray(logged)) << row;
  }
}

// Waiting in the bus's queue for a taken id would hand this instance a second id once the owner
// goes, and leave that id blocked for every later instance.
TEST(ServiceDiscoveryIdTest, AnIdFreedByAnotherProgramGoesToTheNextInstance) {
  testsupport::PrivateSessionBus bus;
  Client watcher(bus.Address());
  auto other = std::make_unique<Client>(bus.Address());
  ASSERT_TRUE(other->Own(IdName(1)));
  auto running = StartOn(bus, 8001);
  ASSERT_TRUE(watcher.WaitFor(1));
  EXPECT_EQ(watcher.Announcements()[0], (Heard{kStartup, 8001, 2}));

  other.reset();
  // The bus notices the closed connection in its own time, apart from the watcher's requests, so
  // the name is polled until it is free. Starting the next instance earlier could still find id 1
  // taken.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !watcher.HasOwner(IdName(1)); }));
  auto next = StartOn(bus, 8002);
  ASSERT_TRUE(watcher.WaitFor(2));
  EXPECT_EQ(watcher.Announcements()[1], (Heard{kStartup, 8002, 1}));
}

// Looking further would ask the bus two billion times while the GUI waits.
TEST(ServiceDiscoveryIdTest, ABusThatRefusesTheNamesLeavesEveryInstanceWithIdOne) {
  // The prefix rule denies owning the names of all ids but leaves signals alone, so both instances
  // can still announce themselves, with the same id.
  testsupport::PrivateSessionBus bus(
      "<policy context=\"mandatory\"><deny own_prefix=\"com.brisol.Varko.ServiceDiscovery\"/></policy>");
  Client client(bus.Address());
  testsupport::LogCapture capture;
  auto first = StartOn(bus, 8001);
  auto second = StartOn(bus, 8002);
  ASSERT_TRUE(client.WaitFor(2));
  EXPECT_THAT(client.Announcements(), ElementsAre(Heard{kStartup, 8001, 1}, Heard{kStartup, 8002, 1}));
  EXPECT_THAT(EngineLines(capture).front(), HasSubstr("|Could not ask for the bus name " + IdName(1) + ": "));
}

TEST(ServiceDiscoveryBusTest, ClientStartupIsHeardOnAnyPathWithAnyArgumentsOnlyOnTheDiscoveryInterface) {
  struct Case {
    const char* path;
    const char* interface;
    const char* member;
    GVariant* (*arguments)();
    int heard;
  };
  // The arguments are functions because an emitted value is consumed; each row builds its own when
  // it is sent. The casts give the lambdas the pointer type that the function pointer field needs.
  const std::vector<Case> cases = {
      {kPath, kInterface, kClientStartup, [] { return static_cast<GVariant*>(nullptr); }, 1},
      {"/", kInterface, kClientStartup, [] { return g_variant_new("(uu)", 0u, 0u); }, 1},
      {"/org/example/Proxy", kInterface, kClientStartup, [] { return g_variant_new("(s)", "hi"); }, 1},
      {kPath, "org.example.Other", kClientStartup, [] { return static_cast<GVariant*>(nullptr); }, 0},
      {kPath, kInterface, kHello, [] { return g_variant_new("(qi)", 8080, 1); }, 0},
  };
  testsupport::PrivateSessionBus bus;
  Client client(bus.Address());
  const std::unique_ptr<platform::DiscoveryBus> discovery = platform::DiscoveryBus::Open(bus.Address());
  ASSERT_TRUE(discovery);
  int heard = 0;
  bool onOtherThread = false;
  bool markerSeen = false;
  const std::thread::id main = std::this_thread::get_id();
  discovery->Listen(kClientStartup, [&] {
    ++heard;
    // Callbacks have to run on the thread that runs the loop. The |= keeps one wrong call visible
    // until the check after the last case.
    onOtherThread |= std::this_thread::get_id() != main;
  });
  discovery->Listen("TEST_MARKER", [&] { markerSeen = true; });

  for (const Case& c : cases) {
    heard = 0;
    markerSeen = false;
    client.Emit(c.path, c.interface, c.member, c.arguments());
    // Signals of one sender arrive in order, so everything the case caused has come with the marker.
    client.Emit(kPath, kInterface, "TEST_MARKER", nullptr);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return markerSeen; })) << c.path << " " << c.interface;
    // The marker proves that the case's signal has been dealt with, so a count of 0 means it was
    // ignored and not merely late.
    EXPECT_EQ(heard, c.heard) << c.path << " " << c.interface << " " << c.member;
  }
  EXPECT_FALSE(onOtherThread);
}

// The program uses the session bus unless told otherwise.
TEST(ServiceDiscoveryBusTest, DefaultManagerAnnouncesOnTheSessionBus) {
  testsupport::PrivateSessionBus bus;
  Client client(bus.Address());
  std::unique_ptr<mdl::IServiceDiscovery> discovery;
  {
    // Covers creation and start, the steps that need the address. The announcement is awaited
    // after the block, so it must not depend on the variable any more.
    const testsupport::ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    discovery = mdl::ServiceDiscoveryManager::Create();
    discovery->Start(8080);
  }
  ASSERT_TRUE(client.WaitFor(1));
  EXPECT_EQ(client.Announcements()[0], (Heard{kStartup, 8080, 1}));
}

TEST(ServiceDiscoveryBusTest, WithoutABusNothingIsAnnouncedAndTheReasonIsLoggedOnce) {
  testsupport::TempDir dir;
  // The first address is well formed but has no socket behind it; the second names a transport
  // that doesn't exist. Both must fail with a logged reason.
  const std::vector<std::string> addresses = {"unix:path=" + (dir.Path() / "no-bus").string(),
                                              "no-such-transport:" + dir.Path().string()};
  for (const std::string& address : addresses) {
    testsupport::LogCapture capture;
    for (int restart = 0; restart < 2; ++restart) {
      std::unique_ptr<mdl::IServiceDiscovery> discovery = mdl::ServiceDiscoveryManager::Create(address);
      discovery->Start(8080);
      discovery->Stop();
    }
    const std::vector<std::string> lines = EngineLines(capture);
    // Two managers failed on this address, yet one line is expected, so the memory of having
    // logged outlasts a manager. The second address still gets a line of its own.
    ASSERT_EQ(lines.size(), 1u) << address;
    EXPECT_THAT(lines[0], HasSubstr(" [1] |engine|"));
    EXPECT_THAT(lines[0], HasSubstr("No D-Bus session bus at " + address + ", service discovery is off: "));
  }
}

TEST(ServiceDiscoveryBusTest, LosingTheBusIsLoggedAndEndingTheAnnouncementThenIsHarmless) {
  testsupport::PrivateSessionBus bus;
  // Copied while the bus lives, because the address is needed again after the kill.
  const std::string address = bus.Address();
  testsupport::LogCapture capture;
  {
    Client client(address);
    auto discovery = StartOn(bus, 8080);
    ASSERT_TRUE(client.WaitFor(1));
    // The client and the instance outlive the bus here. Both are destroyed at the end of this
    // block, over a dead connection.
    bus.Kill();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      for (const std::string& line : EngineLines(capture)) {
        if (line.find("|Service discovery lost its D-Bus connection: ") != std::string::npos) return true;
      }
      return false;
    }));
  }
  // A new manager on the address that worked before must find out that the bus is gone and log it
  // as the last line.
  auto later = mdl::ServiceDiscoveryManager::Create(address);
  later->Start(8081);
  EXPECT_THAT(EngineLines(capture).back(), HasSubstr("No D-Bus session bus at " + address));
}

}  // namespace
