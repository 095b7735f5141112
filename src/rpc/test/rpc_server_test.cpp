// The engine's RPC server on loopback with the program's own client library
// and bare Thrift clients: admission, the event channels over TCP and shared
// memory, many clients, clients that stop reading, die or send garbage.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>

#include "brisolutils/test/log_capture.h"
#include "brisolutils/timer_source.h"
#include "client/api/varko_client.h"
#include "client/api/varko_engine.h"
#include "client/priv/event_router.h"
#include "private_session_bus.h"
#include "rpc/registry/rpc_service.h"
#include "rpc/server/enginehandler.h"
#include "rpc/server/rpcserver.h"
#include "engine/media/audio/audio_manager.h"
#include "engine/media/test/daemon_sound_system.h"
#include "engine/media/test/memory_settings.h"
#include "forked_peer.h"
#include "pulse_daemon.h"
#include "rpc_idl/CallStateEvents.h"
#include "rpc_idl/EngineEvents.h"
#include "rpc_test_support.h"
#include "support/inherited_descriptors.h"
#include "support/free_port.h"

namespace {

using namespace std::chrono_literals;
using rpctest::EventAccount;
using rpctest::OffTheLoop;
using rpctest::RawClient;

const char kOutsideKey[] = "outside-application-key";

// What a client's engine-event handler heard, in order.
// With a gate, each event waits for it to open before it is heard: a client
// that is slow to take its events.
class EngineEventLog : public varko::remoting::EngineEventsIf {
 public:
  explicit EngineEventLog(std::shared_ptr<std::vector<std::string>> heard, std::shared_ptr<std::mutex> mutex,
                          std::shared_future<void> gate = {})
      : heard_(std::move(heard)), mutex_(std::move(mutex)), gate_(std::move(gate)) {}
  void onSigningIn() override { add("signingIn"); }
  void onSigningInFailed(varko::remoting::SigningInFailure reason) override { add("failed " + std::to_string(reason)); }
  void onSignedIn() override { add("signedIn"); }
  void onSigningOut(varko::remoting::SignoutReason reason) override { add("signingOut " + std::to_string(reason)); }
  void onSignedOut(varko::remoting::SignoutReason reason) override { add("signedOut " + std::to_string(reason)); }

 private:
  void add(const std::string& event) {
    if (gate_.valid()) gate_.wait();
    std::lock_guard<std::mutex> lock(*mutex_);
    heard_->push_back(event);
  }
  std::shared_ptr<std::vector<std::string>> heard_;
  std::shared_ptr<std::mutex> mutex_;
  std::shared_future<void> gate_;
};

// A library client that connects to every service it finds and installs the event log.
class Connector : public varko::IVarkoEngineEvents {
 public:
  struct State {
    std::mutex mutex;
    std::shared_ptr<std::vector<std::string>> heard = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::mutex> heardMutex = std::make_shared<std::mutex>();
    std::shared_future<void> gate;
    std::shared_ptr<varko::VarkoClient> client;
    std::string error;
    int disconnects = 0;
    std::vector<std::string> Heard() {
      std::lock_guard<std::mutex> lock(*heardMutex);
      return *heard;
    }
  };
  explicit Connector(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // Once: another client's start makes the engine announce itself again.
  bool shouldConnect(std::uint32_t, const std::string&) override { return !asked_.exchange(true); }
  void onConnected(std::uint32_t, std::shared_ptr<varko::VarkoClient> client) override {
    client->getCallService()->setEngineEventsHandler(
        new EngineEventLog(state_->heard, state_->heardMutex, state_->gate));
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->client = client;
  }
  void onConnectionError(std::uint32_t, const std::string& message) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->error = message;
  }
  void onDisconnecting(std::uint32_t) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->disconnects;
  }

 private:
  std::shared_ptr<State> state_;
  std::atomic<bool> asked_{false};
};

class RpcServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.setBusAddress(bus.Address());
    server.setAcceptedApiKeys({kOutsideKey});
    // A free port picked at random: tests in parallel rarely race for one of the range.
    server.startWithTcp(account, testsupport::FreeTcpPort());
    ASSERT_NE(server.getPort(), 0);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.getServiceId() != 0; }, 10s));
  }
  void TearDown() override { server.stop(); }

  std::size_t Handlers() {
    std::size_t count = 0;
    server.forEachEngineHandler([&](api::EngineHandler&) { ++count; });
    return count;
  }

  // A library client of the test's bus, connected and listening for engine events.
  std::shared_ptr<Connector::State> Connect(std::shared_ptr<varko::VarkoEngine>& engine, bool sharedMemory,
                                            std::shared_future<void> gate = {}) {
    auto state = std::make_shared<Connector::State>();
    state->gate = std::move(gate);
    engine = varko::VarkoEngine::create(bus.Address());
    engine->setSharedMemoryEvents(sharedMemory);
    engine->setEventListener(new Connector(state));
    engine->start(varko::remoting::ClientTypeHeadset, kOutsideKey, "example.org", "Example", "example-client",
                  "Example");
    return state;
  }

  // Waits for the library client to connect; says why when it did not.
  static ::testing::AssertionResult Connected(const std::shared_ptr<Connector::State>& state) {
    const bool settled = testsupport::RunLoopUntil([&] {
      std::lock_guard<std::mutex> lock(state->mutex);
      return state->client || !state->error.empty();
    }, 10s);
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->error.empty()) return ::testing::AssertionFailure() << state->error;
    if (!settled) return ::testing::AssertionFailure() << "no connection within 10 s";
    return ::testing::AssertionSuccess();
  }

  testsupport::PrivateSessionBus bus;
  boost::shared_ptr<EventAccount> account = boost::make_shared<EventAccount>();
  api::RpcServer server;
};

