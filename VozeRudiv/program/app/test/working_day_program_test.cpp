// A user's working day compressed, in the program itself against the
// sandbox: alice signed in with every service on (her contact list with
// presence, a chat with "echo", her voicemail, her desk phone, a widget
// page, a script on the web API and an application on RPC, both connected
// all day), calls of every kind in rounds, a long stretch in which nothing
// happens (no presence changes either), a loss of the network, a restart of
// the sandbox, and at the end File > Exit with a call, the chat and the
// widget open. Nothing may sign her out or restart a service but the loss
// and the restart, and after each the day goes on as before; nothing waits
// for ever; the memory and the descriptors stay flat; the program ends with
// 0 and no crash report.
//
// The program is another process, run as a desktop runs it: its clocks are
// GLib's and sofia's own, so the quiet stretch is real time. The test's
// short form (CTest) has one stretch of 5 minutes, the only slow part of
// it; scripts/soak.sh runs the long form through the same test with the
// day's shape in VOZERUDIV_SOAK_* (see DayShape).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "private_network.h"
#include "rpc_idl/CallService.h"
#include "rpc_idl/RpcEngine.h"
#include "sandbox_program.h"

namespace {

using namespace callstest;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TMultiplexedProtocol;

const char kWorkingDayApiKey[] = "working-day-application-key";

int FromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// The day: four quarters, each a round (or several) of every kind of call
// and a quiet stretch; the network is lost in the second, the sandbox
// restarted in the third. A quarter's quiet stretch fills it up to a
// quarter of the day, and lasts at least `quietSeconds` in the first
// quarter (the short form's only stretch: a day of 0 s).
struct DayShape {
  int daySeconds = FromEnvironment("VOZERUDIV_SOAK_SECONDS", 0);
  int roundsPerQuarter = FromEnvironment("VOZERUDIV_SOAK_ROUNDS", 1);
  int quietSeconds = FromEnvironment("VOZERUDIV_SOAK_QUIET_SECONDS", 300);
  // Each of the servers' troubles (the list server silent, refusing each
  // refresh 481, hung with its connection up; the registrar closing every
  // connection at once) lasts this long: in the long form longer than the
  // longest wait between two tries (10 min) and the longest connection
  // bound (15 min), in the short form a try or two.
  int troubleSeconds = FromEnvironment("VOZERUDIV_SOAK_TROUBLE_SECONDS", 40);
};

// The program's log as it grows, read from where the last look ended
// (over an hour it grows to megabytes, and its oldest files are removed):
// the text since the start, in the order the files were begun.
class GrowingLog {
 public:
  explicit GrowingLog(fs::path folder) : folder_(std::move(folder)) {}

  const std::string& Text() {
    std::vector<fs::path> files;
    boost::system::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
      files.push_back(it->path());
    }
    // Named by date and a counter: their order is the order they were begun.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::size_t& read = read_[file.string()];
      std::ifstream in(file.string(), std::ios::binary);
      in.seekg(static_cast<std::streamoff>(read));
      std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Only whole lines: the program may be writing the last one.
      const std::size_t last = added.rfind('\n');
      if (last == std::string::npos) continue;
      added.resize(last + 1);
      read += added.size();
      text_ += added;
    }
    return text_;
  }

  std::size_t Size() { return Text().size(); }

  // How many lines hold `what` from `from` on.
  std::size_t Count(const std::string& what, std::size_t from = 0) {
    const std::string& text = Text();
    std::size_t count = 0;
    for (std::size_t at = text.find(what, std::min(from, text.size())); at != std::string::npos;
         at = text.find(what, at + what.size())) {
      ++count;
    }
    return count;
  }

  bool Has(const std::string& pattern, std::size_t from) {
    const std::string& text = Text();
    return from <= text.size() && std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                                    std::regex(pattern));
  }

 private:
  fs::path folder_;
  std::map<std::string, std::size_t> read_;
  std::string text_;
};

// What the process holds, from /proc.
struct Figures {
  long rssKiB = 0;
  long threads = 0;
  long descriptors = 0;
  std::size_t logBytes = 0;
};

long StatusValue(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

Figures Measure(pid_t pid, GrowingLog& log) {
  Figures figures;
  figures.rssKiB = StatusValue(pid, "VmRSS");
  figures.threads = StatusValue(pid, "Threads");
  boost::system::error_code error;
  for (fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "fd", error), end; !error && it != end;
       it.increment(error)) {
    ++figures.descriptors;
  }
  figures.logBytes = log.Size();
  return figures;
}

