// The sandbox as its script runs it: started in a state folder of the test's
// own on free ports, a sandbox user signs in to it with the demonstration
// (over TCP and over TLS), and stop leaves none of its processes behind.
#include <gtest/gtest.h>

#include <string>

#include "sandbox_runner.h"

namespace {

namespace fs = boost::filesystem;
using namespace sandboxtest;

TEST(SandboxScript, StartsSignsInOverTcpAndTlsAndStopsLeavingNothing) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const Outcome status = sandbox.Script("status");
  EXPECT_EQ(status.status, 0) << status.output;
  for (const char* service : {"kamailio", "configuration", "echo", "tone"}) {
    EXPECT_NE(status.output.find(std::string(service) + " "), std::string::npos) << status.output;
  }
  EXPECT_EQ(status.output.find("stopped"), std::string::npos) << status.output;
  std::map<std::string, std::string> env = sandbox.Env();
  ASSERT_EQ(env["VOZERUDIV_SANDBOX_USER"], "alice") << ReadFile(sandbox.Root() / "sandbox.env");
  const std::string trust = env["VOZERUDIV_SANDBOX_TRUST"];
  const std::string server = env["VOZERUDIV_SANDBOX_SERVER"];
  ASSERT_EQ(server.rfind("https://127.0.0.1:", 0), 0u) << server;
  // The users' secrets are theirs alone.
  EXPECT_EQ(fs::status(sandbox.Root() / "users.json").permissions() & 077, 0);

  // bob over TCP, alice over TLS with SRTP: both documents say so.
  struct {
    const char* user;
    const char* signedInAs;
  } const users[] = {{"bob", "as bob@127.0.0.1"}, {"alice", "as alice@127.0.0.1"}};
  for (const auto& user : users) {
    const Outcome demo = sandbox.SignIn(user.user, sandbox.Password(user.user), trust, 30);
    EXPECT_EQ(demo.status, 0) << user.user << ":\n" << demo.output << sandbox.Logs();
    EXPECT_NE(demo.output.find("signed in to " + server + " " + user.signedInAs), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("account: signed out"), std::string::npos) << demo.output;
  }
  // The demonstration's timed call: "tone" answers and is heard; a user
  // nobody signed in as is no call, and says so.
  struct {
    const char* target;
    int status;
    const char* said;
  } const calls[] = {{"sip:tone@127.0.0.1", 0, "call timing: create to INVITE "},
                     {"sip:nobody@127.0.0.1", 1, "call: ended before the answer"}};
  for (const auto& call : calls) {
    const Outcome demo = sandbox.SignIn("bob", sandbox.Password("bob"), trust, 20, std::string("--call ") + call.target);
    EXPECT_EQ(demo.status, call.status) << call.target << ":\n" << demo.output << sandbox.Logs();
    EXPECT_NE(demo.output.find(call.said), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("account: signed out"), std::string::npos) << demo.output;
  }
  EXPECT_NE(sandbox.Logs().find("REQ REGISTER sip:127.0.0.1 from "), std::string::npos) << sandbox.Logs();
  EXPECT_NE(sandbox.Logs().find("proto=tls"), std::string::npos) << sandbox.Logs();

  // Refused: a wrong password, and the sandbox's certificate where only the
  // system's CAs are trusted.
  const Outcome wrong = sandbox.SignIn("alice", "not-" + sandbox.Password("alice"), trust, 6);
  EXPECT_EQ(wrong.status, 1) << wrong.output;
  EXPECT_NE(wrong.output.find("account: configuration failed"), std::string::npos) << wrong.output;
  EXPECT_NE(sandbox.Logs().find("/api/device/activation/basic?uid=alice&"), std::string::npos) << sandbox.Logs();
  EXPECT_NE(sandbox.Logs().find("password=***\" 401"), std::string::npos) << sandbox.Logs();
  const Outcome untrusted = sandbox.SignIn("alice", sandbox.Password("alice"), "/etc/ssl/certs/ca-certificates.crt", 6);
  EXPECT_EQ(untrusted.status, 1) << untrusted.output;
  EXPECT_NE(sandbox.Logs().find("alert unknown ca"), std::string::npos) << sandbox.Logs();

  const std::set<int> groups = RecordedGroups(sandbox.Root() / "run");
  ASSERT_EQ(groups.size(), 4u);
  const Outcome stopped = sandbox.Script("stop");
  EXPECT_EQ(stopped.status, 0) << stopped.output;
  EXPECT_TRUE(Members(groups).empty()) << "left behind: " << Members(groups).size();
  EXPECT_EQ(sandbox.Script("status").status, 3);

  // Started again, it keeps its users and certificates.
  const std::string password = sandbox.Password("alice");
  const std::string ca = ReadFile(sandbox.Root() / "certs" / "sandbox-ca.pem");
  ASSERT_EQ(sandbox.Script("start").status, 0);
  EXPECT_EQ(sandbox.Password("alice"), password);
  EXPECT_EQ(ReadFile(sandbox.Root() / "certs" / "sandbox-ca.pem"), ca);
  EXPECT_EQ(sandbox.Env()["VOZERUDIV_SANDBOX_PASSWORD"], password);
}

// What keeps it from starting is said plainly, and nothing is left running.
TEST(SandboxScript, SaysWhatKeepsItFromStarting) {
  Sandbox sandbox;
  ASSERT_EQ(sandbox.Start().status, 0);
  // A PATH with the interpreters the script needs and none of the programs
  // the sandbox runs.
  testsupport::TempDir bare;
  fs::create_directories(bare.Path() / "bin");
  // The interpreters themselves, not launchers that look for them on PATH.
  for (const auto& [program, where] : {std::pair<const char*, const char*>{"bash", "readlink -f \"$(command -v bash)\""},
                                       {"python3", "python3 -c 'import os, sys; print(os.path.realpath(sys.executable))'"}}) {
    const Outcome found = Shell(where);
    fs::create_symlink(found.output.substr(0, found.output.find('\n')), bare.Path() / "bin" / program);
  }
  const std::string other = "XDG_STATE_HOME=" + Quoted((sandbox.Root() / "other").string());
  const struct {
    const char* what;
    std::string environment;
    const char* said;
  } cases[] = {
      // The first sandbox holds every port a second one on the same ports needs.
      {"ports taken", other, "taken by another program"},
      {"packages missing", other + " PATH=" + Quoted((bare.Path() / "bin").string()),
       "missing Debian packages: kamailio openssl baresip-core"},
  };
  for (const auto& c : cases) {
    const Outcome run = sandbox.Script("start", c.environment);
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.what << ": " << run.output;
    EXPECT_TRUE(RecordedGroups(sandbox.Root() / "other" / "VozeRudiv" / "sandbox" / "run").empty()) << c.what;
  }
  EXPECT_EQ(sandbox.Script("status").status, 0) << "the first sandbox runs on";
}

}  // namespace
