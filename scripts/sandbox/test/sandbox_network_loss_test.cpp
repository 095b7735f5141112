// Calls through the sandbox across a loss of the network, on the real
// engine without the GUI. Each test runs in a network namespace of its own
// (as root), where the sandbox's services and the program meet on the
// loopback; the loopback going down and losing its address is the loss.
// The network monitor reads the kernel's announcements; its grace and the
// account's bound run on clocks the test moves, so a loss "lasts" what the
// test says without the test waiting for it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iterator>
#include <iostream>
#include <set>
#include <sstream>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/account/user_account_event.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/root/engine.h"
#include "engine/useraccount/network_loss_call_keeper.h"
#include "engine/useraccount/user_account.h"
#include "media_harness.h"
#include "platform/linux/network_changes.h"
#include "platform/linux/network_monitor.h"
#include "private_network.h"
#include "resip/name_addr.h"
#include "sandbox_program.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/wave_file_device.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;
using namespace sandboxtest;

// How often `text` occurs in `log` from `from` on.
int Occurrences(const std::string& log, const std::string& text, std::size_t from = 0) {
  int n = 0;
  for (std::size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

class NetworkLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main thread moves, and with it everything the test starts from
    // here: the sandbox's services, the engine's threads and sockets.
    const std::string whyNot = EnterNetworkOfOwn();
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    mdl::UserAccountParts parts;
    parts.networkLossTimers = &boundClock;
    program.beforeSignIn = [this] {
      events = account->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) { kinds.push_back(event->kind); });
    };
    ASSERT_TRUE(program.Start(
        [this](mdl::EngineOptions& options) {
          options.networkMonitor = [this]() -> std::unique_ptr<mdl::network::INetworkMonitor> {
            return std::make_unique<mdl::network::NetworkMonitor>(
                mdl::network::NetworkMonitor::kWatchedIntervalMs, mdl::network::NetworkMonitor::kGraceMs,
                std::make_shared<mdl::network::SystemNetworkSource>(),
                std::make_unique<mdl::network::NetlinkNetworkChanges>(), monitorClock);
          };
        },
        std::move(parts)));
    control = program.voice->GetEngineControl();
  }

  void TearDown() override {
    if (channel) channel->Hangup();
    program.Stop();
  }

  // A call to `party`, talking.
  void Call(const std::string& party) {
    mdl::ILocalCallManager* calls = account->GetLocalCallManager();
    ASSERT_NE(calls, nullptr);
    channel = calls->CreateOutgoing(resip::NameAddr(resip::Data("<sip:" + party + "@127.0.0.1>")), false);
    ASSERT_TRUE(channel);
    stoppedConnection = channel->ConnectOnStopped([this](mdl::IStoppable&) { ended = true; });
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || ended; }, 15s)) << sandbox.Logs();
    ASSERT_TRUE(channel->IsTalking()) << sandbox.Logs();
  }

  // The share of what the program plays out (two seconds of audio time,
  // not a wait for an event; the first half second left out) that holds
  // our own tone, sent back by the echo: the voice went both ways.
  double EchoedTone(const std::string& name) {
    const std::string heard = (home.Path() / (name + ".wav")).string();
    control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
    testsupport::RunLoopFor(2000ms);
    control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
    return mediatest::AnalyseTone(mediatest::ReadWave(heard), 440, 500, 2000).present;
  }

  // The loopback goes down and loses its addresses, as a network manager
  // leaves an interface whose link went (what is sent fails at once); the
  // monitor's check on the kernel's announcement fails, and once its grace
  // is over the account gives up its registration.
  void LoseTheNetwork() {
    const std::size_t before = kinds.size();
    ASSERT_TRUE(TakeTheLoopbackAway());
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return engine->GetNetworkMonitor()->GetLastCheckState() != mdl::network::Connected; }, 10s));
    monitorClock.Advance(mdl::network::NetworkMonitor::kGraceMs);
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] {
          for (std::size_t i = before; i < kinds.size(); ++i) {
            if (kinds[i] == mdl::UserAccountEvent::NetworkStateUnknown) return true;
          }
          return false;
        },
        10s));
  }

  // The loopback comes back with its address; returns how long the account
  // took from there to be registered again.
  std::chrono::milliseconds RestoreTheNetwork() {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(GiveTheLoopbackBack());
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return account->IsSignedIn(); }, 30s)) << sandbox.Logs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }

  std::string PartyLog(const std::string& party) const { return ReadFile(sandbox.Root() / "logs" / (party + ".log")); }
  std::string ProxyLog() const { return ReadFile(sandbox.Root() / "logs" / "kamailio.log"); }

  // The clocks outlive the engine that reads them.
  testsupport::ManualTimerSource monitorClock;
  testsupport::ManualTimerSource boundClock;
  SandboxProgram program;
  Sandbox& sandbox = program.sandbox;
  testsupport::TempDir& home = program.home;
  boost::shared_ptr<mdl::Engine>& engine = program.engine;
  boost::shared_ptr<mdl::UserAccount>& account = program.account;
  std::shared_ptr<sonvex::EngineControl> control;
  std::vector<int> kinds;
  boost::shared_ptr<boost::signals2::scoped_connection> events;
  mdl::ILocalCallChannel::Ptr channel;
  boost::shared_ptr<boost::signals2::scoped_connection> stoppedConnection;
  bool ended = false;
};

