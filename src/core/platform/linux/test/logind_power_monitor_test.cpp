// The power monitor against a real dbus-daemon of the test's own, with the
// test playing systemd-logind on it.
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "brisolutils/test/log_capture.h"
#include "platform/linux/power_monitor.h"
#include "support/scoped_env.h"
#include "support/spawned_process.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using std::chrono::milliseconds;
using testing::HasSubstr;

const char kLogindName[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kManager[] = "org.freedesktop.login1.Manager";

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, GObjectUnref>;

// A bus of the test's own, on a socket in the test's folder.
class BusDaemon {
 public:
  explicit BusDaemon(const boost::filesystem::path& folder) {
    const std::string config = (folder / "bus.conf").string();
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path="
        << (folder / "bus").string()
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    process_ = std::make_unique<testsupport::SpawnedProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                                 "--print-address=" + std::to_string(testsupport::SpawnedProcess::kNotifyFd)},
        (folder / "dbus-daemon.log").string());
    const std::optional<std::string> address = process_->ReadLine(milliseconds(10000));
    if (!address)
      throw std::runtime_error("dbus-daemon did not start, see " + (folder / "dbus-daemon.log").string());
    address_ = *address;
  }

  const std::string& Address() const { return address_; }
  void Stop() { process_->Stop(); }

 private:
  std::unique_ptr<testsupport::SpawnedProcess> process_;
  std::string address_;
};

ConnectionPtr Connect(const std::string& address) {
  GError* error = nullptr;
  ConnectionPtr connection(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error));
  if (!connection) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot connect to " + address + ": " + message);
  }
  return connection;
}

void EmitManagerSignal(GDBusConnection* connection, const char* member, GVariant* parameters) {
  GError* error = nullptr;
  ASSERT_TRUE(g_dbus_connection_emit_signal(connection, nullptr, kLogindPath, kManager, member, parameters, &error))
      << error->message;
  ASSERT_TRUE(g_dbus_connection_flush_sync(connection, nullptr, nullptr));
}

void Emit(GDBusConnection* connection, const char* member, bool starting) {
  EmitManagerSignal(connection, member, g_variant_new("(b)", starting));
}

void EmitSessionRemoved(GDBusConnection* connection, const char* id, const char* path) {
  EmitManagerSignal(connection, "SessionRemoved", g_variant_new("(so)", id, path));
}

// Returns once the bus has handled everything this connection sent before.
void RoundTrip(GDBusConnection* connection) {
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
}

// The login session the fake logind places the monitor in, as "auto".
const char kOwnSessionId[] = "4";
const char kOwnSessionPath[] = "/org/freedesktop/login1/session/_34";

// Plays systemd-logind: owns its name, answers Inhibit and GetSession and
// sends its signals. A granted lock is the write end of a pipe; the monitor
// holds it until it closes it, which the read end kept here tells.
class FakeLogind {
 public:
  struct Request {
    std::string what, who, why, mode;
  };

  // `inSession`: whether GetSession("auto") finds a session.
  FakeLogind(const std::string& address, bool grantLocks, bool inSession = true)
      : connection_(Connect(address)), grantLocks_(grantLocks), inSession_(inSession) {
    static const char kIntrospection[] =
        "<node><interface name='org.freedesktop.login1.Manager'>"
        "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='h' direction='out'/></method>"
        "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>"
        "</interface></node>";
    node_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable kVTable = {&FakeLogind::OnCall, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(connection_.get(), kLogindPath, node_->interfaces[0],
                                                      &kVTable, this, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kLogindName, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, nullptr);
    if (!reply) throw std::runtime_error("cannot own " + std::string(kLogindName));
    g_variant_unref(reply);
  }

  ~FakeLogind() {
    g_dbus_connection_unregister_object(connection_.get(), registration_);
    g_dbus_node_info_unref(node_);
    for (const int fd : locks_) ::close(fd);
  }

  void Emit(const char* member, bool starting) { ::Emit(connection_.get(), member, starting); }

  void EmitSessionRemoved(const char* id, const char* path) { ::EmitSessionRemoved(connection_.get(), id, path); }

  int SessionLookups() const { return sessionLookups_; }

  const std::vector<Request>& Requests() const { return requests_; }
  int LocksGranted() const { return static_cast<int>(locks_.size()); }
  // The monitor still holds the lock granted as the given one (from 1).
  bool Holds(int lock) const {
    pollfd end = {locks_.at(static_cast<std::size_t>(lock - 1)), POLLIN, 0};
    return poll(&end, 1, 0) == 0;
  }
  bool HoldsNone() const {
    for (int lock = 1; lock <= LocksGranted(); ++lock) {
      if (Holds(lock)) return false;
    }
    return true;
  }

 private:
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeLogind*>(data);
    if (g_strcmp0(method, "GetSession") == 0) {
      const gchar* id = nullptr;
      g_variant_get(parameters, "(&s)", &id);
      ++self->sessionLookups_;
      if (!self->inSession_ || g_strcmp0(id, "auto") != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.login1.NoSuchSession",
                                                   "Caller does not belong to any known session");
      } else {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kOwnSessionPath));
      }
      return;
    }
    const gchar* what = nullptr;
    const gchar* who = nullptr;
    const gchar* why = nullptr;
    const gchar* mode = nullptr;
    g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
    self->requests_.push_back({what, who, why, mode});
    int ends[2];
    if (!self->grantLocks_ || pipe2(ends, O_CLOEXEC) != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                 "Permission denied");
      return;
    }
    GUnixFDList* fds = g_unix_fd_list_new();
    const gint index = g_unix_fd_list_append(fds, ends[1], nullptr);
    ::close(ends[1]);
    self->locks_.push_back(ends[0]);
    g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", index), fds);
    g_object_unref(fds);
  }

  ConnectionPtr connection_;
  bool grantLocks_;
  bool inSession_;
  int sessionLookups_ = 0;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
  std::vector<Request> requests_;
  std::vector<int> locks_;
};