struct Admission {
  const char* name;
  std::int32_t version;
  std::string key;
  std::string vendorId, vendorName;
  std::int32_t type;
  std::string clientId, clientName;
  const char* refusal;  // empty: admitted
};

TEST_F(RpcServerTest, StartAdmitsOnlyWhatItsChecksAllowInTheirOrder) {
  const std::string builtIn = server.builtInApiKey();
  const Admission rows[] = {
      {"version 2", 2, kOutsideKey, "v", "n", 1, "c", "n", "Invalid API version"},
      {"version 0", 0, kOutsideKey, "v", "n", 1, "c", "n", "Invalid API version"},
      {"empty key", 1, "", "v", "n", 1, "c", "n", "The parameter 'apiKey' cannot be emprty"},
      {"first empty wins", 1, kOutsideKey, "v", "", 1, "", "n", "The parameter 'vendorName' cannot be emprty"},
      {"unknown type", 1, kOutsideKey, "v", "n", 0, "c", "n", "Invalid clientType"},
      {"internal from another vendor", 1, kOutsideKey, "v", "n", 99, "c", "n", "Invalid clientType"},
      {"empty client name", 1, kOutsideKey, "v", "n", 7, "c", "", "The parameter 'clientName' cannot be emprty"},
      {"unknown key", 1, "guessed-key", "v", "n", 1, "c", "n", "The API key is not accepted"},
      // The key that was once built into every copy of the program is no key any more.
      {"old built-in key", 1, "corvo-lantern-quibblers", "v", "n", 1, "c", "n", "The API key is not accepted"},
      {"outside application", 1, kOutsideKey, "v", "n", 7, "c", "n", ""},
      {"the program's own client", 1, builtIn, varko::kMakerVendorId, "Varko", 99, "c", "n", ""},
  };
  for (const Admission& row : rows) {
    RawClient client(server.getPort());
    try {
      client.engine->start(row.version, row.key, row.vendorId, row.vendorName, row.type, row.clientId, row.clientName);
      EXPECT_STREQ(row.refusal, "") << row.name << " was admitted";
      std::string version;
      client.engine->getRpcServerVersion(version);
      EXPECT_EQ(version, "1.19.7") << row.name;
    } catch (const apache::thrift::TApplicationException& e) {
      EXPECT_EQ(std::string(e.what()), row.refusal) << row.name;
      // A refused client is refused everything guarded.
      EXPECT_THROW(OffTheLoop([&] {
        std::vector<std::string> calls;
        client.calls->getCalls(calls);
      }),
                   apache::thrift::TApplicationException)
          << row.name;
    }
  }
}

// Wrong keys from one peer slow that peer down: a few come free, then each
// makes it wait, longer each time, and a try inside the wait is refused
// whatever its key. The clock is the test's: no wait is real.
TEST_F(RpcServerTest, WrongKeysMakeTheirPeerWaitLongerEachTime) {
  std::mutex clockMutex;
  auto now = std::chrono::steady_clock::time_point() + 1h;
  server.setKeyAttemptClock([&] {
    std::lock_guard<std::mutex> lock(clockMutex);
    return now;
  });
  const auto advance = [&](std::chrono::steady_clock::duration by) {
    std::lock_guard<std::mutex> lock(clockMutex);
    now += by;
  };
  const std::string wrong = "The API key is not accepted";
  const std::string tooSoon = "Too many wrong API keys: try again later";
  struct Step {
    const char* name;
    std::chrono::milliseconds after;  // since the step before
    std::string key;
    std::string refusal;  // empty: admitted
  };
  const std::string builtIn = server.builtInApiKey();
  const std::vector<Step> steps = {
      {"first wrong key", 0ms, "guess-1", wrong},
      {"second wrong key", 0ms, "guess-2", wrong},
      {"third wrong key, the last free one", 0ms, "guess-3", wrong},
      {"the right key at once", 0ms, kOutsideKey, tooSoon},
      {"the right key just before the pause ends", 999ms, kOutsideKey, tooSoon},
      {"the program's own key in the pause", 0ms, builtIn, ""},
      {"a wrong key after the pause", 1ms, "guess-4", wrong},
      {"a wrong key one second later: the pause doubled", 1000ms, "guess-5", tooSoon},
      {"a wrong key after the doubled pause", 1000ms, "guess-6", wrong},
      {"the right key within the next, four seconds", 3999ms, kOutsideKey, tooSoon},
      {"the right key after it", 1ms, kOutsideKey, ""},
      // A right key clears the record: the free tries are there again.
      {"wrong again", 0ms, "guess-7", wrong},
      {"and again", 0ms, "guess-8", wrong},
      {"and again, the last free one", 0ms, "guess-9", wrong},
      {"held back at once", 0ms, "guess-10", tooSoon},
  };
  for (const Step& step : steps) {
    advance(step.after);
    RawClient client(server.getPort());
    try {
      client.Start(step.key);
      EXPECT_EQ(step.refusal, "") << step.name << " was admitted";
    } catch (const apache::thrift::TApplicationException& e) {
      EXPECT_EQ(std::string(e.what()), step.refusal) << step.name;
    }
  }
  // However many wrong keys came, the wait is never longer than a minute or so.
  for (int i = 0; i < 20; ++i) {
    advance(api::KeyAttempts::kLongestPause);
    RawClient guesser(server.getPort());
    try {
      guesser.Start("guess");
      ADD_FAILURE() << "a wrong key was admitted";
    } catch (const apache::thrift::TApplicationException& e) {
      EXPECT_EQ(std::string(e.what()), wrong) << "wrong key " << i << " after the longest pause";
    }
  }
  advance(api::KeyAttempts::kLongestPause);
  RawClient client(server.getPort());
  EXPECT_NO_THROW(client.Start(kOutsideKey));
  // The clock refers to this test's locals; the server outlives them.
  server.setKeyAttemptClock({});
}