TEST_F(NetworkLossTest, ACallGoesOnThroughAShortLossAndIsRefreshedOnceRegisteredAgain) {
  Call("echo");
  EXPECT_GT(EchoedTone("before"), 0.8);
  const int invitesBefore = Occurrences(ProxyLog(), "REQ INVITE sip:");

  LoseTheNetwork();
  // Ten seconds without the network, as the account counts them.
  boundClock.Advance(10000);
  EXPECT_FALSE(ended);
  const std::chrono::milliseconds back = RestoreTheNetwork();
  std::cout << "registered again " << back.count() << " ms after the link came back" << std::endl;
  RecordProperty("registered_again_ms", static_cast<int>(back.count()));
  EXPECT_LE(back.count(), 2000);

  // The refresh crossed the proxy, and the call carries our voice both ways.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Occurrences(ProxyLog(), "REQ INVITE sip:") > invitesBefore; }, 10s))
      << ProxyLog();
  EXPECT_FALSE(ended);
  EXPECT_TRUE(channel->IsTalking());
  EXPECT_GT(EchoedTone("after"), 0.8);
}

struct EndedWhileGone {
  const char* name;
  // Ends the call (or lets it be ended) while the network is gone.
  void (*end)(NetworkLossTest& test, mdl::ILocalCallChannel& channel, testsupport::ManualTimerSource& bound);
};

void PrintTo(const EndedWhileGone& row, std::ostream* out) { *out << row.name; }

class CallEndedWhileTheNetworkIsGone : public NetworkLossTest, public ::testing::WithParamInterface<EndedWhileGone> {};

TEST_P(CallEndedWhileTheNetworkIsGone, TheFarEndGetsTheByeOnceTheNetworkIsBack) {
  Call("tone");
  LoseTheNetwork();
  GetParam().end(*this, *channel, boundClock);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ended; }, 10s)) << "the call ends here at once";
  EXPECT_EQ(Occurrences(PartyLog("tone"), "BYE sip:"), 0) << "no way to the far end yet";

  RestoreTheNetwork();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return Occurrences(PartyLog("tone"), "BYE sip:") == 1; }, 10s))
      << PartyLog("tone");
  // The far end answered it: the call is over there too.
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] {
        const std::string log = PartyLog("tone");
        const std::size_t bye = log.find("BYE sip:");
        return bye != std::string::npos && log.find("SIP/2.0 200 OK", bye) != std::string::npos;
      },
      10s))
      << PartyLog("tone");
}

