// The built-in headset connectors on the real engine signed in to the
// sandbox, reaching it through its RPC server as the program has them:
// alice's call to bob rings on bob's headsets and is answered, muted and
// hung up from them; a headset unplugged in the middle of a call and
// plugged in again still ends it. First over in-memory libraries, then over
// the program's own HID layer with recorded headsets replayed on its nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <boost/algorithm/string/join.hpp>

#include "brisolutils/logging.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/audio/isound_settings.h"
#include "fixtures/headset/fake_jabra_library.h"
#include "fixtures/headset/fake_spokes_runtime.h"
#include "headset/headset_integration.h"
#include "headset_fixtures.h"
#include "platform/hid/headset_libraries.h"
#include "platform/hid/replay_hid.h"
#include "private_session_bus.h"
#include "rpc/server/rpcserver.h"
#include "sandbox_program.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

using namespace std::chrono_literals;
using namespace sandboxtest;

// One sandbox for each suite's cases: each case's engine signs bob in, its
// calls (alice's from her desk phone, bob's to tone) end within it, and
// it signs out; nothing stays on the server.
[[maybe_unused]] const bool kHeadsetSuitesShareASandbox =
    SuiteShared::Share("SandboxHeadsetTest") && SuiteShared::Share("SandboxReplayedHeadsetTest");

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

// The program signed in to the sandbox with its RPC server and the headset
// integration over the libraries a test gives.
class SandboxHeadsetRig : public ::testing::Test {
 protected:
  void StartWith(mdl::HeadsetLibraries libraries) {
    // The engine's and the connectors' records, for what a failed wait
    // says (the engine's log goes nowhere else in a test).
    logging->EnableFileOutput((program.home.Path() / "logs").wstring(), L"case", "");
    ASSERT_TRUE(program.Start());
    server.setBusAddress(bus.Address());
    server.startWithTcp(program.account, testsupport::FreeTcpPort());
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.getServiceId() != 0; }, 10s));
    headset::ConnectorOptions options;
    options.busAddress = bus.Address();
    options.timers = &timers;
    integration = std::make_unique<mdl::HeadsetIntegration>(server, std::move(libraries), options);
    integration->Start();
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] {
          for (const auto& connector : integration->Connectors()) {
            if (!static_cast<headset::RpcConnector&>(*connector).Connected()) return false;
          }
          return true;
        },
        10s));
  }

  void TearDown() override {
    integration.reset();
    server.stop();
    program.Stop();
    logging->DisableFileOutput();
  }

  // The headset channel's records so far, one a line.
  std::string HeadsetLog() {
    logging->FlushLogFiles();
    std::string lines;
    for (const auto& file : fs::directory_iterator(program.home.Path() / "logs")) {
      std::istringstream records(ReadFile(file.path()));
      for (std::string line; std::getline(records, line);) {
        if (line.find("|headset|") != std::string::npos) lines += line + "\n";
      }
    }
    return lines;
  }

  // alice's desk phone calls bob and stays in the call until bob's side
  // ends it. (The terminal demonstration hangs up as soon as it hears the
  // call's first sound: on a busy machine that came before the headset's
  // own hang-up, and the case lost its call.)
  void DeskPhoneCallsBob() {
    const Outcome call = sandbox.Script("device-call bob");
    ASSERT_EQ(call.status, 0) << call.output;
  }
  std::vector<mdl::ILocalCallChannel::Ptr> Calls() { return program.account->GetLocalCallManager()->GetChannels(); }
  bool MicMuted() { return program.engine->GetSoundSettings()->GetMicMute(); }

  boost::shared_ptr<brisol::Logging> logging = brisol::Logging::Instance();
  SandboxProgram program;
  Sandbox& sandbox = program.sandbox;
  testsupport::PrivateSessionBus bus;
  api::RpcServer server;
  testsupport::ManualTimerSource timers;
  std::unique_ptr<mdl::HeadsetIntegration> integration;
};

class SandboxHeadsetTest : public SandboxHeadsetRig {
 protected:
  void SetUp() override {
    testsupport::FakeJabraDevice headset;
    headset.info.deviceID = 1;
    headset.info.deviceName = L"Desk headset";
    jabra->Plug(headset);
    StartWith(mdl::HeadsetLibraries{[this] { return jabra; }, [this] { return plantronics; }});
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return jabra->Initialized() && plantronics->SinkCount() == 1; }, 10s));
    testsupport::RunLoopUntil([&] { return jabra->Idle(); }, 10s);
  }

  std::shared_ptr<testsupport::FakeJabraLibrary> jabra = std::make_shared<testsupport::FakeJabraLibrary>();
  std::shared_ptr<testsupport::FakeSpokesRuntime> plantronics = std::make_shared<testsupport::FakeSpokesRuntime>();
};

TEST_F(SandboxHeadsetTest, JabraRingsThenAnswersMutesAndHangsUpAnIncomingCall) {
  ASSERT_NO_FATAL_FAILURE(DeskPhoneCallsBob());
  // What the headsets were told and what their connectors logged.
  const auto told = [&] {
    return "Jabra: " + boost::algorithm::join(jabra->Commands(), ", ") +
           "\nPlantronics: " + boost::algorithm::join(plantronics->Calls(), ", ") + "\n" + HeadsetLog();
  };
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "Ringer 1 on"); }, 30s))
      << sandbox.Logs();
  ASSERT_EQ(Calls().size(), 1u);
  const auto call = Calls().front();
  EXPECT_FALSE(call->IsTalking());
  // The other headset heard of it too.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return plantronics->Ringing(); }, 10s)) << told();
  jabra->TakeCommands();

  jabra->Press(1, jabra::OffHook, true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->IsTalking(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] {
        const auto commands = jabra->Commands();
        return Has(commands, "OffHook 1 on") && Has(commands, "Ringer 1 off");
      },
      10s))
      << told();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return plantronics->InCall() && !plantronics->Ringing(); }, 10s))
      << told();

  jabra->Press(1, jabra::Mute, true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return MicMuted(); }, 10s));
  EXPECT_TRUE(
      testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "Mute 1 on") && plantronics->Muted(); }, 10s))
      << told();
  jabra->Press(1, jabra::Mute, false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !MicMuted(); }, 10s));

  jabra->TakeCommands();
  jabra->Press(1, jabra::OffHook, false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Calls().empty(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "OffHook 1 off"); }, 10s)) << told();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !plantronics->InCall(); }, 10s)) << told();
}