TEST_F(RpcServerTest, GuardedCallsAnswerOnlyAfterStartAndNotWhileDisabled) {
  RawClient client(server.getPort());
  std::string text;
  EXPECT_EQ(client.engine->getMinApiVersion(), 1);
  EXPECT_FALSE(client.engine->isSignedIn());
  try {
    client.engine->getEngineVersion(text);
    FAIL();
  } catch (const apache::thrift::TApplicationException& e) {
    EXPECT_STREQ(e.what(), "The API has not been inititalized properly. Please call start() before using the API.");
  }
  client.Start(kOutsideKey);
  std::vector<std::string> calls{"stale"};
  OffTheLoop([&] { client.calls->getCalls(calls); });
  EXPECT_TRUE(calls.empty());
  server.forEachEngineHandler([](api::EngineHandler& handler) { handler.setEnabled(false); });
  try {
    OffTheLoop([&] { client.calls->getCalls(calls); });
    FAIL();
  } catch (const apache::thrift::TApplicationException& e) {
    EXPECT_STREQ(e.what(), "The API has been disabled for this client.");
  }
}

TEST_F(RpcServerTest, ListensOnTheLoopbackAddressOnly) {
  EXPECT_NO_THROW(RawClient(server.getPort()).engine->getMinApiVersion());
  // Another address of this machine (the loopback range answers for all of it).
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in other{};
  other.sin_family = AF_INET;
  other.sin_port = htons(server.getPort());
  inet_pton(AF_INET, "127.0.0.2", &other.sin_addr);
  EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&other), sizeof other), 0);
  close(fd);
}

// A program the process starts (the web engine's processes, a browser) must
// hold neither the listening port nor a client's connection: the port would
// stay taken after the engine stops, and a client's close go unnoticed.
TEST_F(RpcServerTest, AProgramStartedWhileAClientIsConnectedHoldsNoRpcSocket) {
  std::shared_ptr<varko::VarkoEngine> engine;
  const auto state = Connect(engine, false);
  ASSERT_TRUE(Connected(state));
  // Every TCP socket here is the server's or the library client's: the
  // listening sockets of both, the request connection and the event
  // connection, each with its two ends.
  std::set<std::string> ours;
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    ours = testsupport::SocketsOnPorts({});
    return ours.size() >= 6;
  }, 10s)) << ours.size();
  EXPECT_EQ(testsupport::HeldByAChild(ours), std::vector<std::string>{});
  engine->stop();
}

TEST_F(RpcServerTest, AnotherUsersProgramIsNotServed) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's process needs root to make";
  const std::uint16_t port = server.getPort();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As "nobody": a program of another user on this machine.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
    try {
      RawClient stranger(port);
      stranger.engine->getMinApiVersion();
      _exit(3);
    } catch (const apache::thrift::transport::TTransportException&) {
      _exit(0);
    }
    _exit(4);
  }
  int status = 0;
  testsupport::RunLoopUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 10s);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the other user was answered";
  EXPECT_NO_THROW(RawClient(port).engine->getMinApiVersion());
}

// The engine's end of an event channel: a bare sender of engine events.
struct EngineEventSender {
  explicit EngineEventSender(std::uint16_t port) {
    auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port);
    transport = std::make_shared<apache::thrift::transport::TFramedTransport>(socket);
    auto protocol = std::make_shared<apache::thrift::protocol::TBinaryProtocol>(transport);
    events = std::make_unique<varko::remoting::EngineEventsClient>(
        std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(protocol, "EngineEvents"));
    transport->open();
  }
  std::shared_ptr<apache::thrift::transport::TTransport> transport;
  std::unique_ptr<varko::remoting::EngineEventsClient> events;
};

