// The whole program beside other programs that hold the ports it would
// take (RPC server, the headset connectors' event servers): whatever they
// do there, the signed-in window comes within seconds of Login, the RPC
// interface and the headset connectors work, and File > Exit ends the
// program at once (nothing another program does holds any part of the end
// past 2 s: the program's own watch of its end would name it). The suite runs in a network namespace of its own
// (own_network.sh): X server, bus, sandbox, program and neighbours all meet
// on its loopback, and on nobody else's.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>

#include "client/api/varko_client.h"
#include "client/api/varko_engine.h"
#include "rpc/registry/rpc_service.h"
#include "sandbox_program.h"
#include "support/neighbour.h"
#include "support/rpc_application.h"

namespace {

using namespace callstest;

// One sandbox for the cases, as each case's runs (and the five users'
// programs side by side) already share one: each signs alice in, reads its
// own programs' logs and answers and changes nothing on the server.
[[maybe_unused]] const bool kNeighboursShareASandbox = sandboxtest::SuiteShared::Share("NeighboursProgram");
using testsupport::Neighbour;

const char kNeighboursApiKey[] = "neighbours-test-application-key";

// Whether an application on `bus` reaches the program and is told it is
// signed in; what went wrong when not.
::testing::AssertionResult AnsweredOverRpc(const std::string& bus) {
  // An outside application of the session's user: it finds the program on
  // the session bus, as docs/rpc.md tells.
  auto state = std::make_shared<testsupport::RpcApplication::State>();
  auto engine = varko::VarkoEngine::create(bus);
  engine->setEventListener(new testsupport::RpcApplication(state));
  engine->start(varko::remoting::ClientTypeHeadset, kNeighboursApiKey, "example.org", "Example", "example-application",
                "Example");
  std::shared_ptr<varko::VarkoClient> client;
  std::string error;
  WaitFor([&] { return (client = state->Client(&error)) || !error.empty(); }, 10s);
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (!client) {
    result = ::testing::AssertionFailure() << "no connection: " << error;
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
                   {L"/rpc/api-keys", brisol::Utf8ToWide(kNeighboursApiKey)}});
}

// Whether no part of the end that another program could hold (the headset
// connectors, the RPC server) held it past the bound: the program's watch
// of its end names in the log the part running 2 s after the end began.
// (The whole end, once the server said goodbye, is within those 2 s on an
// idle machine; on one loaded many times over the engine's own teardown
// has taken longer, which the watch names too.)
::testing::AssertionResult EndedWithinBound(const Session& session) {
  const std::string log = session.Log();
  for (const char* part : {"the headset connectors holds it", "the RPC server holds it"}) {
    if (log.find(part) != std::string::npos) return ::testing::AssertionFailure() << part << " past 2 s";
  }
  return ::testing::AssertionSuccess();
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
    EXPECT_EQ(r.program->WaitForExit(30s), 0) << session.Log();
    std::printf("%s: ended %lld ms after File > Exit\n", row.name, static_cast<long long>(Since(exit).count()));
    EXPECT_TRUE(EndedWithinBound(session)) << session.Log();
    EXPECT_TRUE(session.Logged("Ended")) << session.Log();
  }
}