INSTANTIATE_TEST_SUITE_P(
    ThroughTheSandbox, CallEndedWhileTheNetworkIsGone,
    ::testing::Values(
        EndedWhileGone{"PastTheBound",
                       [](NetworkLossTest&, mdl::ILocalCallChannel&, testsupport::ManualTimerSource& bound) {
                         bound.Advance(mdl::NetworkLossCallKeeper::kBoundMs);
                       }},
        EndedWhileGone{"HungUpByTheUser",
                       [](NetworkLossTest&, mdl::ILocalCallChannel& channel, testsupport::ManualTimerSource&) {
                         channel.Hangup();
                       }}),
    [](const ::testing::TestParamInfo<EndedWhileGone>& info) { return std::string(info.param.name); });

// The program's connections to the servers, from the kernel's table of
// this network's sockets (the program's own and those it closed and left
// to the kernel): the program sends from the namespace's own address, the
// servers listen on the loopback.
struct ServerConnection {
  unsigned localPort = 0;
  // With the local port, what tells one connection from another: the
  // servers' connections to the program's listening port all have that
  // port, those opened once the network is back as well.
  unsigned remotePort = 0;
  unsigned unacknowledged = 0;  // bytes of data the server has not acknowledged
  bool established = false;
  // The server has acknowledged all of it, the FIN included (FIN_WAIT2 05,
  // TIME_WAIT 06, CLOSE 07).
  bool allAcknowledged = false;
  std::string state;  // as the kernel names it, in hexadecimal
};

// The kernel's name of a TCP state, for the failure messages.
std::string StateName(const std::string& state) {
  static const char* const names[] = {"?",         "ESTABLISHED", "SYN_SENT",   "SYN_RECV",
                                      "FIN_WAIT1", "FIN_WAIT2",   "TIME_WAIT",  "CLOSE",
                                      "CLOSE_WAIT", "LAST_ACK",   "LISTEN",     "CLOSING"};
  const unsigned long n = std::stoul(state, nullptr, 16);
  return n < std::size(names) ? names[n] : state;
}

// A connection as the kernel's table and the failure messages name it.
using Ports = std::pair<unsigned, unsigned>;  // local, remote

Ports PortsOf(const ServerConnection& connection) { return {connection.localPort, connection.remotePort}; }

std::string Name(const ServerConnection& connection) {
  return "port " + std::to_string(connection.localPort) + " to " + std::to_string(connection.remotePort);
}

// The connections of `among` in `connections`, with their states, for a
// failure message.
std::string Describe(const std::vector<ServerConnection>& connections, const std::set<Ports>& among) {
  std::string text;
  for (const ServerConnection& connection : connections) {
    if (!among.count(PortsOf(connection))) continue;
    text += " " + Name(connection) + " " + StateName(connection.state) + " (" +
            std::to_string(connection.unacknowledged) + " bytes unacknowledged);";
  }
  return text;
}

std::vector<ServerConnection> ServerConnections() {
  std::vector<ServerConnection> found;
  std::istringstream table(ReadFile("/proc/net/tcp"));
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    // 10.9.9.1 and 127.0.0.1 as the kernel writes them; 0A is LISTEN.
    if (local.rfind("0109090A:", 0) != 0 || remote.rfind("0100007F:", 0) != 0 || state == "0A")
      continue;
    ServerConnection connection;
    connection.localPort = static_cast<unsigned>(std::stoul(local.substr(9), nullptr, 16));
    connection.remotePort = static_cast<unsigned>(std::stoul(remote.substr(9), nullptr, 16));
    connection.unacknowledged =
        static_cast<unsigned>(std::stoul(queues.substr(0, queues.find(':')), nullptr, 16));
    // The kernel counts a FIN it sent among the unacknowledged bytes (it
    // takes a sequence number) once the program has closed the socket
    // (FIN_WAIT1 04, CLOSING 0B, LAST_ACK 09): it is no byte of a request.
    if ((state == "04" || state == "0B" || state == "09") && connection.unacknowledged > 0)
      --connection.unacknowledged;
    connection.established = state == "01";
    connection.allAcknowledged = state == "05" || state == "06" || state == "07";
    connection.state = state;
    found.push_back(connection);
  }
  return found;
}