// A program of another user reaches a client's event server first, and feeds
// it an event or just holds its connection: it is not heard, and the
// engine's connection behind it is served.
TEST(EventRouterAdmission, AnotherUsersConnectionIsRefusedAndTheEngineIsServed) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's process needs root to make";
  struct Row {
    const char* name;
    bool forges;
  };
  for (const Row& row : {Row{"feeds a forged event", true}, Row{"holds its connection silent", false}}) {
    SCOPED_TRACE(row.name);
    auto heard = std::make_shared<std::vector<std::string>>();
    auto heardMutex = std::make_shared<std::mutex>();
    varko::priv::EventRouter router;
    router.setEngineEvents(new EngineEventLog(heard, heardMutex));
    router.startWithTcp();
    const std::uint16_t port = router.getPort();
    const bool forges = row.forges;
    const pid_t stranger = rpctest::ForkConnectedPeer([port, forges] {
      // As "nobody", connected before the engine.
      if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
      static std::unique_ptr<EngineEventSender> sender;
      sender = std::make_unique<EngineEventSender>(port);
      if (forges) sender->events->onSigningOut(varko::remoting::SignoutReasonUserDisabled);
    });
    ASSERT_GT(stranger, 0);
    EngineEventSender engine(port);
    engine.events->onSignedIn();
    EXPECT_TRUE(testsupport::RunLoopUntil([&] {
      std::lock_guard<std::mutex> lock(*heardMutex);
      return !heard->empty() && heard->back() == "signedIn";
    }, 10s));
    kill(stranger, SIGKILL);
    waitpid(stranger, nullptr, 0);
    router.stop();
    std::lock_guard<std::mutex> lock(*heardMutex);
    EXPECT_EQ(*heard, std::vector<std::string>{"signedIn"});
  }
}

// Once the discovery loop has ended, its context goes with its thread: a
// post made then (here by a function run in the thread's last drain of its
// queue) is refused, and a function that keeps posting itself does not keep
// the stop from ending.
TEST_F(RpcServerTest, DiscoveryTakesNoPostOnceItsLoopHasEnded) {
  struct Quiet : tcp_pnp::IServiceDiscoveryEvents {
    void onServiceStarted(std::uint32_t, std::uint16_t, std::uint64_t, const std::string&) override {}
    void onServiceStopped(std::uint32_t) override {}
  } receiver;
  tcp_pnp::ServiceDiscovery discovery(varko::kRpcServiceName, &receiver, bus.Address());
  discovery.start();
  std::atomic<bool> stopping{false};
  std::atomic<bool> refused{false};
  // A bound far past the few turns the loop takes to quit, so that a post
  // wrongly taken ends the test as a failure and not as a hang.
  int afterStop = 0;
  std::function<void()> again = [&] {
    if (stopping && ++afterStop > 1000000) return;
    if (!discovery.post(again)) refused = true;
  };
  ASSERT_TRUE(discovery.post(again));
  stopping = true;
  discovery.stop();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(discovery.post([] {}));
  EXPECT_FALSE(discovery.isStarted());
}

// An event's handler waits for a lock whose holder (a headset's button)
// waits to make a request while the client is being closed: the close lets
// the request through (refused) instead of holding the call lock while it
// waits for the event server's thread, and all three go on.
TEST_F(RpcServerTest, ClosingWaitsForTheEventThreadOutsideTheCallLock) {
  std::shared_ptr<varko::VarkoEngine> engine;
  const auto state = Connect(engine, false);
  ASSERT_TRUE(Connected(state));
  std::shared_ptr<varko::VarkoClient> client;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    client = state->client;
  }
  struct Held : varko::remoting::EngineEventsNull {
    explicit Held(std::mutex& button, std::atomic<bool>& entered) : button_(button), entered_(entered) {}
    void onSignedIn() override {
      entered_ = true;
      std::lock_guard<std::mutex> lock(button_);
    }
    std::mutex& button_;
    std::atomic<bool>& entered_;
  };
  std::mutex button;
  std::atomic<bool> held{false}, entered{false}, closing{false}, requested{false};
  client->getCallService()->setEngineEventsHandler(new Held(button, entered));
  // The button's thread holds its lock while the event comes and, once the
  // close has begun, asks for the call lock. Given up after a while, so that
  // a close that holds it fails the test instead of hanging it.
  std::thread press([&] {
    std::lock_guard<std::mutex> hold(button);
    held = true;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(entered && closing && !client->isOpen()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    while (std::chrono::steady_clock::now() < deadline) {
      if (client->callMutex().try_lock()) {
        requested = true;
        client->callMutex().unlock();
        break;
      }
      std::this_thread::yield();
    }
  });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return held.load(); }, 10s));
  account->Fire(mdl::UserAccountEvent::SignedIn);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return entered.load(); }, 10s));
  closing = true;
  client->close();
  press.join();
  EXPECT_TRUE(requested);
  engine->stop();
}

