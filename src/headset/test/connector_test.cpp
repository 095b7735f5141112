// The two connectors as RPC clients of the engine's server: they connect to
// their own process's service only, try again after a connection that
// failed, come back with the engine, and end without waiting for a request
// the engine cannot answer.
#include <gtest/gtest.h>

#include <thread>

#include "fixtures/headset/fake_jabra_library.h"
#include "fixtures/headset/fake_spokes_runtime.h"
#include "headset/headset_identity.h"
#include "headset/jabra/jabra_connector.h"
#include "headset/plantronics/plantronics_connector.h"
#include "rpc_rig.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;

testsupport::FakeJabraDevice Headset(std::uint16_t id) {
  testsupport::FakeJabraDevice device;
  device.info.deviceID = id;
  device.info.deviceName = L"Headset";
  return device;
}

class ConnectorTest : public headsettest::RpcRig {
 protected:
  headset::ConnectorOptions Options() {
    headset::ConnectorOptions options;
    options.busAddress = bus.Address();
    options.timers = &timers;
    return options;
  }
  std::unique_ptr<jabra::JabraConnector> Jabra() {
    return std::make_unique<jabra::JabraConnector>(server, library, Options());
  }

  testsupport::ManualTimerSource timers;
  std::shared_ptr<testsupport::FakeJabraLibrary> library = std::make_shared<testsupport::FakeJabraLibrary>();
};

TEST_F(ConnectorTest, ConnectsToItsOwnEngineWithTheBuiltInIdentity) {
  const auto connector = Jabra();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connector->Connected(); }, 10s));
  std::string vendor, client;
  int type = 0;
  server.forEachEngineHandler([&](api::EngineHandler& handler) {
    vendor = handler.getVendorId();
    client = handler.getClientId();
    type = handler.getClientType();
  });
  EXPECT_EQ(vendor, "brisol.com");
  EXPECT_EQ(client, "varko-jabra-headset");
  EXPECT_EQ(type, 1);
  connector->stop();
}

TEST_F(ConnectorTest, RefusesAnEngineOfAnotherProcess) {
  // Another engine on the same bus: its service id is not this server's.
  api::RpcServer other;
  other.setBusAddress(bus.Address());
  other.startWithTcp(account, testsupport::FreeTcpPort());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return other.getServiceId() != 0; }, 10s));
  auto runtime = std::make_shared<testsupport::FakeSpokesRuntime>();
  plantronics::PlantronicsConnector connector(server, [runtime] { return runtime; }, Options());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connector.Connected(); }, 10s));
  std::size_t others = 0;
  other.forEachEngineHandler([&](api::EngineHandler&) { ++others; });
  EXPECT_EQ(others, 0u);
  EXPECT_EQ(Handlers(), 1u);
  connector.stop();
  other.stop();
}

// The first connection fails as the headsets cannot be listed: the
// connector asks the engine to announce itself again later, and connects.
TEST_F(ConnectorTest, TriesAgainAfterAConnectionThatFailed) {
  library->initializeFailures = 1;
  library->Plug(Headset(1));
  const auto connector = Jabra();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return library->InitializeCount() == 1 && timers.Pending() == 1; }, 10s));
  EXPECT_FALSE(connector->Connected());
  timers.Advance(headset::kRetryDelayMs);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connector->Connected() && library->Initialized(); }, 10s));
  EXPECT_EQ(library->InitializeCount(), 2);
  // The failed connection is gone, the new one counts once.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 1; }, 10s));
  connector->stop();
}

TEST_F(ConnectorTest, ASwitchedOffClientIsNotTriedAgain) {
  const auto subscription = server.connectClientStarted([](api::EngineHandler& client) {
    if (client.getClientId() == headset::kJabraClientId) client.setEnabled(false);
  });
  const auto connector = Jabra();
  // Its event channel was refused, so no manager came up and no retry waits.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connector->ConnectionErrors() == 1; }, 10s));
  testsupport::RunLoopFor(10ms);
  EXPECT_FALSE(connector->Connected());
  EXPECT_EQ(timers.Pending(), 0u);
  connector->stop();
}

TEST_F(ConnectorTest, ComesBackWhenTheEngineStartsAgain) {
  library->Plug(Headset(1));
  const auto connector = Jabra();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connector->Connected(); }, 10s));
  server.stop();
  // The connector notices the loss first and ends the vendor's library
  // after it.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !connector->Connected() && !library->Initialized(); }, 10s))
      << "connected " << connector->Connected() << ", library initialized " << library->Initialized();
  Start();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connector->Connected() && library->Initialized(); }, 10s));
  EXPECT_EQ(library->InitializeCount(), 2);
  connector->stop();
}

// A button's request waits for the GUI thread at the engine while the GUI
// thread ends the connector: the request is cut short, nothing deadlocks.
TEST_F(ConnectorTest, EndsWhileAButtonsRequestWaitsForTheGuiThread) {
  library->Plug(Headset(1));
  auto connector = Jabra();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connector->Connected() && library->Initialized(); }, 10s));
  testsupport::RunLoopUntil([&] { return library->Idle(); }, 10s);
  // Mute goes to the engine whatever the calls are.
  library->Press(1, jabra::Mute, true);
  // The loop stands still from here: the request cannot be answered.
  while (library->Idle()) std::this_thread::yield();
  connector->stop();
  connector.reset();
  EXPECT_FALSE(library->Initialized());
  EXPECT_TRUE(library->Idle());
}

TEST_F(ConnectorTest, PlantronicsEndsWhileARequestWaitsForTheGuiThread) {
  auto runtime = std::make_shared<testsupport::FakeSpokesRuntime>();
  auto connector = std::make_unique<plantronics::PlantronicsConnector>(server, [runtime] { return runtime; }, Options());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connector->Connected() && runtime->SinkCount() == 1; }, 10s));
  runtime->Report(plantronics::spokes::CALL_STATE_MUTEON, 0);
  while (runtime->Idle()) std::this_thread::yield();
  connector.reset();
  EXPECT_EQ(runtime->SinkCount(), 0u);
  EXPECT_EQ(runtime->Calls().back(), "ShutDownSpokesRuntime");
}

}  // namespace