void Print(const std::string& when, const Figures& figures) {
  std::printf("soak: %-28s RSS %7.1f MiB, threads %3ld, descriptors %4ld, log %8zu KiB\n", when.c_str(),
              figures.rssKiB / 1024.0, figures.threads, figures.descriptors, figures.logBytes / 1024);
  std::fflush(stdout);
}

// The account's events and the service restarts the program logs: the
// engine logs every event the account fires ("Firing: <kind>", kinds of
// mdl::UserAccountEvent), and the service framework each restart.
struct Disturbances {
  std::size_t signedIn = 0;
  std::size_t signingOut = 0;
  std::size_t signedOut = 0;
  std::size_t serviceRestarts = 0;

  static Disturbances Of(GrowingLog& log, std::size_t from = 0) {
    Disturbances seen;
    seen.signedIn = log.Count("Firing: 2||", from);
    seen.signingOut = log.Count("Firing: 3||", from);
    seen.signedOut = log.Count("Firing: 4||", from);
    seen.serviceRestarts = log.Count("ServiceItem::Restart||", from) + log.Count("Restart current service", from) +
                           log.Count("Restart Services for ChildServiceManager", from);
    return seen;
  }
  bool Nothing() const { return signedIn + signingOut + signedOut + serviceRestarts == 0; }
};

// The kinds of the account's events from `from` on, in order ("3 0 7 2").
std::string EventKinds(GrowingLog& log, std::size_t from) {
  static const std::regex kFiring("Firing: ([0-9]+)[|][|]");
  const std::string& text = log.Text();
  std::string kinds;
  for (auto it = std::sregex_iterator(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                                      text.end(), kFiring);
       it != std::sregex_iterator(); ++it) {
    kinds += (kinds.empty() ? "" : " ") + (*it)[1].str();
  }
  return kinds;
}

std::ostream& operator<<(std::ostream& out, const Disturbances& seen) {
  return out << "signed in " << seen.signedIn << ", signing out " << seen.signingOut << ", signed out "
             << seen.signedOut << ", service restarts " << seen.serviceRestarts;
}