std::vector<std::string> PowerLines(const testsupport::LogCapture& capture, const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : capture.Lines()) {
    if (line.find("|power|") != std::string::npos && line.find(text) != std::string::npos)
      lines.push_back(line);
  }
  return lines;
}

class LogindPowerMonitorTest : public testing::Test {
 protected:
  void Listen(std::unique_ptr<IPowerMonitor> monitor) {
    monitor_ = std::move(monitor);
    connections_ = {monitor_->ConnectOnSuspend([this] { heard_ += 'S'; }),
                    monitor_->ConnectOnResume([this] { heard_ += 'R'; }),
                    monitor_->ConnectOnQueryEndSession([this] { heard_ += 'Q'; })};
  }

  // The monitor asks for its lock only once it listens.
  void WaitUntilListening(const FakeLogind& logind) {
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !logind.Requests().empty(); }));
  }

  testsupport::TempDir temp_;
  BusDaemon bus_{temp_.Path()};
  std::unique_ptr<IPowerMonitor> monitor_;
  std::vector<IPowerMonitor::PowerSignal::Connection> connections_;
  std::string heard_;
};

TEST_F(LogindPowerMonitorTest, FollowsLogindOnTheSystemBusAndHoldsItBackMeanwhile) {
  FakeLogind logind(bus_.Address(), true);
  {
    const testsupport::ScopedEnv systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus_.Address());
    Listen(PowerMonitor::Create());
  }
  WaitUntilListening(logind);
  const FakeLogind::Request& request = logind.Requests().front();
  EXPECT_EQ(request.what, "sleep:shutdown");
  EXPECT_EQ(request.mode, "delay");
  EXPECT_EQ(request.who, "VozeRudiv");

  struct Step {
    const char* member;
    bool starting;
    const char* heard;  // by the end of the step
    int locksGranted;
    bool holdsLatest;
  };
  // A step that changes nothing is proven by the next one, which would see
  // its stray effect.
  const Step steps[] = {
      {"PrepareForSleep", false, "", 1, true},  // a wake without a sleep
      {"PrepareForSleep", true, "S", 1, false},      {"PrepareForSleep", false, "SR", 2, true},
      {"PrepareForShutdown", false, "SR", 2, true},  {"PrepareForShutdown", true, "SRQ", 2, false},
      {"PrepareForShutdown", false, "SRQ", 3, true},  // the shutdown was called off
      {"PrepareForSleep", true, "SRQS", 3, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.member << "(" << step.starting << ") -> " << step.heard);
    logind.Emit(step.member, step.starting);
    EXPECT_TRUE(testsupport::RunLoopUntil([&] {
      return heard_ == step.heard && logind.LocksGranted() == step.locksGranted &&
             logind.Holds(step.locksGranted) == step.holdsLatest;
    })) << "heard \""
        << heard_ << "\", " << logind.LocksGranted() << " locks";
    for (int lock = 1; lock < logind.LocksGranted(); ++lock) EXPECT_FALSE(logind.Holds(lock)) << lock;
  }
}

