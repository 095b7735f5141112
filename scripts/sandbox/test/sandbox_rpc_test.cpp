// Calls placed and controlled through the engine's RPC server, on the real
// engine signed in to the sandbox: by the program's own client library
// (found on the session bus, events over TCP or shared memory) and by an
// outside application written in Python on the same interface definition,
// which is also killed in the middle of a call.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "client/api/varko_client.h"
#include "client/api/varko_engine.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/root/engine.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/useraccount/user_account.h"
#include "media_harness.h"
#include "off_the_loop.h"
#include "private_session_bus.h"
#include "rpc_idl/CallLifecycleEvents.h"
#include "rpc_idl/CallStateEvents.h"
#include "rpc/server/enginehandler.h"
#include "rpc/server/rpcserver.h"
#include "sandbox_program.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/wave_file.h"
#include "sonvex/wave_file_device.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/scoped_env.h"
#include "support/spawned_process.h"

namespace {

using namespace std::chrono_literals;
using namespace sandboxtest;
using namespace varko::remoting;

// One sandbox for each suite's cases: each case's engine signs bob in,
// places and ends its own calls and signs out; nothing stays on the server.
[[maybe_unused]] const bool kRpcSuitesShareASandbox = SuiteShared::Share("SandboxRpcTest") &&
                                                      SuiteShared::Share("TcpAndSharedMemoryEvents/LibraryCallTest");
using rpctest::OffTheLoop;
using rpctest::WithoutTheLoop;

const char kKey[] = "sandbox-outside-key";
const char kTone[] = "sip:tone@127.0.0.1";

// Every call event a client heard, as "<event> <call id>[ <value>]".
class Heard {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool Has(const std::string& line) {
    const auto lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class StateLog : public CallStateEventsNull {
 public:
  explicit StateLog(std::shared_ptr<Heard> heard) : heard_(std::move(heard)) {}
  void onCallStateChanged(const std::string& id, CallState state) override {
    heard_->Add("state " + id + " " + std::to_string(state));
  }
  void onCalling(const std::string& id) override { heard_->Add("calling " + id); }
  void onConnected(const std::string& id) override { heard_->Add("connected " + id); }
  void onOnHold(const std::string& id) override { heard_->Add("onHold " + id); }
  void onTerminated(const std::string& id) override { heard_->Add("terminated " + id); }

 private:
  std::shared_ptr<Heard> heard_;
};

class LifecycleLog : public CallLifecycleEventsIf {
 public:
  explicit LifecycleLog(std::shared_ptr<Heard> heard) : heard_(std::move(heard)) {}
  void onCallCreated(const std::string& id) override { heard_->Add("created " + id); }
  void onCallTerminated(const std::string& id) override { heard_->Add("ended " + id); }

 private:
  std::shared_ptr<Heard> heard_;
};

class Connector : public varko::IVarkoEngineEvents {
 public:
  Connector(std::shared_ptr<Heard> heard, std::promise<std::shared_ptr<varko::VarkoClient>> connected)
      : heard_(std::move(heard)), connected_(std::move(connected)) {}
  bool shouldConnect(std::uint32_t, const std::string&) override { return !asked_.exchange(true); }
  void onConnected(std::uint32_t, std::shared_ptr<varko::VarkoClient> client) override {
    client->getCallService()->setCallLifecycleEventsHandler(new LifecycleLog(heard_));
    client->getCallService()->setCallStateEventsHandler(new StateLog(heard_));
    connected_.set_value(client);
  }
  void onConnectionError(std::uint32_t, const std::string& message) override {
    connected_.set_exception(std::make_exception_ptr(std::runtime_error(message)));
  }
  void onDisconnecting(std::uint32_t) override {}