class WorkingDay : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string whyNot = sandboxtest::EnterNetworkOfOwn();
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    web = testsupport::FreeTcpPort();
    const SandboxProgram::Settings settings = {
        {L"/configuration/logapi2", L"1"},
        {L"/configuration/presenceapi", L"1"},
        {L"/general/answer-with-enter", L"1"},
        {L"/rpc/api-keys", brisol::Utf8ToWide(kWorkingDayApiKey)},
        {L"/webserver/port", std::to_wstring(web)},
    };
    r.emplace(settings, kSandboxEnvironment);
    ASSERT_TRUE(r->SignedIn()) << r->session.Log() << r->sandbox.Logs();
    log.emplace(r->session.StateFolder() / "VozeRudiv" / "logs");
  }

  void TearDown() override {
    if (rpcTransport && rpcTransport->isOpen()) rpcTransport->close();
    // What a crash left, in full: its report names the functions.
    if (r) {
      for (const std::string& report : CrashReports(S())) {
        std::printf("soak: crash report %s:\n%s\n", report.c_str(),
                    sandboxtest::ReadFile(S().StateFolder() / "VozeRudiv" / "crashes" / report).c_str());
      }
    }
    // The day's log, kept where scripts/soak.sh asks.
    if (const char* keep = std::getenv("VOZERUDIV_SOAK_LOG"); keep != nullptr && *keep != '\0' && log) {
      std::ofstream(keep, std::ios::binary) << log->Text();
    }
  }

  Session& S() { return r->session; }
  // The log's last lines, for a failure's message.
  std::string LogTail() {
    const std::string& text = log->Text();
    return text.substr(text.size() - std::min<std::size_t>(text.size(), 20000));
  }
  Program& P() { return *r->program; }
  std::string Trust() { return r->env["VOZERUDIV_SANDBOX_TRUST"]; }
  std::string SandboxLog(const std::string& name) {
    return sandboxtest::ReadFile(r->sandbox.Root() / "logs" / (name + ".log"));
  }

  bool Keys(const std::vector<std::string>& keys) {
    if (!Xdotool({"windowfocus", "--sync", std::to_string(r->window.Id())})) return false;
    for (const std::string& key : keys) {
      if (!Xdotool({"key", key})) return false;
    }
    return true;
  }

  // Waits for `what` (a pattern) in the log after `from`.
  bool LoggedAfter(const std::string& what, std::size_t from, std::chrono::seconds limit = 30s) {
    return WaitFor([&] { return log->Has(what, from) || P().ExitCode(); }, limit) && !P().ExitCode();
  }

  // A call's row is gone once the program is done with it.
  ::testing::AssertionResult Ended(std::size_t from) {
    if (!LoggedAfter("Handle Local Call Terminated: ", from) || !LoggedAfter("LocalCallListItem  destroyed: ", from)) {
      return ::testing::AssertionFailure() << "the call did not end";
    }
    return ::testing::AssertionSuccess();
  }

  // bob's call never reached the program: what bob heard, and where the
  // registrar sent it (the program's log tail says what it did meanwhile).
  ::testing::AssertionResult NotReached(const sandboxtest::Outcome& bob) {
    std::istringstream proxy(SandboxLog("kamailio"));
    std::deque<std::string> said;
    for (std::string line; std::getline(proxy, line);) {
      if (line.find("INVITE") == std::string::npos && line.find("REGISTER") == std::string::npos &&
          line.find("ERROR") == std::string::npos && line.find("WARNING") == std::string::npos) {
        continue;
      }
      said.push_back(line);
      if (said.size() > 40) said.pop_front();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the call did not reach the program\n" << bob.output << "\nthe registrar's last calls and sign-ins:\n";
    for (const std::string& line : said) failure << line << "\n";
    return failure;
  }

  // bob's demonstration calling alice, for `seconds` at most (it hangs up
  // once it has heard the answer's first sound).
  std::future<sandboxtest::Outcome> BobCalls(int seconds) {
    return std::async(std::launch::async, [this, seconds, password = r->sandbox.Password("bob"), trust = Trust()] {
      return r->sandbox.SignIn("bob", password, trust, seconds, "--call sip:alice@127.0.0.1");
    });
  }

  // --- the kinds of call, each one call from its start to its end ---

  // echo called from the dial field and talking.
  ::testing::AssertionResult EchoAnswers() {
    const std::size_t from = log->Size();
    if (!Keys({"ctrl+f"}) || !Xdotool({"type", "--delay", "20", "echo"}) || !Xdotool({"key", "Return"})) {
      return ::testing::AssertionFailure() << "keys";
    }
    if (!LoggedAfter("Handle Call State Changed: [0-9]+ Connected[|]", from)) {
      return ::testing::AssertionFailure() << "echo did not answer";
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult DialledFromTheField() {
    const std::size_t from = log->Size();
    if (::testing::AssertionResult talking = EchoAnswers(); !talking) return talking;
    if (!Keys({"ctrl+h"})) return ::testing::AssertionFailure() << "keys";
    return Ended(from);
  }

  ::testing::AssertionResult IncomingAnswered() {
    const std::size_t from = log->Size();
    auto bob = BobCalls(20);
    if (!LoggedAfter("Handle Local Call Created: ", from)) return NotReached(bob.get());
    // Return answers the ringing call.
    if (!Keys({"Return"})) return ::testing::AssertionFailure() << "keys";
    if (!LoggedAfter("Handle Call State Changed: [0-9]+ Connected[|]", from)) {
      return ::testing::AssertionFailure() << "not answered\n" << bob.get().output;
    }
    const sandboxtest::Outcome called = bob.get();
    if (called.output.find("call timing: ") == std::string::npos) {
      return ::testing::AssertionFailure() << "bob heard no answer\n" << called.output;
    }
    return Ended(from);
  }

  ::testing::AssertionResult Missed() {
    const std::size_t from = log->Size();
    // bob gives up before the sandbox diverts the call.
    auto bob = BobCalls(kNoAnswerSeconds / 2);
    if (!LoggedAfter("Handle Local Call Created: ", from)) return NotReached(bob.get());
    const sandboxtest::Outcome called = bob.get();
    if (called.output.find("before the answer") == std::string::npos) {
      return ::testing::AssertionFailure() << "not missed\n" << called.output;
    }
    return Ended(from);
  }

  ::testing::AssertionResult ToVoicemail() {
    const std::size_t from = log->Size();
    const std::size_t messages = Count(SandboxLog("voicemail"), "for alice: ");
    // The voicemail answers and records what bob says until he hangs up
    // (it plays nothing: bob hears no first sound).
    auto bob = BobCalls(kNoAnswerSeconds + 4);
    if (!LoggedAfter("Handle Local Call Created: ", from)) return NotReached(bob.get());
    const sandboxtest::Outcome called = bob.get();
    if (called.output.find("before the first sound") == std::string::npos &&
        called.output.find("call timing: ") == std::string::npos) {
      return ::testing::AssertionFailure() << "the voicemail did not answer\n" << called.output;
    }
    if (!WaitFor([&] { return Count(SandboxLog("voicemail"), "for alice: ") > messages; })) {
      return ::testing::AssertionFailure() << "no message\n" << SandboxLog("voicemail");
    }
    return Ended(from);
  }

  ::testing::AssertionResult OnTheDeskPhone() {
    const std::size_t from = log->Size();
    const sandboxtest::Outcome call = r->sandbox.Script("device-call");
    if (call.status != 0) return ::testing::AssertionFailure() << call.output;
    if (!LoggedAfter("Handle Remote Call Created", from)) return ::testing::AssertionFailure() << "not seen";
    const sandboxtest::Outcome hangUp = r->sandbox.Script("device-hangup");
    if (hangUp.status != 0) return ::testing::AssertionFailure() << hangUp.output;
    if (!LoggedAfter("Handle Remote Call Terminated", from)) return ::testing::AssertionFailure() << "not ended";
    return ::testing::AssertionSuccess();
  }

  struct CallKind {
    const char* name;
    ::testing::AssertionResult (WorkingDay::*call)();
  };

  // One call of each kind; the clients are asked after each.
  void Round() {
    static const CallKind kinds[] = {
        {"dialled from the field", &WorkingDay::DialledFromTheField},
        {"incoming, answered", &WorkingDay::IncomingAnswered},
        {"incoming, missed", &WorkingDay::Missed},
        {"incoming, to voicemail", &WorkingDay::ToVoicemail},
        {"on the desk phone", &WorkingDay::OnTheDeskPhone},
    };
    for (const CallKind& kind : kinds) {
      SCOPED_TRACE(kind.name);
      const ::testing::AssertionResult done = (this->*kind.call)();
      ++callsMade;
      if (!done) ++callsFailed;
      EXPECT_TRUE(done) << LogTail();
      AskTheClients();
    }
  }

  // --- the clients connected all day ---

  int WebStatus(const std::string& document) {
    const std::string output = OutputOf("curl -s --max-time 20 -o /dev/null -w '%{http_code}' -H 'Content-Type: "
                                        "application/json' --data-binary '" +
                                        document + "' http://127.0.0.1:" + std::to_string(web) + "/api/query");
    return output.empty() ? 0 : std::atoi(output.c_str());
  }

  void ConnectRpc() {
    static const std::regex started("Starting RPC server on allocated port ([0-9]+)");
    std::smatch found;
    ASSERT_TRUE(WaitFor([&] { return std::regex_search(log->Text(), found, started); })) << "no RPC server";
    const int port = std::stoi(found[1]);
    auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port);
    rpcTransport = std::make_shared<apache::thrift::transport::TFramedTransport>(socket);
    auto protocol = std::make_shared<TBinaryProtocol>(rpcTransport);
    rpcEngine = std::make_unique<varko::remoting::priv::RpcEngineClient>(
        std::make_shared<TMultiplexedProtocol>(protocol, "RpcEngine"));
    rpcCalls = std::make_unique<varko::remoting::CallServiceClient>(
        std::make_shared<TMultiplexedProtocol>(protocol, "CallService"));
    rpcTransport->open();
    rpcEngine->start(1, kWorkingDayApiKey, "example.org", "Example", varko::remoting::ClientTypeHeadset, "working-day",
                     "Example");
  }

  // Each is answered, on the connection it opened in the morning.
  void AskTheClients() {
    ++clientRequests;
    EXPECT_EQ(WebStatus(R"({"eventType": "callAPI", "requestType": "Get", "event": {}})"), 200) << "the web API";
    try {
      std::vector<std::string> calls;
      rpcCalls->getCalls(calls);
      EXPECT_TRUE(calls.empty()) << "a call left over";
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the RPC client: " << e.what();
    }
  }

  // --- the chat with echo, its window open all day ---

  void OpenTheChat() {
    ASSERT_EQ(WebStatus(R"({"eventType": "contactAPI", "event": {"action": "chat", "contact": "echo@127.0.0.1"}})"),
              200);
    // Titled with echo's name and, as the list knows it, its presence.
    ASSERT_TRUE(WaitFor(
        [&] { return chat.FindOf(P().Pid(), r->window.Id()) && chat.TitleOf(chat.Id()).rfind("Echo", 0) == 0; },
        30s))
        << S().Log();
    // Beside the main window (no window manager places it).
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", std::to_string(chat.Id()), "975", "0"}));
    ASSERT_TRUE(chat.FindOf(P().Pid(), r->window.Id()));
  }

  // The main window's picture (the window found again: it may have moved;
  // never the chat's).
  void Screenshot(const std::string& name) {
    ASSERT_TRUE(r->window.FindOf(P().Pid(), chat.Id()));
    SaveStillPicture(r->window.Area(), name);
  }

  // A line typed into the chat, and echo's answer shown.
  void Chat(const std::string& text) {
    const std::size_t from = log->Size();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(chat.Id())}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", text}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    EXPECT_TRUE(WaitFor([&] { return SandboxLog("chat").find(text) != std::string::npos; }, 30s)) << SandboxLog("chat");
    EXPECT_TRUE(LoggedAfter("ImFrame: message received", from)) << "echo's answer";
  }

  // --- what the day does besides ---

  // The day goes on by itself for `seconds` (what the test stands for
  // lasts that long); only the program's end cuts it short, and fails.
  void Hold(int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    WaitFor([&] { return P().ExitCode().has_value() || std::chrono::steady_clock::now() >= until; },
            std::chrono::seconds(seconds + 5));
    ASSERT_FALSE(P().ExitCode()) << "the program ended";
  }

  // A quiet stretch: nothing is done, nothing changes.
  void Quiet(int seconds) {
    const std::size_t from = log->Size();
    ASSERT_NO_FATAL_FAILURE(Hold(seconds));
    const Disturbances seen = Disturbances::Of(*log, from);
    EXPECT_TRUE(seen.Nothing()) << "in " << seconds << " quiet seconds: " << seen;
    unexpected += seen.signingOut + seen.signedOut + seen.serviceRestarts;
  }

  // Waits until the account, signed out by what the test did since `from`,
  // is signed in again: its last event is a sign-in, and no other followed
  // for a few seconds (a server's stop and start sign it out twice, the
  // first time only for a moment).
  void SignedInAgain(std::size_t from, const char* after, std::chrono::seconds within = 120s) {
    std::string kinds;
    auto changed = std::chrono::steady_clock::now();
    const bool back = WaitFor(
        [&] {
          const std::string now = EventKinds(*log, from);
          if (now != kinds) {
            kinds = now;
            changed = std::chrono::steady_clock::now();
          }
          // The last kind is SignedIn (2).
          const bool in = kinds.substr(kinds.rfind(' ') + 1) == "2";
          return in && std::chrono::steady_clock::now() - changed >= 5s;
        },
        within);
    EXPECT_TRUE(back) << "not signed in again after " << after << ": " << Disturbances::Of(*log, from);
    std::ostringstream said;
    said << Disturbances::Of(*log, from);
    std::printf("soak: %s: %s; the account's events: %s\n", after, said.str().c_str(), EventKinds(*log, from).c_str());
    std::fflush(stdout);
  }

  void LoseTheNetwork() {
    const std::size_t from = log->Size();
    ASSERT_TRUE(sandboxtest::TakeTheLoopbackAway());
    // The monitor's grace over, the account gives up its registration.
    EXPECT_TRUE(WaitFor([&] { return Disturbances::Of(*log, from).signingOut > 0; }, 60s)) << "the loss not seen";
    // Gone for a while: the account tries to sign in again without it.
    ASSERT_NO_FATAL_FAILURE(Hold(kLossSeconds));
    ASSERT_TRUE(sandboxtest::GiveTheLoopbackBack());
    SignedInAgain(from, "the network loss");
    ++losses;
  }

  // Whether the contact list shows people again since the account's last
  // sign-in and the list's last restart or retry after `from`.
  bool ContactsBackAfter(std::size_t from) {
    const std::string& text = log->Text();
    std::size_t last = from;
    for (const char* what : {"Firing: 2||", "Restart current service", "The contact list ended"}) {
      const std::size_t at = text.rfind(what);
      if (at != std::string::npos && at >= from) last = std::max(last, at);
    }
    return log->Has("Handle Remote Contacts changed: [1-9][0-9]* shown", last);
  }

  // The sandbox comes back in its own order (kamailio first, the list
  // server among the last): a program that signs in again in between is
  // refused the list (477) and asks for it again 30 s later. The restart
  // is over once the account is signed in and the list is shown again; a
  // restart of a service until then is the restart's.
  void RestartTheSandbox() {
    const std::size_t from = log->Size();
    const sandboxtest::Outcome stopped = r->sandbox.Script("stop");
    ASSERT_EQ(stopped.status, 0) << stopped.output;
    const sandboxtest::Outcome started = r->sandbox.Start(kSandboxEnvironment);
    ASSERT_EQ(started.status, 0) << started.output;
    SignedInAgain(from, "the sandbox's restart");
    EXPECT_TRUE(WaitFor([&] { return ContactsBackAfter(from) || P().ExitCode(); }, 90s) && !P().ExitCode())
        << "the contact list is not back after the sandbox's restart";
    ++restarts;
  }

  // How many tries at most fit in `seconds` when they wait `first`,
  // doubling up to `longest`, plus the first at once and one on its way.
  static int TriesWithin(int seconds, int first, int longest) {
    int tries = 2;
    for (int wait = first, passed = 0; passed + wait <= seconds; passed += wait, wait = std::min(wait * 2, longest)) {
      ++tries;
    }
    return tries;
  }

  // The list server in trouble for `seconds` (a quiet stretch otherwise):
  // the user stays signed in, the list is asked for again on its steps
  // (30 s doubling up to 10 min), no faster, and it is back once the
  // server answers again (after the step under way, 10 min at most).
  void ListServerTrouble(const std::string& kind, int seconds) {
    const std::size_t from = log->Size();
    const sandboxtest::Outcome set = r->sandbox.Script("list-fault " + kind);
    ASSERT_EQ(set.status, 0) << set.output;
    ASSERT_NO_FATAL_FAILURE(Hold(seconds));
    const std::size_t asked = log->Count("The contact list ended", from);
    const std::size_t lamps = log->Count("The dialog list ended", from);
    const sandboxtest::Outcome cleared = r->sandbox.Script("list-fault none");
    ASSERT_EQ(cleared.status, 0) << cleared.output;
    const bool back = WaitFor([&] { return ContactsBackAfter(from) || P().ExitCode(); }, 11min) && !P().ExitCode();
    // Until the list is back: an end met in the stretch may come after it
    // (a first NOTIFY is waited for 64 s).
    const Disturbances seen = Disturbances::Of(*log, from);
    std::printf("soak: the list server %s for %d s: the list asked for again %zu times, the busy lamps %zu; %s; "
                "the list %s\n",
                kind.c_str(), seconds, asked, lamps,
                [&] {
                  std::ostringstream said;
                  said << seen;
                  return said.str();
                }()
                    .c_str(),
                back ? "back" : "NOT back");
    std::fflush(stdout);
    EXPECT_EQ(seen.signingOut + seen.signedOut, 0u) << "the list server " << kind << " signed the user out: " << seen;
    const int most = TriesWithin(seconds, 30, 600);
    EXPECT_LE(asked, static_cast<std::size_t>(most)) << "the list server " << kind;
    EXPECT_LE(lamps, static_cast<std::size_t>(most)) << "the list server " << kind;
    EXPECT_TRUE(back) << "the contact list is not back after the list server " << kind;
  }

  // The registrar closes every connection at once for `seconds`: the
  // account, signed out, tries again on the failures' steps (10 s doubling
  // up to 5 min), never in a loop, and signs in once kamailio is back.
  void RegistrarClosesAtOnce(int seconds) {
    const std::size_t from = log->Size();
    const sandboxtest::Outcome closed = r->sandbox.Script("registrar-closes " + std::to_string(seconds));
    ASSERT_EQ(closed.status, 0) << closed.output;
    // Each try of a sign-in is account event 0 (signing in).
    const std::size_t tries = log->Count("Firing: 0||", from);
    std::printf("soak: the registrar closed each connection at once for %d s: %zu sign-in tries; %s",
                seconds, tries, closed.output.c_str());
    std::fflush(stdout);
    EXPECT_LE(tries, static_cast<std::size_t>(TriesWithin(seconds, 10, 300))) << EventKinds(*log, from);
    SignedInAgain(from, "the registrar's closing", 400s);
    EXPECT_TRUE(WaitFor([&] { return ContactsBackAfter(from) || P().ExitCode(); }, 11min) && !P().ExitCode())
        << "the contact list is not back after the registrar's closing";
  }

  static constexpr int kNoAnswerSeconds = 8;
  static constexpr int kLossSeconds = 15;
  static constexpr long kDescriptorBound = 8;
  static constexpr long kThreadBound = 8;
  static constexpr long kRssBoundKiB = 40 * 1024;
  // bob's presence holds all day (published once at the start), the
  // widget page is the sandbox's queue board.
  const std::string kSandboxEnvironment = "VOZERUDIV_SANDBOX_PRESENCE_SECONDS=1000000 VOZERUDIV_SANDBOX_WIDGETS=1 "
                                          "VOZERUDIV_SANDBOX_NO_ANSWER_S=" +
                                          std::to_string(kNoAnswerSeconds);

  std::uint16_t web = 0;
  std::optional<SandboxProgram> r;
  std::optional<GrowingLog> log;
  X11Window chat;
  std::shared_ptr<apache::thrift::transport::TTransport> rpcTransport;
  std::unique_ptr<varko::remoting::priv::RpcEngineClient> rpcEngine;
  std::unique_ptr<varko::remoting::CallServiceClient> rpcCalls;
  int callsMade = 0;
  int callsFailed = 0;
  int clientRequests = 0;
  int losses = 0;
  int restarts = 0;
  std::size_t unexpected = 0;
};

