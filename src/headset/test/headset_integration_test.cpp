// The headset integration against the engine's RPC server: which built-in
// client it switches off when an outside application brings its own
// integration for a vendor, and the start and stop of its connectors.
#include <gtest/gtest.h>

#include "fixtures/headset/fake_jabra_library.h"
#include "fixtures/headset/fake_spokes_runtime.h"
#include "headset/headset_integration.h"
#include "rpc_rig.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;

class HeadsetIntegrationTest : public headsettest::RpcRig {
 protected:
  // The integration without connectors: only its watch of the clients.
  std::unique_ptr<mdl::HeadsetIntegration> Watching() {
    auto integration = std::make_unique<mdl::HeadsetIntegration>(server, mdl::HeadsetLibraries{});
    integration->Start();
    return integration;
  }
};

// Which outside client (vendor id, client id, type) switches which built-in one off.
struct OutsideRow {
  const char* name;
  const char* vendorId;
  const char* clientId;
  int clientType;
  bool jabraOff;
  bool plantronicsOff;
};

class HeadsetOutsideClientTest : public HeadsetIntegrationTest, public ::testing::WithParamInterface<OutsideRow> {};

TEST_P(HeadsetOutsideClientTest, SwitchesOffTheBuiltInClientOfTheVendorItNames) {
  const OutsideRow& row = GetParam();
  const auto integration = Watching();
  auto jabra = Client("brisol.com", "varko-jabra-headset");
  auto plantronics = Client("brisol.com", "varko-plantronics-headset");
  auto outside = Client(row.vendorId, row.clientId, row.clientType);
  EXPECT_EQ(Enabled(*jabra), !row.jabraOff);
  EXPECT_EQ(Enabled(*plantronics), !row.plantronicsOff);
  EXPECT_TRUE(Enabled(*outside));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeadsetOutsideClientTest,
    ::testing::Values(OutsideRow{"JabraInTheClientId", "other.example", "my-jabra-app", 1, true, false},
                      OutsideRow{"JabraOfAnotherType", "other.example", "my-jabra-app", 2, false, false},
                      OutsideRow{"PlantronicsInTheVendorIdAnyCase", "PlantRonics Inc", "softphone", 1, false, true},
                      OutsideRow{"BothNamed", "jabra.example", "plantronics-bridge", 1, true, true},
                      OutsideRow{"BuiltInClientIdWithAForeignVendor", "other.example", "varko-jabra-headset", 1,
                                 false, false},
                      OutsideRow{"NamesNeither", "other.example", "softphone", 1, false, false}),
    [](const ::testing::TestParamInfo<OutsideRow>& info) { return std::string(info.param.name); });

TEST_F(HeadsetIntegrationTest, ABuiltInClientConnectingAfterAnOutsideOneIsSwitchedOffAtOnce) {
  const auto integration = Watching();
  auto outside = Client("other.example", "JABRA-bridge");
  auto jabra = Client("brisol.com", "varko-jabra-headset");
  auto plantronics = Client("brisol.com", "varko-plantronics-headset");
  EXPECT_FALSE(Enabled(*jabra));
  EXPECT_TRUE(Enabled(*plantronics));
}

TEST_F(HeadsetIntegrationTest, DisablingAVendorSwitchesOffOnlyTheClientsAlreadyConnected) {
  mdl::HeadsetIntegration integration(server, mdl::HeadsetLibraries{});
  auto before = Client("brisol.com", "varko-jabra-headset");
  auto plantronics = Client("brisol.com", "varko-plantronics-headset");
  integration.DisableJabra();
  integration.Start();
  auto after = Client("brisol.com", "varko-jabra-headset");
  EXPECT_FALSE(Enabled(*before));
  EXPECT_TRUE(Enabled(*after));
  EXPECT_TRUE(Enabled(*plantronics));
}

TEST_F(HeadsetIntegrationTest, MakesPlantronicsThenJabraUnlessDisabledAndStopsThem) {
  testsupport::ManualTimerSource timers;
  headset::ConnectorOptions options;
  options.busAddress = bus.Address();
  options.timers = &timers;
  auto library = std::make_shared<testsupport::FakeJabraLibrary>();
  auto runtime = std::make_shared<testsupport::FakeSpokesRuntime>();
  mdl::HeadsetLibraries libraries{[library] { return library; }, [runtime] { return runtime; }};
  {
    mdl::HeadsetIntegration integration(server, libraries, options);
    integration.Stop();  // before any start: nothing
    integration.Start();
    ASSERT_EQ(integration.Connectors().size(), 2u);
    EXPECT_NE(dynamic_cast<headset::RpcConnector*>(integration.Connectors()[0].get()), nullptr);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 2; }, 10s));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return library->Initialized() && runtime->SinkCount() == 1; }, 10s));
    integration.Stop();
    integration.Stop();
    EXPECT_TRUE(integration.Connectors().empty());
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 0; }, 10s));
    EXPECT_FALSE(library->Initialized()) << "the library outlived its connector";
    EXPECT_EQ(runtime->Calls().back(), "ShutDownSpokesRuntime");
  }
  mdl::HeadsetIntegration integration(server, libraries, options);
  integration.DisablePlantronics();
  integration.Start();
  ASSERT_EQ(integration.Connectors().size(), 1u);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 1 && library->Initialized(); }, 10s));
  std::string clientId;
  server.forEachEngineHandler([&](api::EngineHandler& handler) { clientId = handler.getClientId(); });
  EXPECT_EQ(clientId, "varko-jabra-headset");
}

}  // namespace