TEST_F(LogindPowerMonitorTest, KeepsTheSystemWaitingUntilTheSubscribersAreReady) {
  struct Case {
    const char* member;
    const char* heard;
    bool dropped;  // by the subscriber, else kept past the time the system waits at most
  };
  const Case cases[] = {
      {"PrepareForSleep", "S", true},
      {"PrepareForSleep", "S", false},
      {"PrepareForShutdown", "Q", true},
      {"PrepareForShutdown", "Q", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.member << (c.dropped ? ", dropped" : ", kept"));
    testsupport::TempDir folder;
    BusDaemon bus(folder.Path());
    testsupport::ManualTimerSource timers;
    FakeLogind logind(bus.Address(), true);
    heard_.clear();
    Listen(PowerMonitor::Create(bus.Address(), timers));
    // An account that signs out asynchronously.
    IPowerMonitor::ReadyDelay signingOut;
    const auto account = c.heard[0] == 'S'
                             ? monitor_->ConnectOnSuspend([&] { signingOut = monitor_->DelayUntilReady(); })
                             : monitor_->ConnectOnQueryEndSession([&] { signingOut = monitor_->DelayUntilReady(); });
    WaitUntilListening(logind);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return logind.LocksGranted() == 1; }));

    logind.Emit(c.member, true);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return heard_ == c.heard; }));
    testsupport::RunLoopFor(milliseconds(20));
    EXPECT_TRUE(logind.Holds(1)) << "let go while the account was still signing out";

    if (c.dropped) {
      signingOut.reset();
    } else {
      timers.Advance(IPowerMonitor::kReadyTimeoutMs - 1);
      testsupport::RunLoopFor(milliseconds(10));
      EXPECT_TRUE(logind.Holds(1));
      timers.Advance(1);
    }
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return logind.HoldsNone(); }));

    // After the wake (or a shutdown called off) the next event is held for again.
    logind.Emit(c.member, false);
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return logind.LocksGranted() == 2 && logind.Holds(2); }));
    signingOut.reset();
    testsupport::RunLoopFor(milliseconds(20));
    EXPECT_TRUE(logind.Holds(2)) << "the late word on the last event let go of the new lock";
    connections_.clear();
    monitor_.reset();
  }
}

TEST_F(LogindPowerMonitorTest, TakesTheRemovalOfItsLoginSessionAsTheSessionsEnd) {
  struct Case {
    const char* what;
    bool inSession;
    const char* heard;
    bool loggedNoSession;
  };
  const Case cases[] = {
      {"in a session", true, "Q", false},
      {"outside any session", false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir folder;
    BusDaemon bus(folder.Path());
    testsupport::LogCapture capture;
    FakeLogind logind(bus.Address(), true, c.inSession);
    heard_.clear();
    Listen(PowerMonitor::Create(bus.Address()));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return logind.SessionLookups() == 1; }));
    const ConnectionPtr impostor = Connect(bus.Address());
    EmitSessionRemoved(impostor.get(), kOwnSessionId, kOwnSessionPath);
    RoundTrip(impostor.get());
    logind.EmitSessionRemoved("7", "/org/freedesktop/login1/session/_37");  // another user's
    logind.EmitSessionRemoved(kOwnSessionId, kOwnSessionPath);
    logind.EmitSessionRemoved(kOwnSessionId, kOwnSessionPath);  // told once
    // Signals arrive in order: once a sleep is heard, the removals before it were handled.
    logind.Emit("PrepareForSleep", true);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !heard_.empty() && heard_.back() == 'S'; }));
    EXPECT_EQ(heard_, std::string(c.heard) + "S");
    EXPECT_EQ(PowerLines(capture, "PowerMonitor: no login session of this program's").size(),
              c.loggedNoSession ? 1u : 0u);
    connections_.clear();
    monitor_.reset();
  }
}

TEST_F(LogindPowerMonitorTest, IgnoresTheseSignalsFromAnyoneButLogind) {
  FakeLogind logind(bus_.Address(), true);
  Listen(PowerMonitor::Create(bus_.Address()));
  WaitUntilListening(logind);
  const ConnectionPtr impostor = Connect(bus_.Address());
  Emit(impostor.get(), "PrepareForShutdown", true);
  Emit(impostor.get(), "PrepareForSleep", true);
  RoundTrip(impostor.get());
  logind.Emit("PrepareForSleep", true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !heard_.empty(); }));
  testsupport::RunLoopFor(milliseconds(50));
  EXPECT_EQ(heard_, "S");
}

