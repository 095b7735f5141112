// alice's desk phone in the sandbox, from the demonstration's terminal
// (vozerudiv-demo --cti): a call placed from it to "tone", held, resumed and
// transferred to "echo"; a call from bob answered on it. Each command is
// typed once the terminal shows what it waits for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "sandbox_runner.h"
#include "support/glib_loop.h"
#include "support/spawned_process.h"

namespace {

using namespace std::chrono_literals;
using namespace sandboxtest;

// The demonstration with its input from a pipe the test writes to and its
// output in a file the test reads.
class Terminal {
 public:
  Terminal(const testsupport::TempDir& dir, const std::string& command, const std::string& name)
      : fifo_((dir.Path() / (name + ".in")).string()), log_(dir.Path() / (name + ".log")) {
    mkfifo(fifo_.c_str(), 0600);
    process_ = std::make_unique<testsupport::SpawnedProcess>(
        std::vector<std::string>{"/bin/sh", "-c", "exec env " + command + " < " + Quoted(fifo_)}, log_.string());
    // Read and write: the open neither waits for the reader nor ends its input.
    input_ = ::open(fifo_.c_str(), O_RDWR);
  }
  ~Terminal() {
    if (input_ >= 0) ::close(input_);
  }

  void Type(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Waits until the output holds `text` after what was seen before.
  bool Await(const std::string& text, std::chrono::milliseconds limit = 20s) {
    const bool seen = testsupport::RunLoopUntil(
        [&] {
          const std::string output = Output();
          const std::size_t at = output.find(text, seen_);
          if (at == std::string::npos) return false;
          seen_ = at + text.size();
          return true;
        },
        limit);
    return seen;
  }
  // Each of the texts after what was seen, in any order (reports of two
  // subscriptions come in either order).
  bool AwaitEach(const std::vector<std::string>& texts, std::chrono::milliseconds limit = 20s) {
    return testsupport::RunLoopUntil(
        [&] {
          const std::string output = Output();
          std::size_t end = seen_;
          for (const std::string& text : texts) {
            const std::size_t at = output.find(text, seen_);
            if (at == std::string::npos) return false;
            end = std::max(end, at + text.size());
          }
          seen_ = end;
          return true;
        },
        limit);
  }
  std::string Output() const { return ReadFile(log_); }

 private:
  const std::string fifo_;
  const fs::path log_;
  std::unique_ptr<testsupport::SpawnedProcess> process_;
  int input_ = -1;
  std::size_t seen_ = 0;
};

TEST(SandboxDeskPhone, PlacesHoldsTransfersAndAnswersFromTheTerminal) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const std::string trust = sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"];
  testsupport::TempDir dir;
  Terminal alice(dir, sandbox.SignInCommand("alice", sandbox.Password("alice"), trust, 30, "--cti"), "alice");
  ASSERT_TRUE(alice.Await("commands:")) << alice.Output() << sandbox.Logs();
  EXPECT_NE(alice.Output().find("device desk-1: Alice's desk phone (DESKPHONE)"), std::string::npos)
      << alice.Output();

  alice.Type("call tone");
  ASSERT_TRUE(alice.Await("tone: Connected")) << alice.Output() << sandbox.Logs();
  alice.Type("hold");
  ASSERT_TRUE(alice.Await("tone: On Hold")) << alice.Output() << sandbox.Logs();
  alice.Type("resume");
  ASSERT_TRUE(alice.Await("tone: Connected")) << alice.Output();
  alice.Type("dtmf 5");
  alice.Type("transfer echo");
  ASSERT_TRUE(alice.Await(" ended")) << alice.Output() << sandbox.Logs();
  // On the wire: the desk phone held tone and sent it on to echo.
  const std::string tone = ReadFile(sandbox.Root() / "logs" / "tone.log");
  EXPECT_NE(tone.find("a=sendonly"), std::string::npos);
  EXPECT_NE(tone.find("REFER sip:tone"), std::string::npos);
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] {
        return ReadFile(sandbox.Root() / "logs" / "echo.log").find("Call established: sip:tone@") != std::string::npos;
      },
      10s))
      << sandbox.Logs();

  // bob calls alice: it rings on the desk phone and is answered there.
  Terminal bob(dir, sandbox.SignInCommand("bob", sandbox.Password("bob"), trust, 30, "--call sip:alice@127.0.0.1"),
               "bob");
  ASSERT_TRUE(alice.Await("bob: Ringing (answer, hangup)")) << alice.Output() << bob.Output() << sandbox.Logs();
  alice.Type("answer");
  ASSERT_TRUE(alice.Await("bob: Connected")) << alice.Output() << sandbox.Logs();
  EXPECT_TRUE(bob.Await("call timing:")) << bob.Output();
  ASSERT_TRUE(alice.Await(" ended")) << alice.Output();
  alice.Type("quit");
  EXPECT_TRUE(alice.Await("account: signed out")) << alice.Output();
}