TEST_F(SandboxHeadsetTest, PlantronicsAnswersAndEndsAnIncomingCall) {
  ASSERT_NO_FATAL_FAILURE(DeskPhoneCallsBob());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return plantronics->Ringing(); }, 30s))
      << sandbox.Logs();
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
  // The connected event has reached the headset (its ringer goes off then):
  // the call is the headset's current one, no longer the one being set up.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Has(jabra->Commands(), "Ringer 1 off"); }, 10s));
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

// The recorded headsets of both vendors on the HID layer's replay bus: the
// same call, driven by their reports, their indicators read from the
// output reports the program writes.
class SandboxReplayedHeadsetTest : public SandboxHeadsetRig {
 protected:
  void SetUp() override {
    replay.Plug(jabra.info, jabra.descriptor);
    replay.Plug(plantronics.info, plantronics.descriptor);
    const hid::EnumeratorFactory enumerators = [this] { return replay.CreateEnumerator(); };
    StartWith(mdl::HeadsetLibraries{[enumerators] { return hid::CreateHidJabraLibrary(enumerators); },
                                    [enumerators] { return hid::CreateHidSpokesRuntime(enumerators); }});
  }

  // The indicator byte the program last wrote to a headset (report id, then
  // the bits); read without waiting, so that the loop keeps turning.
  std::uint8_t Lamps(const hidtest::RecordedHeadset& headset) {
    std::uint8_t& last = headset.info.path == jabra.info.path ? jabraLamps : plantronicsLamps;
    while (auto report = replay.NextOutput(headset.info.path, 0)) {
      if (report->size() >= 2) last = (*report)[1];
    }
    return last;
  }
  bool Lit(const hidtest::RecordedHeadset& headset, std::uint8_t bit) { return (Lamps(headset) & bit) != 0; }
  void Send(const hidtest::RecordedHeadset& headset, const char* report) {
    ASSERT_TRUE(replay.SendInput(headset.info.path, headset.Report(report))) << report;
  }

  // Jabra's report 3: bit 0 off-hook, 1 mute, 2 ring, 3 hold.
  static constexpr std::uint8_t kJabraOffHook = 0x01, kJabraMute = 0x02, kJabraRing = 0x04;
  // Plantronics' report 9: bit 0 ringer, 1 off-hook, 2 mute, 3 hold.
  static constexpr std::uint8_t kPlantronicsRing = 0x01, kPlantronicsOffHook = 0x02;

  const hidtest::RecordedHeadset& jabra = hidtest::Headset("jabra");
  const hidtest::RecordedHeadset& plantronics = hidtest::Headset("plantronics");
  hid::ReplayHidBus replay;
  std::uint8_t jabraLamps = 0, plantronicsLamps = 0;
};

TEST_F(SandboxReplayedHeadsetTest, ARecordedJabraHeadsetRingsAnswersMutesAndHangsUp) {
  ASSERT_NO_FATAL_FAILURE(DeskPhoneCallsBob());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Lit(jabra, kJabraRing); }, 30s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Lit(plantronics, kPlantronicsRing); }, 10s));
  ASSERT_EQ(Calls().size(), 1u);
  const auto call = Calls().front();

  Send(jabra, "hook-lifted");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->IsTalking(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Lit(jabra, kJabraOffHook) && !Lit(jabra, kJabraRing); }, 10s));
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] { return Lit(plantronics, kPlantronicsOffHook) && !Lit(plantronics, kPlantronicsRing); }, 10s));

  Send(jabra, "mute-pressed");
  Send(jabra, "mute-released");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return MicMuted(); }, 10s));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Lit(jabra, kJabraMute); }, 10s));
  Send(jabra, "mute-pressed");
  Send(jabra, "mute-released");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !MicMuted(); }, 10s));

  Send(jabra, "hook-dropped");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Calls().empty(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !Lit(jabra, kJabraOffHook); }, 10s));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !Lit(plantronics, kPlantronicsOffHook); }, 10s));
}

TEST_F(SandboxReplayedHeadsetTest, ARecordedPlantronicsHeadsetAnswersAndUnpluggedAndBackEndsTheCall) {
  ASSERT_NO_FATAL_FAILURE(DeskPhoneCallsBob());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Lit(plantronics, kPlantronicsRing); }, 30s))
      << sandbox.Logs();
  const auto call = Calls().front();
  Send(plantronics, "hook-lifted");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call->IsTalking(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Lit(plantronics, kPlantronicsOffHook); }, 10s));

  // Unplugged mid-call and plugged in again: it shows the call and ends it.
  replay.Unplug(plantronics.info.path);
  plantronicsLamps = 0;
  replay.Plug(plantronics.info, plantronics.descriptor);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Lit(plantronics, kPlantronicsOffHook); }, 10s));
  // The headset starts with its hook down: it is lifted before it is dropped.
  Send(plantronics, "hook-lifted");
  Send(plantronics, "hook-dropped");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Calls().empty(); }, 15s)) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !Lit(jabra, kJabraOffHook); }, 10s));
}

}  // namespace