// The session ends (SIGTERM) as the window comes, while the RPC server and
// the headset connectors take their ports beside full queues: the program
// ends at once, with no part of its end held by a neighbour.
TEST(NeighboursProgram, ASignalAsTheWindowComesEndsItAtOnceBesideFullQueues) {
  const std::string whyNot = Neighbour::WhyNot();
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  Neighbour neighbour(Neighbour::Kind::FullQueue, varko::kFirstPort, varko::kFirstPort + 3);
  ASSERT_TRUE(neighbour.Ready());
  SandboxProgram r(true);
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Main window shown") || r.program->ExitCode(); }, 60s))
      << r.session.Log();
  r.program->Signal(SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  EXPECT_EQ(r.program->WaitForExit(30s), 0) << r.session.Log();
  std::printf("ended %lld ms after SIGTERM\n", static_cast<long long>(Since(signalled).count()));
  EXPECT_TRUE(EndedWithinBound(r.session)) << r.session.Log();
}

// The local web API's port and the RPC interface's fixed port held by
// neighbours: the program says where the web API listens, and that address
// answers; with no port left for it, or the fixed RPC port held, the window
// tells the user in a notice.
TEST(NeighboursProgram, WhatTheLocalInterfacesTookIsWhatTheProgramSays) {
  const std::string whyNot = Neighbour::WhyNot();
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  SandboxProgram r(SandboxProgram::Settings{}, "", nullptr, false);
  // The first port tried, as "/webserver/port" names it (51999 unless set).
  const std::uint16_t webFirst = 31999;  // below the kernel's ephemeral range
  r.session.Store({{L"/webserver/port", std::to_wstring(webFirst)}});
  {
    SCOPED_TRACE("the first web port held");
    Neighbour neighbour(Neighbour::Kind::FullQueue, webFirst, webFirst + 2);
    ASSERT_TRUE(neighbour.Ready());
    const fs::path said = r.session.Scratch() / "stdout.txt";
    r.program.emplace(r.session, std::vector<std::string>{}, "", std::nullopt, said.string());
    ASSERT_TRUE(r.SignedIn()) << r.session.Log();
    ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Start-up done"); }, 30s)) << r.session.Log();
    const std::string printed = sandboxtest::ReadFile(said);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(printed, found,
                                  std::regex("VozeRudiv: the local web API listens on (http://127.0.0.1:([0-9]+)/api/query)")))
        << printed;
    EXPECT_GT(std::stoi(found[2]), webFirst + 2) << printed;
    const sandboxtest::Outcome answer = sandboxtest::Shell(
        "curl -sS -m 10 -H 'Content-Type: application/json' --data '{\"eventType\":\"callAPI\",\"requestType\":\"getCalls\"}' " +
        sandboxtest::Quoted(found[1]));
    EXPECT_EQ(answer.status, 0) << answer.output;
    EXPECT_NE(printed.find("VozeRudiv: the RPC interface listens on 127.0.0.1:"), std::string::npos) << printed;
    r.program->Signal(SIGTERM);
    EXPECT_EQ(r.program->WaitForExit(30s), 0);
  }
  {
    SCOPED_TRACE("no web port left, the fixed RPC port held");
    const std::uint16_t first = 61000;  // above the kernel's ephemeral range
    Neighbour neighbour(Neighbour::Kind::Listens, first, 65534);
    ASSERT_TRUE(neighbour.Ready());
    r.program.reset();
    fs::remove_all(r.session.StateFolder() / "VozeRudiv" / "logs");
    r.session.Store({{L"/webserver/port", std::to_wstring(first)}});
    r.program.emplace(r.session, std::vector<std::string>{"--rpcport=" + std::to_string(first + 1)});
    ASSERT_TRUE(r.SignedIn()) << r.session.Log();
    EXPECT_TRUE(WaitFor([&] {
      return r.session.Logged("Told the user: The local web API is off: no port from 61000 on could be taken.") &&
             r.session.Logged("Told the user: The RPC interface for other applications is off: Could not register the "
                              "service since the requested port is not available");
    }, 30s))
        << r.session.Log();
    r.Screenshot("neighbours-interfaces-off-notice");
    r.program->Signal(SIGTERM);
    EXPECT_EQ(r.program->WaitForExit(30s), 0);
  }
}

// A user of the machine for a test, made when missing (useradd) and kept.
std::optional<std::pair<uid_t, gid_t>> TestUser(const std::string& name) {
  if (getpwnam(name.c_str()) == nullptr &&
      std::system(("useradd --system --no-create-home --shell /usr/sbin/nologin " + name + " >/dev/null 2>&1").c_str()) !=
          0) {
    return std::nullopt;
  }
  const passwd* entry = getpwnam(name.c_str());
  if (entry == nullptr) return std::nullopt;
  return std::make_pair(entry->pw_uid, entry->pw_gid);
}

// A session bus of the user's own, as each user's desktop has.
struct UsersBus {
  UsersBus(std::pair<uid_t, gid_t> user, const std::string& config)
      : daemon({"setpriv", "--reuid=" + std::to_string(user.first), "--regid=" + std::to_string(user.second),
                "--clear-groups", "dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=3"}) {
    address = daemon.ReadLine(30s).value_or("");
  }
  testsupport::SpawnedProcess daemon;
  std::string address;
};

// What a client of `user` gets from the program (found on `bus`, or at
// `port` directly), with what it said.
std::pair<int, std::string> ClientOf(std::pair<uid_t, gid_t> user, const std::vector<std::string>& arguments) {
  std::string command = "setpriv --reuid=" + std::to_string(user.first) + " --regid=" + std::to_string(user.second) +
                        " --clear-groups " + VOZERUDIV_TEST_RPC_CLIENT;
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  const sandboxtest::Outcome outcome = sandboxtest::Shell(command + " 2>&1");
  return {outcome.status, outcome.output};
}

