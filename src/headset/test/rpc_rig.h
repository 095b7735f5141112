#pragma once
// The engine's RPC server on a private session bus with an account whose
// events the test fires: what the connectors and the integration meet.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "private_session_bus.h"
#include "rpc/server/enginehandler.h"
#include "rpc/server/rpcserver.h"
#include "rpc_test_support.h"
#include "support/free_port.h"
#include "support/glib_loop.h"

namespace headsettest {

class RpcRig : public ::testing::Test {
 protected:
  static constexpr char kOutsideKey[] = "outside-headset-key";

  // One bus for the suite's cases: each case's engine and connectors leave
  // it as they found it (their names go with their connections), and the
  // connectors' suite runs 500 times over, a daemon's start a case.
  static void SetUpTestSuite() { sharedBus_ = std::make_unique<testsupport::PrivateSessionBus>(); }
  static void TearDownTestSuite() { sharedBus_.reset(); }

  void SetUp() override {
    server.setBusAddress(bus.Address());
    server.setAcceptedApiKeys({kOutsideKey});
    Start();
  }
  void TearDown() override { server.stop(); }

  void Start() {
    using namespace std::chrono_literals;
    server.startWithTcp(account, testsupport::FreeTcpPort());
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.getServiceId() != 0; }, 10s));
  }

  std::size_t Handlers() {
    std::size_t count = 0;
    server.forEachEngineHandler([&](api::EngineHandler&) { ++count; });
    return count;
  }

  // A bare client that announces the given identity.
  std::unique_ptr<rpctest::RawClient> Client(const std::string& vendorId, const std::string& clientId,
                                             int clientType = 1) {
    auto client = std::make_unique<rpctest::RawClient>(server.getPort());
    const std::string key = vendorId == "brisol.com" ? server.builtInApiKey() : std::string(kOutsideKey);
    client->engine->start(1, key, vendorId, "Vendor", clientType, clientId, "Client");
    return client;
  }
  // Whether the engine still takes the client's calls.
  static bool Enabled(rpctest::RawClient& client) {
    try {
      rpctest::OffTheLoop([&] { return client.calls->isSystemMicMuted(); });
      return true;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "The API has been disabled for this client.");
      return false;
    }
  }

  static inline std::unique_ptr<testsupport::PrivateSessionBus> sharedBus_;
  testsupport::PrivateSessionBus& bus = *sharedBus_;
  boost::shared_ptr<rpctest::EventAccount> account = boost::make_shared<rpctest::EventAccount>();
  api::RpcServer server;
};

}  // namespace headsettest