TEST_F(LogindPowerMonitorTest, ReleasesTheLockAndGoesOnWhenASubscriberThrows) {
  FakeLogind logind(bus_.Address(), true);
  testsupport::LogCapture capture;
  Listen(PowerMonitor::Create(bus_.Address()));
  const auto failing = monitor_->ConnectOnSuspend([] { throw std::runtime_error("cannot sign out"); });
  WaitUntilListening(logind);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return logind.LocksGranted() == 1; }));
  logind.Emit("PrepareForSleep", true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return heard_ == "S" && logind.HoldsNone(); }));
  logind.Emit("PrepareForSleep", false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return heard_ == "SR" && logind.LocksGranted() == 2; }));

  bool logged = false;
  for (const std::string& line : capture.Lines()) {
    logged = logged || (line.find("A CATCH_ALL exception occurred") != std::string::npos &&
                        line.find("cannot sign out") != std::string::npos);
  }
  EXPECT_TRUE(logged);
}

TEST_F(LogindPowerMonitorTest, ASubscriberMayDestroyTheMonitor) {
  FakeLogind logind(bus_.Address(), true);
  Listen(PowerMonitor::Create(bus_.Address()));
  const auto stopping = monitor_->ConnectOnQueryEndSession([this] {
    connections_.clear();
    monitor_.reset();
  });
  WaitUntilListening(logind);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return logind.LocksGranted() == 1; }));
  logind.Emit("PrepareForShutdown", true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return monitor_ == nullptr && logind.HoldsNone(); }));
  // Nobody is left to hear these.
  logind.Emit("PrepareForShutdown", false);
  logind.Emit("PrepareForSleep", true);
  testsupport::RunLoopFor(milliseconds(100));
  EXPECT_EQ(heard_, "Q");
  EXPECT_EQ(logind.LocksGranted(), 1);
}

TEST_F(LogindPowerMonitorTest, WithoutALockTheEventsStillArriveAndTheRefusalIsLoggedOnce) {
  FakeLogind logind(bus_.Address(), false);
  testsupport::LogCapture capture;
  Listen(PowerMonitor::Create(bus_.Address()));
  WaitUntilListening(logind);
  // Each wake asks again, and is refused again; the refusal goes out before
  // the next signal does.
  std::size_t requests = 1;
  for (const char* heard : {"S", "SR", "SRS", "SRSR"}) {
    const bool waking = std::string(heard).back() == 'R';
    logind.Emit("PrepareForSleep", !waking);
    requests += waking ? 1 : 0;
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      return heard_ == heard && logind.Requests().size() == requests;
    })) << heard_
        << ", " << logind.Requests().size() << " requests";
  }
  logind.Emit("PrepareForShutdown", true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return heard_ == "SRSRQ"; }));
  const std::vector<std::string> lines = PowerLines(capture, "PowerMonitor: no delay lock from logind");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("Permission denied"));
}

TEST_F(LogindPowerMonitorTest, WithoutABusNothingArrivesAndThatIsLoggedOnce) {
  const std::string nowhere = "unix:path=" + (temp_.Path() / "no-bus").string();
  testsupport::LogCapture capture;
  Listen(PowerMonitor::Create(nowhere));
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return !PowerLines(capture, "PowerMonitor: no system bus at").empty(); }));
  testsupport::RunLoopFor(milliseconds(50));
  const std::vector<std::string> lines = PowerLines(capture, "PowerMonitor: no system bus at");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr(nowhere));
  EXPECT_THAT(lines[0], HasSubstr("[1] |power|")) << "a warning";
  EXPECT_EQ(heard_, "");
}

TEST_F(LogindPowerMonitorTest, ABusThatGoesAwayIsLoggedOnceAndLetsTheLockGo) {
  FakeLogind logind(bus_.Address(), true);
  testsupport::LogCapture capture;
  Listen(PowerMonitor::Create(bus_.Address()));
  WaitUntilListening(logind);
  // A wake without a sleep changes nothing, but once the monitor traces it the
  // lock sent before it has arrived too.
  logind.Emit("PrepareForSleep", false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !PowerLines(capture, "isSuspended : false").empty(); }));
  ASSERT_EQ(logind.LocksGranted(), 1);
  ASSERT_TRUE(logind.Holds(1));
  bus_.Stop();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    return !PowerLines(capture, "PowerMonitor: the system bus went away").empty() && logind.HoldsNone();
  }));
  testsupport::RunLoopFor(milliseconds(50));
  EXPECT_EQ(PowerLines(capture, "PowerMonitor: the system bus went away").size(), 1u);
  monitor_.reset();
}

}  // namespace