// The listener's onConnected makes a request that the engine answers on the
// GUI thread, and the GUI thread stops the library meanwhile: the stop cuts
// the connection being made instead of waiting for discovery to end.
TEST_F(RpcServerTest, AStopOnTheGuiThreadCutsAConnectionBeingMade) {
  struct AsksTheGuiThread : varko::IVarkoEngineEvents {
    std::atomic<bool> asking{false}, go{false}, failed{false};
    bool shouldConnect(std::uint32_t, const std::string&) override { return !asking; }
    void onConnected(std::uint32_t, std::shared_ptr<varko::VarkoClient> client) override {
      asking = true;
      while (!go) std::this_thread::yield();
      std::lock_guard<std::recursive_mutex> lock(client->callMutex());
      client->getCallService()->isSystemMicMuted();
    }
    void onConnectionError(std::uint32_t, const std::string&) override { failed = true; }
    void onDisconnecting(std::uint32_t) override {}
  };
  auto* listener = new AsksTheGuiThread;
  const auto engine = varko::VarkoEngine::create(bus.Address());
  engine->setEventListener(listener);
  engine->start(varko::remoting::ClientTypeHeadset, kOutsideKey, "example.org", "Example", "example-client", "Example");
  // The server answers discovery on this thread's loop, which then stands
  // still: the request cannot be answered.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return listener->asking.load(); }, 10s));
  listener->go = true;
  engine->stop();
  EXPECT_TRUE(listener->failed);
}

// The server stops: the library's client hears it as the end of its
// connection, once, even though the stop's own signal comes from a name the
// server has already given up.
TEST_F(RpcServerTest, ADiscoveredClientHearsTheServerStop) {
  std::shared_ptr<varko::VarkoEngine> engine;
  const auto state = Connect(engine, false);
  ASSERT_TRUE(Connected(state));
  server.stop();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] {
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->disconnects == 1;
  }, 10s));
  engine->stop();
}

// A listener's own call finds the connection broken (here: cut by the
// listener itself): the end of the connection is told after that call has
// returned, on the same thread, never inside it.
TEST_F(RpcServerTest, AConnectionFoundBrokenInsideAListenerCallEndsAfterIt) {
  struct Order : varko::IVarkoEngineEvents {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool inside = false;
    void Add(const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
    }
    bool shouldConnect(std::uint32_t, const std::string&) override { return lines.empty(); }
    void onConnected(std::uint32_t, std::shared_ptr<varko::VarkoClient> client) override {
      inside = true;
      client->interrupt();
      try {
        client->getCallService()->setCallStateEventsHandler(nullptr);
      } catch (const std::exception&) {
      }
      inside = false;
      Add("connected");
    }
    void onConnectionError(std::uint32_t, const std::string&) override { Add("error"); }
    void onDisconnecting(std::uint32_t) override { Add(inside ? "disconnecting inside" : "disconnecting"); }
  };
  auto* order = new Order;
  const auto engine = varko::VarkoEngine::create(bus.Address());
  engine->setEventListener(order);
  engine->start(varko::remoting::ClientTypeHeadset, kOutsideKey, "example.org", "Example", "example-client", "Example");
  EXPECT_TRUE(testsupport::RunLoopUntil([&] {
    std::lock_guard<std::mutex> lock(order->mutex);
    return order->lines.size() == 2;
  }, 10s));
  {
    std::lock_guard<std::mutex> lock(order->mutex);
    EXPECT_EQ(order->lines, (std::vector<std::string>{"connected", "disconnecting"}));
  }
  engine->stop();
}

class EventChannelTest : public RpcServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EventChannelTest, DiscoveredClientHearsTheAccountsEventsInOrder) {
  std::shared_ptr<varko::VarkoEngine> engine;
  const auto state = Connect(engine, GetParam());
  ASSERT_TRUE(Connected(state));
  ASSERT_EQ(Handlers(), 1u);
  account->Fire(mdl::UserAccountEvent::SigningIn);
  account->Fire(mdl::UserAccountEvent::SignedIn);
  account->Fire(mdl::UserAccountEvent::GettingConfiguration);  // not for clients
  account->Fire(mdl::UserAccountEvent::NetworkDisconnected);
  account->Fire(mdl::UserAccountEvent::SigningOut, 2);
  account->Fire(mdl::UserAccountEvent::SignedOut, 3);
  const std::vector<std::string> expected{"signingIn", "signedIn", "failed 1", "signingOut 3", "signedOut 4"};
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return state->Heard().size() >= expected.size(); }, 10s));
  EXPECT_EQ(state->Heard(), expected);
  engine->stop();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 0; }, 10s));
}

// The threads of this process that write a client's events (named by their queue).
std::size_t EventQueueThreads() {
  std::size_t count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (const dirent* task = readdir(tasks)) {
    std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind("EventQueue[", 0) == 0) ++count;
  }
  closedir(tasks);
  return count;
}

// A client that keeps up is written to by the thread that raises the event:
// no thread of the queue's is woken (or even started) for it.
TEST_P(EventChannelTest, AnEventOnAnIdleChannelGoesOutOnTheThreadThatRaisedIt) {
  const std::size_t before = EventQueueThreads();
  std::shared_ptr<varko::VarkoEngine> engine;
  const auto state = Connect(engine, GetParam());
  ASSERT_TRUE(Connected(state));
  for (std::size_t i = 1; i <= 50; ++i) {
    account->Fire(mdl::UserAccountEvent::SignedIn);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return state->Heard().size() == i; }, 10s)) << "event " << i;
  }
  EXPECT_EQ(EventQueueThreads(), before);
  engine->stop();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 0; }, 10s));
}