// What the program had sent on its connections to the servers when the
// network went, and what it sends on them until it gives them up (the
// ends of its subscriptions, sofia's removal of the registration the
// account drops) are requests it has counted as failed and left. None may
// reach the registrar once the network is back: an un-REGISTER that did
// removed the binding the account had just made again (the same Contact),
// and every call to the user went elsewhere until the next refresh.
class RequestsLeftBehind : public NetworkLossTest,
                           public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    // bob signs in over TCP, alice over TLS.
    program.user = GetParam();
    NetworkLossTest::SetUp();
  }
};

TEST_P(RequestsLeftBehind, NeverReachTheRegistrarOnceTheNetworkIsBack) {
  std::set<Ports> before;
  for (const ServerConnection& connection : ServerConnections()) before.insert(PortsOf(connection));
  ASSERT_FALSE(before.empty()) << "no connection of the program to the servers";
  LoseTheNetwork();
  // The program gives its connections up (the subscriptions it ended and
  // the keep-alives it sent since the loss are in them); the kernel keeps
  // a connection the program closed until what is in it has gone.
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] {
        for (const ServerConnection& connection : ServerConnections()) {
          if (before.count(PortsOf(connection)) && connection.established) return false;
        }
        return true;
      },
      10s));
  std::string left;
  for (const ServerConnection& connection : ServerConnections()) {
    if (before.count(PortsOf(connection)) && connection.unacknowledged > 0) {
      left += " " + Name(connection) + ": " + std::to_string(connection.unacknowledged) + " bytes;";
    }
  }
  EXPECT_EQ(left, "") << "what the program's old connections still hold for the servers";

  boundClock.Advance(10000);
  const std::size_t restored = ProxyLog().size();
  RestoreTheNetwork();
  // Until the server has had all that the kernel still held on the
  // connections of before the loss, their FINs included. Not until they
  // are gone: one the program closed in order while the network was gone
  // (nothing was left in it to drop) sends its FIN once the network is
  // back, and then stays in TIME_WAIT for the kernel's fixed 60 s.
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] {
        for (const ServerConnection& connection : ServerConnections()) {
          if (before.count(PortsOf(connection)) && !connection.allAcknowledged) return false;
        }
        return true;
      },
      60s))
      << "still held for the servers:" << Describe(ServerConnections(), before);
  // The account is registered, and stays so: a call to it arrives.
  EXPECT_TRUE(account->IsSignedIn());
  const std::string caller = GetParam() == std::string("bob") ? "alice" : "bob";
  auto call = std::async(std::launch::async, [this, caller, password = sandbox.Password(caller),
                                               trust = sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"],
                                               callee = std::string(GetParam())] {
    return sandbox.SignIn(caller, password, trust, 10, "--call sip:" + callee + "@127.0.0.1");
  });
  mdl::ILocalCallManager* calls = account->GetLocalCallManager();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return calls->GetChannelCount() > 0; }, 15s))
      << ProxyLog();
  call.wait();
  // The registrar has taken in, and logged, what it had been given over
  // the old connections long before it routed that call. The registrar
  // names the connection each request came over: a port alone may be an
  // old connection's and a new one's (the caller signs in from this
  // network too, and a reset connection's port is free at once).
  const std::string log = ProxyLog();
  const std::regex request("REQ [^\n]* from 10\\.9\\.9\\.1:[0-9]+ [^\n]* conid=([0-9]+)");
  std::set<std::string> old;
  for (auto it = std::sregex_iterator(log.begin(), log.begin() + restored, request); it != std::sregex_iterator(); ++it)
    old.insert((*it)[1].str());
  ASSERT_FALSE(old.empty()) << "the registrar names no connection of the program's requests:\n" << log;
  std::string late;
  for (auto it = std::sregex_iterator(log.begin() + restored, log.end(), request); it != std::sregex_iterator(); ++it) {
    if (old.count((*it)[1].str())) late += it->str() + "\n";
  }
  EXPECT_EQ(late, "") << "requests over the connections of before the loss, after it";
}

INSTANTIATE_TEST_SUITE_P(ThroughTheSandbox, RequestsLeftBehind, ::testing::Values("bob", "alice"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "bob" ? "OverTcp" : "OverTls";
                         });

}  // namespace