TEST_F(WorkingDay, TheProgramLastsTheDayWithoutRestartsLeaksOrHangsAndEndsCleanly) {
  const DayShape shape;
  const auto dayStart = std::chrono::steady_clock::now();
  std::printf("soak: a day of %d s, %d round(s) of calls a quarter, quiet stretches of at least %d s\n",
              shape.daySeconds, shape.roundsPerQuarter, shape.quietSeconds);

  // The morning: everything comes up.
  ASSERT_TRUE(LoggedAfter("Handle Remote Contacts changed: [0-9]+ shown", 0)) << S().Log() << r->sandbox.Logs();
  ASSERT_TRUE(LoggedAfter("Update Presence of Bob[^:]*: ", 0)) << S().Log();
  // The widget's tab (after Contacts, Calls, Log, Voicemail), looked at
  // before its page is awaited: a tab nobody selected tries a failed first
  // load again only once selected (a web engine that refused the sandbox's
  // certificate a second time, once, failed it so). Then the contacts again.
  ASSERT_TRUE(r->ClickTab(5));
  ASSERT_TRUE(LoggedAfter("Title Change: Queue board", 0, 60s)) << S().Log();
  Screenshot("working-day-widget");
  const std::size_t back = log->Size();
  ASSERT_TRUE(r->ClickTab(1));
  ASSERT_TRUE(LoggedAfter("New selected tab: [0-9]+", back)) << S().Log();
  // The main window before the chat's window stands over it.
  Screenshot("working-day-morning");
  ASSERT_NO_FATAL_FAILURE(ConnectRpc());
  ASSERT_NO_FATAL_FAILURE(OpenTheChat());
  ASSERT_NO_FATAL_FAILURE(Chat("good morning"));
  SaveStillPicture(chat.Area(), "working-day-chat");
  const std::size_t morning = log->Size();
  const Disturbances atStart = Disturbances::Of(*log);
  Print("start", Measure(P().Pid(), *log));

  std::optional<Figures> warm;
  for (int quarter = 1; quarter <= 4; ++quarter) {
    SCOPED_TRACE("quarter " + std::to_string(quarter));
    const auto quarterStart = std::chrono::steady_clock::now();
    if (quarter == 2) {
      ASSERT_NO_FATAL_FAILURE(LoseTheNetwork());
    }
    if (quarter == 3) {
      ASSERT_NO_FATAL_FAILURE(RestartTheSandbox());
    }
    if (quarter > 1) {
      ASSERT_NO_FATAL_FAILURE(Chat("quarter " + std::to_string(quarter)));
    }
    const std::size_t callsFrom = log->Size();
    for (int round = 0; round < shape.roundsPerQuarter; ++round) Round();
    {
      const Disturbances seen = Disturbances::Of(*log, callsFrom);
      EXPECT_TRUE(seen.Nothing()) << "over the calls: " << seen;
      unexpected += seen.signingOut + seen.signedOut + seen.serviceRestarts;
    }
    // The rest of the quarter is quiet.
    const int used = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - quarterStart).count());
    const int quiet = std::max(shape.daySeconds / 4 - used, quarter == 1 ? shape.quietSeconds : 0);
    if (quiet > 0) {
      ASSERT_NO_FATAL_FAILURE(Quiet(quiet));
    }
    const Figures now = Measure(P().Pid(), *log);
    Print("quarter " + std::to_string(quarter) + " (" + std::to_string(quiet) + " s quiet)", now);
    // What the program holds once every kind of call, the chat and the
    // clients were used once: the day from here on adds nothing lasting.
    if (!warm) warm = now;
  }

  // The servers in trouble, each in a stretch of its own: the list server
  // falls silent, refuses every refresh with 481, hangs with its connection
  // up; the registrar closes every connection at once. None may sign the
  // user out but the registrar's, nor ask for anything in a loop.
  for (const char* kind : {"silent", "481", "freeze"}) {
    SCOPED_TRACE(std::string("the list server ") + kind);
    ASSERT_NO_FATAL_FAILURE(ListServerTrouble(kind, shape.troubleSeconds));
  }
  ASSERT_NO_FATAL_FAILURE(RegistrarClosesAtOnce(shape.troubleSeconds));
  Print("after the servers' troubles", Measure(P().Pid(), *log));

  // The evening: a call up, the chat and the widget open, File > Exit.
  const Figures evening = Measure(P().Pid(), *log);
  const Disturbances day = Disturbances::Of(*log, morning);
  const auto dayLength =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - dayStart).count();
  std::printf(
      "soak: ---- summary ----\n"
      "soak: length %lld s; calls made %d, failed %d; client requests %d\n"
      "soak: network losses %d, sandbox restarts %d; account events since the morning: %s\n"
      "soak: sign-outs or service restarts that neither explains: %zu\n"
      "soak: from quarter 1 to the end: RSS %+.1f MiB, threads %+ld, descriptors %+ld, log +%zu KiB\n",
      static_cast<long long>(dayLength), callsMade, callsFailed, clientRequests, losses, restarts,
      [&] {
        std::ostringstream said;
        said << day;
        return said.str();
      }()
          .c_str(),
      unexpected, (evening.rssKiB - warm->rssKiB) / 1024.0, evening.threads - warm->threads,
      evening.descriptors - warm->descriptors, (evening.logBytes - warm->logBytes) / 1024);
  std::fflush(stdout);
  RecordProperty("rss_growth_kib", std::to_string(evening.rssKiB - warm->rssKiB));
  RecordProperty("descriptor_growth", std::to_string(evening.descriptors - warm->descriptors));
  RecordProperty("calls_made", callsMade);
  RecordProperty("calls_failed", callsFailed);
  EXPECT_EQ(callsFailed, 0);
  EXPECT_EQ(unexpected, 0u);
  EXPECT_EQ(atStart.signingOut, 0u) << atStart;
  // Bounds, from the end of the first quarter to the evening. Measured
  // (the short form): descriptors -1 to +2, threads -1 to +1, resident
  // memory +0.8 to +12 MiB (the allocator's arenas and the web engine's
  // caches settle at their own pace). A descriptor each call or
  // sign-in left (a socket, a file) is 15 or more by the evening: past 8;
  // a thread pool that grows with the calls is past 8. 40 MiB is three
  // times the most the memory settled by: what 15 calls each keep past
  // 2.5 MiB; smaller growth a call is the engine's call soak's to find
  // (it allows 10 KiB a call).
  EXPECT_LE(evening.descriptors, warm->descriptors + kDescriptorBound);
  EXPECT_LE(evening.threads, warm->threads + kThreadBound);
  EXPECT_LE(evening.rssKiB, warm->rssKiB + kRssBoundKiB);

  // Every call the program was given ended.
  EXPECT_EQ(log->Count("Handle Local Call Created: "), log->Count("Handle Local Call Terminated: "));

  const std::size_t evening0 = log->Size();
  ASSERT_TRUE(EchoAnswers()) << LogTail();
  Screenshot("working-day-evening");
  Keys({"alt+f", "x"});
  X11Window question;
  ASSERT_TRUE(WaitFor([&] { return question.FindOf(P().Pid(), 0, "Exit") || P().ExitCode(); })) << S().Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(question.Id())}));
  ASSERT_TRUE(Xdotool({"key", "alt+y"}));
  EXPECT_EQ(P().WaitForExit(60s), 0) << log->Text().substr(evening0);
  EXPECT_TRUE(log->Has("Ended", evening0));
  EXPECT_TRUE(CrashReports(S()).empty()) << "a crash report";
}

}  // namespace