// While the client takes nothing, the events go to its queue behind the one
// the connection holds; once it reads again it hears each once, in order.
TEST_P(EventChannelTest, EventsThatPileUpBehindASlowClientArriveEachOnceInOrder) {
  server.setEventQueueBound(1u << 20);
  std::promise<void> open;
  std::shared_ptr<varko::VarkoEngine> engine;
  const auto state = Connect(engine, GetParam(), open.get_future().share());
  ASSERT_TRUE(Connected(state));
  struct Raised {
    std::int32_t kind;
    std::int32_t reason;
    const char* heard;
  };
  const std::vector<Raised> cycle = {{mdl::UserAccountEvent::SigningIn, 0, "signingIn"},
                                     {mdl::UserAccountEvent::SignedIn, 0, "signedIn"},
                                     {mdl::UserAccountEvent::SigningOut, 2, "signingOut 3"},
                                     {mdl::UserAccountEvent::SignedOut, 3, "signedOut 4"}};
  std::vector<std::string> expected;
  const std::size_t before = EventQueueThreads();
  const auto raise = [&] {
    for (const Raised& event : cycle) {
      account->Fire(event.kind, event.reason);
      expected.push_back(event.heard);
    }
  };
  // Until the connection is full (the socket's buffers hold many) and the
  // backlog has gone to the queue's thread, then some more behind it.
  for (int round = 0; round < 400000 && EventQueueThreads() == before; round += 256) {
    for (int i = 0; i < 256; ++i) raise();
  }
  EXPECT_EQ(EventQueueThreads(), before + 1);
  for (int i = 0; i < 256; ++i) raise();
  open.set_value();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return state->Heard().size() >= expected.size(); }, 30s));
  EXPECT_EQ(state->Heard(), expected);
  engine->stop();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 0; }, 10s));
}

INSTANTIATE_TEST_SUITE_P(TcpAndSharedMemory, EventChannelTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SharedMemory" : "Tcp");
                         });

// The log says what each sign-in event told the client, its reason too:
// one line per event, in the client's own words.
TEST_F(RpcServerTest, EachSignInEventIsLoggedWithTheReasonTheClientHears) {
  std::shared_ptr<varko::VarkoEngine> engine;
  const auto state = Connect(engine, false);
  ASSERT_TRUE(Connected(state));
  // Heard: the event channel is open.
  account->Fire(mdl::UserAccountEvent::SignedIn);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !state->Heard().empty(); }, 10s));

  struct Row {
    std::int32_t kind;
    std::function<void(mdl::UserAccountEventInfo&)> fill;
    const char* line;
  };
  const auto none = [](mdl::UserAccountEventInfo&) {};
  const Row rows[] = {
      {mdl::UserAccountEvent::SigningIn, none, "onSigningIn()"},
      {mdl::UserAccountEvent::SignedIn, none, "onSignedIn()"},
      {mdl::UserAccountEvent::SignInFailed, [](auto& i) { i.registrationFailure = 1; },
       "onSigningInFailed(SigningInFailureUserDisabled)"},
      {mdl::UserAccountEvent::SignInFailed, [](auto& i) { i.registrationFailure = 2; },
       "onSigningInFailed(SigningInFailurePasswordExpired)"},
      {mdl::UserAccountEvent::SignInFailed, none, "onSigningInFailed(SigningInFailureUnknown)"},
      {mdl::UserAccountEvent::ConfigurationFailed, [](auto& i) { i.configurationFailure = 1; },
       "onSigningInFailed(SigningInFailureUserDisabled)"},
      {mdl::UserAccountEvent::ConfigurationFailed, [](auto& i) { i.configurationFailure = 2; },
       "onSigningInFailed(SigningInFailurePasswordExpired)"},
      {mdl::UserAccountEvent::ConfigurationFailed, [](auto& i) { i.configurationFailure = 3; },
       "onSigningInFailed(SigningInFailureAuthenticationFailed)"},
      {mdl::UserAccountEvent::ConfigurationFailed, [](auto& i) { i.configurationFailure = 4; },
       "onSigningInFailed(SigningInFailureUnknown)"},
      {mdl::UserAccountEvent::NetworkDisconnected, none, "onSigningInFailed(ConnectionFailed)"},
      {mdl::UserAccountEvent::NetworkConnectionFailed, none, "onSigningInFailed(ConnectionFailed)"},
      {mdl::UserAccountEvent::SigningOut, [](auto& i) { i.signOutReason = 2; },
       "onSigningOut(SignoutReasonUserDisabled)"},
      {mdl::UserAccountEvent::SigningOut, [](auto& i) { i.signOutReason = 3; },
       "onSigningOut(SignoutReasonPasswordExpired)"},
      {mdl::UserAccountEvent::SigningOut, [](auto& i) { i.signOutReason = 5; }, "onSigningOut(SignoutReasonUnknown)"},
      {mdl::UserAccountEvent::SignedOut, [](auto& i) { i.signOutReason = 2; },
       "onSignedOut(SignoutReasonUserDisabled)"},
      {mdl::UserAccountEvent::SignedOut, [](auto& i) { i.signOutReason = 3; },
       "onSignedOut(SignoutReasonPasswordExpired)"},
      {mdl::UserAccountEvent::SignedOut, [](auto& i) { i.signOutReason = 4; }, "onSignedOut(SignoutReasonUnknown)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    testsupport::LogCapture capture;
    auto info = boost::make_shared<mdl::UserAccountEventInfo>();
    row.fill(*info);
    account->events(boost::make_shared<mdl::UserAccountEvent>(row.kind, info));
    std::vector<std::string> calls;
    for (const std::string& line : capture.Lines()) {
      const auto at = line.find("]->EngineEventsIf::");
      if (line.find("EngineHandler[") != std::string::npos && at != std::string::npos) {
        // The message ends where the record's source fields begin.
        const std::size_t from = at + std::string("]->EngineEventsIf::").size();
        calls.push_back(line.substr(from, line.find('|', from) - from));
      }
    }
    EXPECT_EQ(calls, std::vector<std::string>{row.line});
  }
  engine->stop();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 0; }, 10s));
}

