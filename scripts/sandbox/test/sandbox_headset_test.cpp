// The built-in headset connectors on the real engine signed in to the
// sandbox, reaching it through its RPC server as the program has them:
// alice's call to bob rings on bob's headsets and is answered, muted and
// hung up from them; a headset unplugged in the middle of a call and
// plugged in again still ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/audio/isound_settings.h"
#include "fixtures/headset/fake_jabra_library.h"
#include "fixtures/headset/fake_spokes_runtime.h"
#include "headset/headset_integration.h"
#include "private_session_bus.h"
#include "rpc/server/rpcserver.h"
#include "sandbox_program.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/spawned_process.h"

namespace {

using namespace std::chrono_literals;
using namespace sandboxtest;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The number of the call the headset control last heard of in a line like "incomingCall 3 0".
std::int32_t NumberIn(const std::vector<std::string>& lines, const std::string& what) {
  for (const auto& line : lines) {
    if (line.rfind(what + " ", 0) == 0) return std::stoi(line.substr(what.size() + 1));
  }
  return -1;
}

class SandboxHeadsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.Start());
    server.setBusAddress(bus.Address());
    server.startWithTcp(program.account, testsupport::FreeTcpPort());
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.getServiceId() != 0; }, 10s));
    testsupport::FakeJabraDevice headset;
    headset.info.deviceID = 1;
    headset.info.deviceName = L"Desk headset";
    jabra->Plug(headset);
    headset::ConnectorOptions options;
    options.busAddress = bus.Address();
    options.timers = &timers;
    integration = std::make_unique<mdl::HeadsetIntegration>(
        server, mdl::HeadsetLibraries{[this] { return jabra; }, [this] { return plantronics; }}, options);
    integration->Start();
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] {
          for (const auto& connector : integration->Connectors()) {
            if (!static_cast<headset::RpcConnector&>(*connector).Connected()) return false;
          }
          return jabra->Initialized() && plantronics->SinkCount() == 1;
        },
        10s));
    testsupport::RunLoopUntil([&] { return jabra->Idle(); }, 10s);
  }

  void TearDown() override {
    integration.reset();
    server.stop();
    program.Stop();
  }

  // alice calls bob from the terminal demonstration.
  std::unique_ptr<testsupport::SpawnedProcess> AliceCalls() {
    const std::string command = sandbox.SignInCommand("alice", sandbox.Password("alice"),
                                                      sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"], 60,
                                                      "--call sip:bob@127.0.0.1");
    return std::make_unique<testsupport::SpawnedProcess>(std::vector<std::string>{"/bin/sh", "-c", "exec " + command},
                                                         (program.home.Path() / "alice.out").string());
  }
  std::vector<mdl::ILocalCallChannel::Ptr> Calls() { return program.account->GetLocalCallManager()->GetChannels(); }
  bool MicMuted() { return program.engine->GetSoundSettings()->GetMicMute(); }

  SandboxProgram program;
  Sandbox& sandbox = program.sandbox;
  testsupport::PrivateSessionBus bus;
  api::RpcServer server;
  testsupport::ManualTimerSource timers;
  std::shared_ptr<testsupport::FakeJabraLibrary> jabra = std::make_shared<testsupport::FakeJabraLibrary>();
  std::shared_ptr<testsupport::FakeSpokesRuntime> plantronics = std::make_shared<testsupport::FakeSpokesRuntime>();
  std::unique_ptr<mdl::HeadsetIntegration> integration;
};

TEST_F(SandboxHeadsetTest, JabraRingsThenAnswersMutesAndHangsUpAnIncomingCall) {
  const auto alice = AliceCalls();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "Ringer 1 on"); }, 30s))
      << ReadFile(program.home.Path() / "alice.out") << sandbox.Logs();
  ASSERT_EQ(Calls().size(), 1u);
  const auto call = Calls().front();
  EXPECT_FALSE(call->IsTalking());
  // The other headset heard of it too.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return plantronics->Ringing(); }, 10s));
  jabra->TakeCommands();

  jabra->Press(1, jabra::OffHook, true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->IsTalking(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] {
        const auto commands = jabra->Commands();
        return Has(commands, "OffHook 1 on") && Has(commands, "Ringer 1 off");
      },
      10s));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return plantronics->InCall() && !plantronics->Ringing(); }, 10s));

  jabra->Press(1, jabra::Mute, true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return MicMuted(); }, 10s));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "Mute 1 on") && plantronics->Muted(); }, 10s));
  jabra->Press(1, jabra::Mute, false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !MicMuted(); }, 10s));

  jabra->TakeCommands();
  jabra->Press(1, jabra::OffHook, false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Calls().empty(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "OffHook 1 off"); }, 10s));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !plantronics->InCall(); }, 10s));
}

TEST_F(SandboxHeadsetTest, PlantronicsAnswersAndEndsAnIncomingCall) {
  const auto alice = AliceCalls();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return plantronics->Ringing(); }, 30s))
      << ReadFile(program.home.Path() / "alice.out") << sandbox.Logs();
  const std::int32_t number = NumberIn(plantronics->Calls(), "incomingCall");
  ASSERT_GE(number, 0);
  const auto call = Calls().front();

  plantronics->Report(plantronics::spokes::CALL_STATE_ACCEPT_CALL, number);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->IsTalking(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Has(plantronics->Calls(), "answeredCall " + std::to_string(number)); }, 10s));
  plantronics->Report(plantronics::spokes::CALL_STATE_MUTEON, 0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return MicMuted(); }, 10s));
  plantronics->Report(plantronics::spokes::CALL_STATE_MUTEOFF, 0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !MicMuted(); }, 10s));

  plantronics->Report(plantronics::spokes::CALL_STATE_TERMINATE_CALL, number);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Calls().empty(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Has(plantronics->Calls(), "terminateCall " + std::to_string(number)); }, 10s));
  // The Jabra headset stopped ringing and went on hook with it.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "OffHook 1 off"); }, 10s));
}

TEST_F(SandboxHeadsetTest, AHeadsetUnpluggedMidCallAndPluggedInAgainEndsTheCall) {
  const auto call =
      program.account->GetLocalCallManager()->CreateOutgoing(resip::NameAddr(resip::Data("<sip:tone@127.0.0.1>")), false);
  ASSERT_TRUE(call);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->IsTalking(); }, 15s)) << sandbox.Logs();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "OffHook 1 on"); }, 10s));
  jabra->Unplug(1);
  testsupport::FakeJabraDevice again;
  again.info.deviceID = 2;
  again.info.deviceName = L"Desk headset";
  jabra->Plug(again);
  testsupport::RunLoopUntil([&] { return jabra->Idle(); }, 10s);
  // Flash holds the call from the headset plugged in again.
  jabra->Press(2, jabra::Flash, true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "Hold 2 on"); }, 15s)) << sandbox.Logs();
  jabra->Press(2, jabra::Flash, true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "Hold 2 off"); }, 15s)) << sandbox.Logs();
  jabra->Press(2, jabra::OffHook, false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Calls().empty(); }, 15s)) << sandbox.Logs();
}

}  // namespace