 private:
  std::shared_ptr<Heard> heard_;
  std::promise<std::shared_ptr<varko::VarkoClient>> connected_;
  std::atomic<bool> asked_{false};
};

class SandboxRpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.Start());
    server.setBusAddress(bus.Address());
    server.setAcceptedApiKeys({kKey});
    // A port of the kernel's choice: tests in parallel never race for one of the range.
    server.startWithTcp(account, testsupport::FreeTcpPort());
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.getServiceId() != 0; }, 10s));
  }

  void TearDown() override {
    server.stop();
    program.Stop();
  }

  std::size_t Handlers() {
    std::size_t count = 0;
    server.forEachEngineHandler([&](api::EngineHandler&) { ++count; });
    return count;
  }

  // The Python client's lines until `last` (or the time runs out).
  std::vector<std::string> LinesUntil(testsupport::SpawnedProcess& client, const std::string& last) {
    std::vector<std::string> lines;
    testsupport::RunLoopUntil(
        [&] {
          if (auto line = client.ReadLine(5ms)) lines.push_back(*line);
          return !lines.empty() && lines.back().rfind(last, 0) == 0;
        },
        40s);
    return lines;
  }

  // The program's client library started on `library` and connected to the
  // server, its call events going to `heard`; null when it did not connect.
  std::shared_ptr<varko::VarkoClient> ConnectLibrary(varko::VarkoEngine& library, const std::shared_ptr<Heard>& heard) {
    std::promise<std::shared_ptr<varko::VarkoClient>> connected;
    auto connection = connected.get_future();
    library.setEventListener(new Connector(heard, std::move(connected)));
    library.start(ClientTypeHeadset, kKey, "example.org", "Example", "example-headset", "Example Headset");
    if (!testsupport::RunLoopUntil([&] { return connection.wait_for(0s) == std::future_status::ready; }, 10s)) {
      return nullptr;
    }
    return connection.get();
  }

  // Places a call to the sandbox's "tone" and waits until it is connected:
  // its id, or "" when it did not connect.
  std::string CallTone(varko::CallService& calls, Heard& heard) {
    OffTheLoop([&] { calls.placeCall(kTone); });
    if (!testsupport::RunLoopUntil([&] { return !heard.Lines().empty(); }, 15s)) return {};
    const std::string id = heard.Lines().front().substr(std::string("created ").size());
    if (!testsupport::RunLoopUntil([&] { return heard.Has("connected " + id); }, 15s)) return {};
    return id;
  }

  testsupport::SpawnedProcess PythonClient(const char* mode) {
    testsupport::ScopedEnv path("PYTHONPATH", VOZERUDIV_RPC_PYTHON);
    return testsupport::SpawnedProcess({"/usr/bin/python3", VOZERUDIV_RPC_PYTHON_CLIENT,
                                        std::to_string(server.getPort()), kKey, kTone, mode},
                                       (home.Path() / "python-client.log").string());
  }

  SandboxProgram program;
  Sandbox& sandbox = program.sandbox;
  testsupport::TempDir& home = program.home;
  boost::shared_ptr<mdl::UserAccount>& account = program.account;
  testsupport::PrivateSessionBus bus;
  api::RpcServer server;
};

class LibraryCallTest : public SandboxRpcTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LibraryCallTest, PlacesHoldsResumesAndHangsUpACallAndHearsItsEventsInOrder) {
  auto heard = std::make_shared<Heard>();
  const auto library = varko::VarkoEngine::create(bus.Address());
  library->setSharedMemoryEvents(GetParam());
  const auto client = ConnectLibrary(*library, heard);
  ASSERT_TRUE(client);
  varko::CallService& calls = *client->getCallService();

  const std::string id = CallTone(calls, *heard);
  ASSERT_FALSE(id.empty()) << sandbox.Logs();
  // The calls and their states are answered without the GUI thread, as the
  // client's last event told them.
  EXPECT_EQ(WithoutTheLoop([&] { return calls.getCallState(id); }), Connected);
  std::vector<std::string> ids;
  WithoutTheLoop([&] { calls.getCalls(ids); });
  EXPECT_EQ(ids, std::vector<std::string>{id});
  const std::string party = OffTheLoop([&] {
    std::string text;
    calls.getRemotePartyId(text, id);
    return text;
  });
  EXPECT_NE(party.find("tone"), std::string::npos) << party;

  OffTheLoop([&] { calls.holdCall(id); });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return heard->Has("onHold " + id); }, 15s)) << sandbox.Logs();
  EXPECT_EQ(WithoutTheLoop([&] { return calls.getCallState(id); }), OnHold);
  OffTheLoop([&] { calls.resumeCall(id); });
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        const auto lines = heard->Lines();
        return std::count(lines.begin(), lines.end(), "connected " + id) == 2;
      },
      15s))
      << sandbox.Logs();
  OffTheLoop([&] { calls.hangupCall(id); });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return heard->Has("ended " + id); }, 15s)) << sandbox.Logs();
  WithoutTheLoop([&] { calls.getCalls(ids); });
  EXPECT_TRUE(ids.empty());
  try {
    WithoutTheLoop([&] { return calls.getCallState(id); });
    FAIL() << "the state of a call that has gone was answered";
  } catch (const apache::thrift::TApplicationException& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to locate the call channel with id: " + id);
  }

  // Created first, ended last; every state's own event right after its change.
  const auto lines = heard->Lines();
  EXPECT_EQ(lines.front(), "created " + id);
  EXPECT_EQ(lines.back(), "ended " + id);
  const std::vector<std::pair<std::string, std::string>> pairs = {{"state " + id + " 1", "calling " + id},
                                                                  {"state " + id + " 6", "connected " + id},
                                                                  {"state " + id + " 7", "onHold " + id}};
  for (const auto& [change, own] : pairs) {
    const auto at = std::find(lines.begin(), lines.end(), change);
    ASSERT_NE(at, lines.end()) << change;
    ASSERT_NE(at + 1, lines.end()) << change;
    EXPECT_EQ(*(at + 1), own);
  }
  try {
    OffTheLoop([&] { calls.answerCall(id); });
    FAIL() << "a call that has gone was answered";
  } catch (const apache::thrift::TApplicationException& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to locate the call channel with id: " + id);
  }
  library->stop();
}