TEST_F(RpcServerTest, TwentyClientsAtOnceEachHearEveryEvent) {
  constexpr int kClients = 20;
  std::vector<std::shared_ptr<varko::VarkoEngine>> engines(kClients);
  std::vector<std::shared_ptr<Connector::State>> states;
  for (int i = 0; i < kClients; ++i) states.push_back(Connect(engines[i], i % 2 == 1));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == kClients; }, 30s)) << Handlers();
  for (auto& state : states) {
    ASSERT_TRUE(Connected(state));
  }
  account->Fire(mdl::UserAccountEvent::SignedIn);
  for (auto& state : states) {
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return state->Heard() == std::vector<std::string>{"signedIn"}; }, 10s));
  }
  for (auto& engine : engines) engine->stop();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 0; }, 10s));
}

// Counts the mute changes the engine tells a client.
class MuteEvents : public varko::remoting::CallStateEventsNull {
 public:
  explicit MuteEvents(std::shared_ptr<std::atomic<int>> heard) : heard_(std::move(heard)) {}
  void onSystemMicMuteChanged(bool) override { ++*heard_; }

 private:
  std::shared_ptr<std::atomic<int>> heard_;
};

struct MuteRoundRow {
  const char* name;
  bool libraryClient;  // with the call-state events, as the headsets listen; else a bare connection
  bool sharedMemory;
};

void PrintTo(const MuteRoundRow& row, std::ostream* out) { *out << row.name; }

class MuteRoundTest : public RpcServerTest, public ::testing::WithParamInterface<MuteRoundRow> {};

// A headset or another program of the user sets the microphone's mute over
// and over: each change reaches the sound server and is told, and what the
// request allocated on its way (the connection's, the GUI thread's, the
// audio manager's, the sound server client's, the event sent back) is freed
// again. The heap in use is compared after a first round has settled the
// tables; a change that kept a small object would add tens of KiB over the
// second.
TEST_P(MuteRoundTest, ThousandsOfMuteChangesKeepNothing) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  testsupport::TempDir folder;
  mdl::AudioManager audio(boost::weak_ptr<mdl::ISettingsManager>(boost::make_shared<mediatest::MemorySettings>()),
                          std::make_shared<mediatest::DaemonSoundSystem>(daemon.Address(), folder),
                          &mdl::GlibTimerSource());
  ASSERT_TRUE(audio.IsSoundCardPresent());
  account->engine.sound = &audio;
  // The manager may tell the microphone's first state as well.
  int told = 0;
  bool toldMute = false;
  const auto connection = audio.ConnectOnMicMuteChanged([&](bool muted) {
    ++told;
    toldMute = muted;
  });

  std::unique_ptr<RawClient> raw;
  std::shared_ptr<varko::VarkoEngine> engine;
  std::shared_ptr<Connector::State> state;
  varko::remoting::CallServiceIf* calls = nullptr;
  const auto heard = std::make_shared<std::atomic<int>>(0);
  if (GetParam().libraryClient) {
    state = Connect(engine, GetParam().sharedMemory);
    ASSERT_TRUE(Connected(state));
    varko::CallService* service = state->client->getCallService();
    OffTheLoop([&] { service->setCallStateEventsHandler(new MuteEvents(heard)); });
    calls = service;
  } else {
    raw = std::make_unique<RawClient>(server.getPort());
    raw->Start(kOutsideKey);
    calls = raw->calls.get();
  }
  bool mute = false;
  const int toldBefore = told;
  const auto changes = [&](int count) {
    for (int i = 0; i < count; ++i) {
      mute = !mute;
      const int before = told;
      OffTheLoop([&] { calls->setSystemMicMuted(mute); });
      if (!testsupport::RunLoopUntil([&] { return told > before && toldMute == mute; }, 10s)) return false;
    }
    // The events come on the client's own thread.
    return !GetParam().libraryClient || testsupport::RunLoopUntil([&] { return *heard >= told - toldBefore; }, 10s);
  };
  ASSERT_TRUE(changes(200));
  malloc_trim(0);
  const std::size_t before = mallinfo2().uordblks;
  ASSERT_TRUE(changes(1000));
  malloc_trim(0);
  const std::size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 128 * 1024) << "the heap in use grew by " << (after - before) << " bytes";
  EXPECT_EQ(OffTheLoop([&] { return calls->isSystemMicMuted(); }), mute);
  if (engine) engine->stop();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 0 || raw; }, 10s));
  account->engine.sound = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Clients, MuteRoundTest,
                         ::testing::Values(MuteRoundRow{"BareConnection", false, false},
                                           MuteRoundRow{"LibraryOverTcp", true, false},
                                           MuteRoundRow{"LibraryOverSharedMemory", true, true}),
                         [](const ::testing::TestParamInfo<MuteRoundRow>& info) {
                           return std::string(info.param.name);
                         });

