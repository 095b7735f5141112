// The whole program beside other programs that hold the ports it would
// take (RPC server, the headset connectors' event servers): whatever they
// do there, the signed-in window comes within seconds of Login, the RPC
// interface and the headset connectors work, and File > Exit ends the
// program at once. The suite runs in a network namespace of its own
// (own_network.sh): X server, bus, sandbox, program and neighbours all meet
// on its loopback, and on nobody else's.
#include <csignal>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/api/varko_client.h"
#include "client/api/varko_engine.h"
#include "rpc/registry/rpc_service.h"
#include "sandbox_program.h"
#include "support/neighbour.h"

namespace {

using namespace callstest;
using testsupport::Neighbour;

const char kApiKey[] = "neighbours-test-application-key";

// An outside application of the session's user: finds the program on the
// session bus (as docs/rpc.md tells), connects and is admitted.
class Application : public varko::IVarkoEngineEvents {
 public:
  struct State {
    std::mutex mutex;
    std::shared_ptr<varko::VarkoClient> client;
    std::string error;
  };
  explicit Application(std::shared_ptr<State> state) : state_(std::move(state)) {}
  bool shouldConnect(std::uint32_t, const std::string&) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->client;
  }
  void onConnected(std::uint32_t, std::shared_ptr<varko::VarkoClient> client) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->client = std::move(client);
  }
  void onConnectionError(std::uint32_t, const std::string& message) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->error = message;
  }
  void onDisconnecting(std::uint32_t) override {}

 private:
  std::shared_ptr<State> state_;
};

// Whether an application on `bus` reaches the program and is told it is
// signed in; what went wrong when not.
::testing::AssertionResult AnsweredOverRpc(const std::string& bus) {
  auto state = std::make_shared<Application::State>();
  auto engine = varko::VarkoEngine::create(bus);
  engine->setEventListener(new Application(state));
  engine->start(varko::remoting::ClientTypeHeadset, kApiKey, "example.org", "Example", "example-application",
                "Example");
  std::shared_ptr<varko::VarkoClient> client;
  WaitFor([&] {
    std::lock_guard<std::mutex> lock(state->mutex);
    client = state->client;
    return client || !state->error.empty();
  }, 10s);
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (!client) {
    std::lock_guard<std::mutex> lock(state->mutex);
    result = ::testing::AssertionFailure() << "no connection: " << state->error;
  } else {
    try {
      if (!client->getRpcEngine()->isSignedIn()) result = ::testing::AssertionFailure() << "not signed in";
      std::vector<std::string> calls;
      client->getCallService()->getCalls(calls);
    } catch (const std::exception& e) {
      result = ::testing::AssertionFailure() << e.what();
    }
  }
  engine->stop();
  return result;
}

// The newcomer's sign-in dialog, filled in as scripts/run.sh fills it.
void StoreNewcomer(SandboxProgram& r) {
  r.session.Store({{L"/general/first-time", L"1"},
                   {L"/server/device-activation-info", L""},
                   {L"/activationdlg/server/address", brisol::Utf8ToWide(r.env["VOZERUDIV_SANDBOX_SERVER"])},
                   {L"/activationdlg/server/user-name", brisol::Utf8ToWide(r.env["VOZERUDIV_SANDBOX_USER"])},
                   {L"/rpc/api-keys", brisol::Utf8ToWide(kApiKey)}});
}

struct Row {
  const char* name;
  Neighbour::Kind kind;
  std::uint16_t first, last;
  const char* user;
  const char* picture;
};

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(NeighboursProgram, SignsInServesAndEndsAtOnceWhateverHoldsItsPorts) {
  const Row rows[] = {
      {"listeners that never accept, their queues full", Neighbour::Kind::FullQueue, varko::kFirstPort,
       varko::kFirstPort + 3, "", "neighbours-full-queues"},
      {"listeners that accept and never answer", Neighbour::Kind::Silent, varko::kFirstPort, varko::kFirstPort + 3, "",
       nullptr},
      {"listeners that accept and close", Neighbour::Kind::Closes, varko::kFirstPort, varko::kFirstPort + 3, "",
       nullptr},
      {"ports another user bound", Neighbour::Kind::Bound, varko::kFirstPort, varko::kFirstPort + 3, "nobody", nullptr},
      {"every port of the range taken", Neighbour::Kind::Listens, varko::kFirstPort, varko::kLastPort, "",
       "neighbours-whole-range"},
  };
  const std::string whyNot = Neighbour::WhyNot();
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  SandboxProgram r(SandboxProgram::Settings{}, "", nullptr, false);
  const std::string bus = TheTestsBus().value_or("");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (*row.user != 0 && !Neighbour::WhyNot(true).empty()) {
      std::printf("Skipped \"%s\": %s\n", row.name, Neighbour::WhyNot(true).c_str());
      continue;
    }
    Neighbour neighbour(row.kind, row.first, row.last, row.user);
    ASSERT_TRUE(neighbour.Ready());
    r.program.reset();
    fs::remove_all(r.session.StateFolder() / "VozeRudiv" / "logs");
    StoreNewcomer(r);
    r.program.emplace(r.session, std::vector<std::string>{});
    const pid_t pid = r.program->Pid();
    Session& session = r.session;
    ASSERT_TRUE(WaitFor([&] { return session.Logged("Show login dialog (first start)") || r.program->ExitCode(); },
                        30s))
        << session.Log();
    ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(pid); }, 30s)) << session.Log();
    const Window dialog = r.window.Id();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(dialog)}));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(dialog), "555", "258", "click", "1"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "30", "--", r.env["VOZERUDIV_SANDBOX_PASSWORD"]}));

    // Login: from here the window must come, signed in, with the RPC server
    // and the headset connectors started after it.
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    const auto login = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] {
      return r.window.FindOf(pid) && r.window.Id() != dialog && session.Logged("User shown: ") &&
             session.Logged("Start-up done");
    }, 5s))
        << "no signed-in window within 5 s of Login\n"
        << session.Log();
    // The rest, if it came late, for the log.
    ASSERT_TRUE(WaitFor([&] { return session.Logged("Start-up done") || r.program->ExitCode(); }, 300s));
    const auto signedIn = Since(login);
    std::printf("%s: signed-in window %lld ms after Login\n", row.name, static_cast<long long>(signedIn.count()));
    if (row.picture) r.Screenshot(row.picture);

    EXPECT_TRUE(WaitFor([&] {
      return session.Logged("Jabra integration connected!") && session.Logged("Plantronics integration connected!");
    }, 10s))
        << session.Log();
    EXPECT_FALSE(session.Logged("Exception when trying to start RPC server")) << session.Log();
    EXPECT_TRUE(AnsweredOverRpc(bus));
    // The port taken is none of the neighbour's.
    std::smatch found;
    const std::string log = session.Log();
    ASSERT_TRUE(std::regex_search(log, found, std::regex("Starting RPC server on allocated port ([0-9]+)"))) << log;
    const int port = std::stoi(found[1]);
    EXPECT_TRUE(port < row.first || port > row.last) << port;

    // File > Exit, as the user gives it.
    ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(pid); }));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "alt+f"}));
    ASSERT_TRUE(Xdotool({"key", "x"}));
    const auto exit = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return r.program->ExitCode().has_value(); }, 2s))
        << "still running 2 s after File > Exit\n" << session.Log();
    EXPECT_EQ(r.program->WaitForExit(300s), 0) << session.Log();
    std::printf("%s: ended %lld ms after File > Exit\n", row.name, static_cast<long long>(Since(exit).count()));
    EXPECT_TRUE(session.Logged("Ended")) << session.Log();
  }
}

}  // namespace