// Five users' programs at once on one machine, each signed in with its
// headset connectors: each user's application reaches that user's program
// only (another user's is shut out at the port), and each ends at once.
// (All five are alice's at the sandbox, which has two users: the server may
// sign the earlier ones out as the later ones sign in; each has shown its
// signed-in window by then.)
TEST(NeighboursProgram, FiveUsersProgramsAtOnceEachServeTheirOwnUserOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "programs of five users need root to start";
  const std::string whyNot = Neighbour::WhyNot(true);
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  std::vector<std::pair<uid_t, gid_t>> users;
  for (int i = 1; i <= 5; ++i) {
    const auto user = TestUser("vozerudiv-user-" + std::to_string(i));
    if (!user) GTEST_SKIP() << "no user vozerudiv-user-" << i << " could be made here (useradd)";
    users.push_back(*user);
  }
  SandboxProgram r(SandboxProgram::Settings{}, "", nullptr, false);
  const std::string config = VOZERUDIV_SESSION_BUS_CONFIG;
  struct Instance {
    std::unique_ptr<UsersBus> bus;
    std::unique_ptr<Session> session;
    std::optional<Program> program;
    int port = 0;
  };
  std::vector<Instance> instances(users.size());
  for (std::size_t i = 0; i < users.size(); ++i) {
    Instance& one = instances[i];
    one.bus = std::make_unique<UsersBus>(users[i], config);
    ASSERT_FALSE(one.bus->address.empty());
    one.session = std::make_unique<Session>(one.bus->address);
    const fs::path home = one.session->Scratch();
    fs::copy_file(r.env["VOZERUDIV_SANDBOX_TRUST"], home / "trust.pem");
    one.session->extraEnvironment = {"SSL_CERT_FILE=" + (home / "trust.pem").string(), "HOME=" + home.string(),
                                     "XDG_CACHE_HOME=" + (home / "cache").string()};
    one.session->Store({{L"/server/device-activation-info",
                         mdl::SerializeActivationData({L"alice", brisol::Utf8ToWide(r.sandbox.Secret("alice", "ticket")),
                                                       brisol::Utf8ToWide(r.env["VOZERUDIV_SANDBOX_SERVER"]),
                                                       L"127.0.0.1"})},
                        {L"/rpc/api-keys", brisol::Utf8ToWide(kNeighboursApiKey)}});
    ASSERT_EQ(std::system(("chown -R " + std::to_string(users[i].first) + ":" + std::to_string(users[i].second) +
                           " '" + home.string() + "'")
                              .c_str()),
              0);
  }
  for (std::size_t i = 0; i < users.size(); ++i) {
    instances[i].program.emplace(*instances[i].session, std::vector<std::string>{}, "", users[i]);
  }
  const std::regex started("Starting RPC server on allocated port ([0-9]+)");
  for (std::size_t i = 0; i < users.size(); ++i) {
    SCOPED_TRACE("user " + std::to_string(i + 1));
    Session& session = *instances[i].session;
    ASSERT_TRUE(WaitFor([&] { return session.Logged("Start-up done") || instances[i].program->ExitCode(); }, 120s))
        << session.Log();
    // The window follows the server's first configuration document.
    EXPECT_TRUE(WaitFor([&] { return session.Logged("User shown: Alice Sandbox"); }, 60s)) << session.Log();
    EXPECT_TRUE(WaitFor([&] {
      return session.Logged("Jabra integration connected!") && session.Logged("Plantronics integration connected!");
    }, 20s))
        << session.Log();
    std::smatch found;
    const std::string log = session.Log();
    ASSERT_TRUE(std::regex_search(log, found, started)) << log;
    instances[i].port = std::stoi(found[1]);
  }
  for (std::size_t i = 0; i < users.size(); ++i) {
    SCOPED_TRACE("user " + std::to_string(i + 1));
    const std::string name = "application-of-user-" + std::to_string(i + 1);
    const auto own = ClientOf(users[i], {"discover", instances[i].bus->address, kNeighboursApiKey, name});
    EXPECT_EQ(own.first, 0) << own.second;
    // The next user's application at this user's port: shut out at once.
    const std::size_t other = (i + 1) % users.size();
    const auto stranger = ClientOf(users[other], {"direct", std::to_string(instances[i].port), kNeighboursApiKey, "stranger"});
    EXPECT_EQ(stranger.first, 3) << stranger.second;
  }
  for (std::size_t i = 0; i < users.size(); ++i) {
    SCOPED_TRACE("user " + std::to_string(i + 1));
    const std::string log = instances[i].session->Log();
    EXPECT_NE(log.find("authorised, clientName=application-of-user-" + std::to_string(i + 1)), std::string::npos);
    for (std::size_t j = 0; j < users.size(); ++j) {
      if (j != i) {
        EXPECT_EQ(log.find("clientName=application-of-user-" + std::to_string(j + 1)), std::string::npos) << j + 1;
      }
    }
    EXPECT_EQ(log.find("clientName=stranger"), std::string::npos);
  }
  // Ended as a session ends them, all at once.
  for (Instance& one : instances) one.program->Signal(SIGTERM);
  const auto ending = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < users.size(); ++i) {
    SCOPED_TRACE("user " + std::to_string(i + 1));
    EXPECT_EQ(instances[i].program->WaitForExit(30s), 0) << instances[i].session->Log();
    EXPECT_TRUE(EndedWithinBound(*instances[i].session)) << instances[i].session->Log();
  }
  std::printf("five programs ended %lld ms after SIGTERM\n", static_cast<long long>(Since(ending).count()));
}

}  // namespace