// Accepts one connection and never reads from it.
struct DeafEventServer {
  DeafEventServer() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    ::listen(listener, 1);
  }
  ~DeafEventServer() { close(listener); }
  int listener;
  std::uint16_t port;
};

TEST_F(RpcServerTest, AClientThatStopsTakingItsEventsIsDroppedAndTheEngineGoesOn) {
  server.setEventQueueBound(64);
  RawClient deaf(server.getPort());
  deaf.Start(kOutsideKey);
  DeafEventServer events;
  deaf.engine->openTcpEventChannel(static_cast<std::int16_t>(events.port));
  RawClient healthy(server.getPort());
  healthy.Start(kOutsideKey);
  // Far more than the socket buffers and the bound hold; the loop would stop
  // here for good if raising an event waited for the client.
  for (int i = 0; i < 200000 && Handlers() == 2; ++i) account->Fire(mdl::UserAccountEvent::SignedIn);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 1; }, 10s));
  EXPECT_THROW(deaf.engine->isSignedIn(), apache::thrift::transport::TTransportException);
  EXPECT_NO_THROW(healthy.engine->isSignedIn());
}

// Sends the bytes on a connection of its own and tells whether the server
// then closed it (true) rather than leave it hanging.
bool ServerClosesAfter(std::uint16_t port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  char buffer[4096];
  bool closed = false;
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 10000) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed = true;
      break;
    }
  }
  close(fd);
  return closed;
}

std::string Frame(const std::string& body) {
  const std::uint32_t length = htonl(static_cast<std::uint32_t>(body.size()));
  return std::string(reinterpret_cast<const char*>(&length), 4) + body;
}

std::string Call(const std::string& name) {
  std::string message("\x80\x01\x00\x01", 4);
  const std::uint32_t length = htonl(static_cast<std::uint32_t>(name.size()));
  message += std::string(reinterpret_cast<const char*>(&length), 4) + name + std::string(4, '\0');
  return message;
}

TEST_F(RpcServerTest, MalformedFramesCloseThatConnectionOnly) {
  RawClient good(server.getPort());
  good.Start(kOutsideKey);
  struct Bad {
    const char* name;
    std::string bytes;
  };
  std::vector<Bad> rows = {
      {"frame larger than allowed", std::string("\x7f\xff\xff\xff", 4) + "x"},
      {"negative frame length", std::string("\xff\xff\xff\xf0", 4)},
      {"no service in the name", Frame(Call("getMinApiVersion"))},
      {"unknown service", Frame(Call("Nothing:getMinApiVersion"))},
      {"three parts", Frame(Call("RpcEngine:start:x"))},
      {"huge string length", Frame(std::string("\x80\x01\x00\x01\x7f\xff\xff\xff", 8))},
      {"huge list in start", Frame(Call("RpcEngine:start") + std::string("\x0f\x00\x02\x0b\x7f\xff\xff\xff", 8))},
      {"truncated frame", std::string("\x00\x00\x01\x00", 4) + "\x80\x01"},
  };
  std::mt19937 random(20240611);
  for (int i = 0; i < 200; ++i) {
    std::string body(random() % 64, '\0');
    for (char& c : body) c = static_cast<char>(random());
    if (i % 2 == 0 && body.size() >= 4) body.replace(0, 4, "\x80\x01\x00\x01");
    rows.push_back({"random", Frame(body)});
  }
  for (const Bad& row : rows) {
    EXPECT_TRUE(ServerClosesAfter(server.getPort(), row.bytes)) << row.name;
    EXPECT_EQ(good.engine->getMinApiVersion(), 1) << "after " << row.name;
  }
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 1; }, 10s));
}

TEST_F(RpcServerTest, AKilledClientLeavesItsPlaceAndTheOthersServed) {
  RawClient other(server.getPort());
  other.Start(kOutsideKey);
  const std::uint16_t port = server.getPort();
  const pid_t child = rpctest::ForkConnectedPeer([port] {
    static RawClient doomed(port);
    doomed.Start(kOutsideKey);
  });
  ASSERT_GT(child, 0);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 2; }, 10s));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 1; }, 10s));
  EXPECT_NO_THROW(other.engine->isSignedIn());
}

}  // namespace