INSTANTIATE_TEST_SUITE_P(TcpAndSharedMemoryEvents, LibraryCallTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SharedMemory" : "Tcp");
                         });

// A client's alert sound in a call: heard once at the user's side, over
// the far end's 1 kHz tone; a call or a file that is not there is told to
// the client.
TEST_F(SandboxRpcTest, AnAlertSoundPlaysOnceInTheCallAndWhatCannotPlayIsReported) {
  auto heard = std::make_shared<Heard>();
  const auto library = varko::VarkoEngine::create(bus.Address());
  const auto client = ConnectLibrary(*library, heard);
  ASSERT_TRUE(client);
  varko::CallService& calls = *client->getCallService();
  const std::string id = CallTone(calls, *heard);
  ASSERT_FALSE(id.empty()) << sandbox.Logs();

  // 600 ms of 2 kHz, louder than the call.
  const std::string alert = (home.Path() / "alert.wav").string();
  {
    sonvex::WaveWriter writer(alert, 8000);
    std::vector<std::int16_t> samples(4800);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(20000 * std::sin(2 * M_PI * 2000 * i / 8000.0));
    writer.Append(samples.data(), samples.size());
  }
  const std::string notSound = (home.Path() / "notes.wav").string();
  std::ofstream(notSound) << "not a sound";

  struct Refused {
    std::string call, file, error;
  };
  const Refused refused[] = {
      {"no-such-call", alert, "Failed to locate the call channel with id: no-such-call"},
      {id, (home.Path() / "missing.wav").string(), "Failed to play the sound file: " + (home.Path() / "missing.wav").string()},
      {id, notSound, "Failed to play the sound file: " + notSound},
  };
  for (const Refused& row : refused) {
    SCOPED_TRACE(row.call + " " + row.file);
    try {
      OffTheLoop([&] { calls.playAlertSoundInCall(row.call, row.file); });
      ADD_FAILURE() << "taken";
    } catch (const apache::thrift::TApplicationException& e) {
      EXPECT_EQ(std::string(e.what()), row.error);
    }
  }

  // Two and a half seconds of what the user hears (audio time recorded, not
  // a wait for an event), the sound asked for at its start.
  const std::string played = (home.Path() / "heard.wav").string();
  const auto control = program.voice->GetEngineControl();
  control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(played));
  OffTheLoop([&] { calls.playAlertSoundInCall(id, alert); });
  testsupport::RunLoopFor(2500ms);
  control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
  const auto wave = mediatest::ReadWave(played);
  const auto during = mediatest::AnalyseTone(wave, 2000, 100, 500);
  EXPECT_GT(during.present, 0.9) << during.medianSnrDb << " dB";
  // Once: not looped like the ring-back.
  const auto after = mediatest::AnalyseTone(wave, 2000, 1000, 2400);
  EXPECT_LT(after.present, 0.1) << after.medianSnrDb << " dB";
  // The call goes on under it.
  EXPECT_GT(mediatest::AnalyseTone(wave, 1000, 1000, 2400).present, 0.8);
  EXPECT_TRUE(OffTheLoop([&] { return calls.getCallState(id); }) == Connected);

  OffTheLoop([&] { calls.hangupCall(id); });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return heard->Has("ended " + id); }, 15s)) << sandbox.Logs();
  library->stop();
}

TEST_F(SandboxRpcTest, AnOutsidePythonApplicationCallsAndHangsUp) {
  auto client = PythonClient("call");
  const auto lines = LinesUntil(client, "done");
  ASSERT_FALSE(lines.empty()) << ReadFile(home.Path() / "python-client.log");
  ASSERT_EQ(lines.back(), "done") << ReadFile(home.Path() / "python-client.log");
  const std::string events = lines[lines.size() - 2];
  EXPECT_EQ(events.rfind("events onCallCreated,", 0), 0u) << events;
  EXPECT_NE(events.find("onCallStateChanged,onConnected"), std::string::npos) << events;
  EXPECT_EQ(events.substr(events.size() - std::string("onCallTerminated").size()), "onCallTerminated") << events;
  EXPECT_TRUE(account->GetLocalCallManager()->GetChannels().empty());
}

TEST_F(SandboxRpcTest, AClientKilledMidCallLeavesTheCallAndTheEngineRunning) {
  auto client = PythonClient("kill");
  const auto lines = LinesUntil(client, "waiting");
  ASSERT_FALSE(lines.empty()) << ReadFile(home.Path() / "python-client.log");
  ASSERT_EQ(lines.back(), "waiting") << ReadFile(home.Path() / "python-client.log");
  ASSERT_EQ(Handlers(), 1u);
  kill(client.Pid(), SIGKILL);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Handlers() == 0; }, 10s));
  // The call the client placed is the user's: it goes on until someone ends it.
  const auto channels = account->GetLocalCallManager()->GetChannels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_TRUE(channels.front()->IsTalking());
  channels.front()->Hangup();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return account->GetLocalCallManager()->GetChannels().empty(); }, 10s));
}

}  // namespace
