// The RPC server and the client library's event servers beside other
// programs on the ports they would take, and under a flood of connections:
// the port is chosen by binding it, nothing waits for a neighbour, every
// listener keeps accepting. Runs in a network namespace of its own
// (own_network.sh), where the neighbours meet only what is tested here.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "client/api/varko_client.h"
#include "client/api/varko_engine.h"
#include "client/priv/event_router.h"
#include "private_session_bus.h"
#include "rpc/registry/rpc_service.h"
#include "rpc/server/rpcserver.h"
#include "rpc_idl/EngineEvents.h"
#include "rpc_test_support.h"
#include "support/glib_loop.h"
#include "support/neighbour.h"
#include "support/rpc_application.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Neighbour;

const char kKey[] = "neighbour-test-key";

// Heard engine events, for the library's client.
class Heard : public varko::remoting::EngineEventsIf {
 public:
  explicit Heard(std::shared_ptr<std::atomic<int>> signedIn) : signedIn_(std::move(signedIn)) {}
  void onSigningIn() override {}
  void onSigningInFailed(varko::remoting::SigningInFailure) override {}
  void onSignedIn() override { ++*signedIn_; }
  void onSigningOut(varko::remoting::SignoutReason) override {}
  void onSignedOut(varko::remoting::SignoutReason) override {}

 private:
  std::shared_ptr<std::atomic<int>> signedIn_;
};

// Whether a connect to the port completes within the time, as a client's
// would (a full queue drops the SYN, and the connect waits minutes).
bool ConnectsAtOnce(std::uint16_t port, std::chrono::milliseconds within = 2s) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool done = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!done && errno == EINPROGRESS) {
    pollfd writable{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    done = ::poll(&writable, 1, static_cast<int>(within.count())) == 1 &&
           ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  ::close(fd);
  return done;
}

// How long `what` took on this thread: the server's start and stop belong
// to its GUI thread, which is this one. A guard against a wait for a
// neighbour (minutes: a SYN's retries), far above what they take.
std::chrono::milliseconds Took(const std::function<void()>& what) {
  const auto start = std::chrono::steady_clock::now();
  what();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

struct Row {
  const char* name;
  Neighbour::Kind kind;
  std::uint16_t first, last;
  const char* user;  // empty: this user
};

// What a neighbour does on the ports the server and the client's event
// server would take. For each: the server starts at once on a port of its
// own, a client finds it, connects and hears its events over TCP (its event
// server beside the same neighbour), and the server stops at once.
TEST(NeighbourTest, TheServerAndItsClientsWorkBesideWhateverHoldsTheirPorts) {
  const Row rows[] = {
      {"listeners that never accept, their queues full", Neighbour::Kind::FullQueue, varko::kFirstPort,
       varko::kFirstPort + 3, ""},
      {"listeners that accept and never answer", Neighbour::Kind::Silent, varko::kFirstPort, varko::kFirstPort + 3, ""},
      {"listeners that accept and close", Neighbour::Kind::Closes, varko::kFirstPort, varko::kFirstPort + 3, ""},
      {"ports another user bound and does not listen on", Neighbour::Kind::Bound, varko::kFirstPort,
       varko::kFirstPort + 3, "nobody"},
      {"ports another user listens on and never accepts", Neighbour::Kind::Listens, varko::kFirstPort,
       varko::kFirstPort + 3, "nobody"},
      {"every port of the range taken", Neighbour::Kind::Listens, varko::kFirstPort, varko::kLastPort, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string whyNot = Neighbour::WhyNot(*row.user != 0);
    if (!whyNot.empty()) {
      std::printf("Skipped \"%s\": %s\n", row.name, whyNot.c_str());
      continue;
    }
    Neighbour neighbour(row.kind, row.first, row.last, row.user);
    ASSERT_TRUE(neighbour.Ready());
    testsupport::PrivateSessionBus bus;
    auto account = boost::make_shared<rpctest::EventAccount>();
    auto server = std::make_shared<api::RpcServer>();
    server->setBusAddress(bus.Address());
    server->setAcceptedApiKeys({kKey});
    EXPECT_LT(Took([&] { server->startWithTcp(account); }), 2s) << "the start waited for the neighbour";
    const std::uint16_t port = server->getPort();
    EXPECT_TRUE(port < row.first || port > row.last) << port;
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server->getServiceId() != 0; }, 10s));

    auto state = std::make_shared<testsupport::RpcApplication::State>();
    auto engine = varko::VarkoEngine::create(bus.Address());
    engine->setEventListener(new testsupport::RpcApplication(state));
    engine->start(varko::remoting::ClientTypeHeadset, kKey, "example.org", "Example", "example-client", "Example");
    std::shared_ptr<varko::VarkoClient> client;
    std::string error;
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return (client = state->Client(&error)) || !error.empty(); }, 5s));
    ASSERT_TRUE(client) << error;
    // Its event server, over TCP, beside the same neighbour.
    auto signedIn = std::make_shared<std::atomic<int>>(0);
    client->getCallService()->setEngineEventsHandler(new Heard(signedIn));
    account->Fire(mdl::UserAccountEvent::SignedIn);
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return signedIn->load() > 0; }, 5s));
    client.reset();

    EXPECT_LT(Took([&] { engine->stop(); }), 2s) << "the client's stop waited";
    EXPECT_LT(Took([&] { server->stop(); }), 2s) << "the server's stop waited";
  }
}