// bob writes to alice, whose desk phone is registered as her too: the text
// reaches the program she is signed in to, never the desk phone (which
// shows texts nowhere); with her program away it reaches nobody and bob
// hears so.
TEST(SandboxDeskPhone, TextsToItsUserReachTheProgramNotTheDeskPhone) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const std::string trust = sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"];
  testsupport::TempDir dir;
  const fs::path desk = sandbox.Root() / "logs" / "desk.log";
  struct {
    bool aliceSignedIn;
    const char* text;
    const char* bobSays;
  } const cases[] = {{true, "hi alice", "sent 1, received 0, not delivered 0"},
                     {false, "anyone there", "sent 1, received 0, not delivered 1"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    std::unique_ptr<Terminal> alice;
    if (row.aliceSignedIn) {
      alice = std::make_unique<Terminal>(
          dir, sandbox.SignInCommand("alice", sandbox.Password("alice"), trust, 5, "--chat sip:bob@127.0.0.1"),
          "alice");
      ASSERT_TRUE(alice->Await("chatting with")) << alice->Output() << sandbox.Logs();
    }
    std::ofstream(dir.Path() / "lines") << row.text << "\n";
    const Outcome bob = sandbox.SignIn("bob", sandbox.Password("bob"), trust, 10,
                                       "--chat sip:alice@127.0.0.1 < " + Quoted((dir.Path() / "lines").string()));
    EXPECT_NE(bob.output.find(row.bobSays), std::string::npos) << bob.output << sandbox.Logs();
    if (alice) {
      EXPECT_TRUE(alice->Await(std::string("bob@127.0.0.1: ") + row.text)) << alice->Output() << sandbox.Logs();
    }
    // baresip's trace holds every request it was sent.
    EXPECT_EQ(ReadFile(desk).find("MESSAGE sip:alice"), std::string::npos) << ReadFile(desk);
  }
}

// The desk phone as alice's other device (vozerudiv-demo --my-calls): its
// call to "tone" that the sandbox starts shows, from kamailio's dialog
// state, as one of her calls elsewhere and ends with it, as does a call the
// server places from it at her request; her diversion and
// her outbound line round-trip with the sandbox's server.
TEST(SandboxDeskPhone, ItsCallsShowAsCallsOnAnotherDeviceAndTheServerKeepsDiversionAndLine) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const std::string trust = sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"];
  testsupport::TempDir dir;
  Terminal alice(dir, sandbox.SignInCommand("alice", sandbox.Password("alice"), trust, 30, "--my-calls"), "alice");
  ASSERT_TRUE(alice.Await("commands:")) << alice.Output() << sandbox.Logs();

  const Outcome call = sandbox.Script("device-call");
  ASSERT_EQ(call.status, 0) << call.output;
  ASSERT_TRUE(alice.Await("alice@127.0.0.1 -> tone@127.0.0.1: Connected")) << alice.Output() << sandbox.Logs();
  const Outcome hangup = sandbox.Script("device-hangup");
  ASSERT_EQ(hangup.status, 0) << hangup.output;
  ASSERT_TRUE(alice.Await(" ended")) << alice.Output() << sandbox.Logs();

  // A call the server places from her desk phone, and its end asked of the
  // server: the desk phone's dialog shows and goes.
  alice.Type("place tone");
  ASSERT_TRUE(alice.Await("server call (no id yet) to tone: asked for")) << alice.Output();
  // The desk phone's dialog, and the server's call named by that dialog,
  // which it follows.
  ASSERT_TRUE(alice.AwaitEach({"alice@127.0.0.1 -> tone@127.0.0.1: Connected", " to tone: Connected"}))
      << alice.Output() << sandbox.Logs();
  alice.Type("hangup");
  // The server answers once the desk phone has hung up.
  ASSERT_TRUE(alice.Await("to tone: ended")) << alice.Output() << sandbox.Logs();

  alice.Type("divert +4930555");
  ASSERT_TRUE(alice.Await("calls divert to +4930555")) << alice.Output() << sandbox.Logs();
  alice.Type("divert off");
  ASSERT_TRUE(alice.Await("calls are not diverted")) << alice.Output();
  alice.Type("lines");
  ASSERT_TRUE(alice.Await("line 3: Office mobile +49 170 5550 101")) << alice.Output() << sandbox.Logs();
  ASSERT_TRUE(alice.Await("line in use: Office +49 30 5550 100")) << alice.Output();
  alice.Type("line 3");
  ASSERT_TRUE(alice.Await("line in use: Office mobile +49 170 5550 101")) << alice.Output() << sandbox.Logs();
  alice.Type("quit");
  EXPECT_TRUE(alice.Await("account: signed out")) << alice.Output();
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace sandboxtest;

// A call's dialog state lasts as long as the call: kamailio publishes the
// desk phone's call for its caller for longer than an hour (it refreshes
// it meanwhile), not for 300 s, after which every call longer than five
// minutes left the lists of calls and the busy lamps while it went on.
TEST(SandboxDeskPhone, ACallsDialogStateLastsAsLongAsTheCall) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const Outcome call = sandbox.Script("device-call echo");
  ASSERT_EQ(call.status, 0) << call.output;
  const std::regex published("REQ PUBLISH sip:alice@127\\.0\\.0\\.1(?::[0-9]+)? from [^\\n]* exp=([0-9]+)");
  long longest = 0;
  const auto kamailio = [&] { return ReadFile(sandbox.Root() / "logs" / "kamailio.log"); };
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] {
        const std::string log = kamailio();
        for (auto it = std::sregex_iterator(log.begin(), log.end(), published); it != std::sregex_iterator(); ++it)
          longest = std::max(longest, std::stol((*it)[1]));
        return longest >= 3600;
      },
      20s))
      << "the longest lifetime published: " << longest << "\n"
      << kamailio();
  EXPECT_EQ(sandbox.Script("device-hangup").status, 0);
}

}  // namespace