// The fixed port of the command line: taken by a neighbour, the start says
// so at once; free, the server takes it.
TEST(NeighbourTest, AFixedPortHeldByANeighbourIsRefusedAtOnce) {
  const std::string whyNot = Neighbour::WhyNot();
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  const std::uint16_t port = varko::kFirstPort + 500;
  for (const Neighbour::Kind kind : {Neighbour::Kind::FullQueue, Neighbour::Kind::Bound}) {
    SCOPED_TRACE(Neighbour::Name(kind));
    Neighbour neighbour(kind, port, port);
    ASSERT_TRUE(neighbour.Ready());
    auto account = boost::make_shared<rpctest::EventAccount>();
    auto server = std::make_shared<api::RpcServer>();
    server->setBusAddress("unix:path=/nonexistent");
    std::string error;
    EXPECT_LT(Took([&] {
                try {
                  server->startWithTcp(account, port);
                } catch (const std::exception& e) {
                  error = e.what();
                }
              }),
              2s);
    EXPECT_EQ(error, "Could not register the service since the requested port is not available");
    EXPECT_FALSE(server->isRunning());
  }
  auto server = std::make_shared<api::RpcServer>();
  server->setBusAddress("unix:path=/nonexistent");
  server->startWithTcp(boost::make_shared<rpctest::EventAccount>(), port);
  EXPECT_EQ(server->getPort(), port);
  server->stop();
}

// Another program floods a listener of ours with connections it never uses,
// as this user or as another: the listener keeps accepting, so a client's
// connect still completes at once. Another user's are closed as they come,
// and the RPC server answers the client meanwhile; this user's beyond what
// the server holds are closed at once too, and the server answers once the
// flood is over. An event server busy with the engine's connection hears it
// on either way.
TEST(NeighbourTest, AListenerFloodedWithIdleConnectionsStillServes) {
  for (const char* user : {"", "nobody"}) {
    SCOPED_TRACE(*user ? "another user floods" : "this user floods");
    const std::string whyNot = Neighbour::WhyNot(*user != 0);
    if (!whyNot.empty()) {
      std::printf("Skipped: %s\n", whyNot.c_str());
      continue;
    }
    {
      auto account = boost::make_shared<rpctest::EventAccount>();
      api::RpcServer server;
      server.setBusAddress("unix:path=/nonexistent");
      server.startWithTcp(account);
      auto flood = std::make_unique<Neighbour>(Neighbour::Kind::Floods, server.getPort(), server.getPort(), user);
      ASSERT_TRUE(flood->Ready());
      EXPECT_TRUE(ConnectsAtOnce(server.getPort()));
      if (*user == 0) {
        flood.reset();
        // This user's flood is over once the server has taken the
        // connections it left queued: until then a client past the queue is
        // closed at once, as the flood's were (seen under load: "No more data
        // to read."). Another user's never queue: served at the first try.
        int version = 0;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (version == 0 && std::chrono::steady_clock::now() < until) {
          try {
            rpctest::RawClient client(server.getPort());
            version = client.engine->getMinApiVersion();
          } catch (const apache::thrift::TException&) {
            std::this_thread::sleep_for(50ms);
          }
        }
        EXPECT_GE(version, 1);
      } else {
        rpctest::RawClient client(server.getPort());
        EXPECT_GE(client.engine->getMinApiVersion(), 1);
      }
      server.stop();
    }
    {
      auto signedIn = std::make_shared<std::atomic<int>>(0);
      auto router = std::make_shared<varko::priv::EventRouter>();
      router->setEngineEvents(new Heard(signedIn));
      router->startWithTcp();
      // The engine's connection, served while the flood comes.
      auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", router->getPort());
      auto transport = std::make_shared<apache::thrift::transport::TFramedTransport>(socket);
      varko::remoting::EngineEventsClient events(std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(
          std::make_shared<apache::thrift::protocol::TBinaryProtocol>(transport), "EngineEvents"));
      transport->open();
      events.onSignedIn();
      ASSERT_TRUE(testsupport::RunLoopUntil([&] { return signedIn->load() == 1; }, 5s));
      Neighbour flood(Neighbour::Kind::Floods, router->getPort(), router->getPort(), user);
      ASSERT_TRUE(flood.Ready());
      EXPECT_TRUE(ConnectsAtOnce(router->getPort())) << "the event server's queue filled";
      events.onSignedIn();
      EXPECT_TRUE(testsupport::RunLoopUntil([&] { return signedIn->load() == 2; }, 5s));
      transport->close();
      EXPECT_LT(Took([&] { router->stop(); }), 2s);
    }
  }
}

}  // namespace
