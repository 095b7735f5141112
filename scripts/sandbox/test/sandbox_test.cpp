// The sandbox as its script runs it: started in a state folder of the test's
// own on free ports, a sandbox user signs in to it with the demonstration
// (over TCP and over TLS), and stop leaves none of its processes behind.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sandbox_runner.h"
#include "sipp_peer.h"

namespace {

namespace fs = boost::filesystem;
using namespace sandboxtest;

TEST(SandboxScript, StartsSignsInOverTcpAndTlsAndStopsLeavingNothing) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const Outcome status = sandbox.Script("status");
  EXPECT_EQ(status.status, 0) << status.output;
  for (const char* service :
       {"kamailio", "configuration", "echo", "tone", "desk", "chat", "voicemail", "presence", "lists", "watch"}) {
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
  // alice's contact list: the list's people with their presence, lamps,
  // cards and (bob's, who meets every other hour) calendar, and the
  // directory's search.
  struct {
    const char* query;
    const char* said;
    const char* more;
  } const lists[] = {{"", "contact: Bob Sandbox <bob@127.0.0.1>: ", ", busy "},
                     {"anna", "search: \"anna\" found ", "search: "}};
  for (const auto& list : lists) {
    const std::string option = *list.query ? std::string("--contacts ") + list.query : "--contacts";
    const Outcome demo = sandbox.SignIn("alice", sandbox.Password("alice"), trust, 30, option);
    EXPECT_EQ(demo.status, 0) << option << ":\n" << demo.output << sandbox.Logs();
    EXPECT_NE(demo.output.find(list.said), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find(list.more), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("Brisol Systems"), std::string::npos) << demo.output;
  }
  // The chat party says back what alice (over TLS) and bob (over TCP) write to "echo".
  testsupport::TempDir typed;
  std::ofstream(typed.Path() / "lines") << "hi echo\n";
  for (const char* user : {"alice", "bob"}) {
    const Outcome demo = sandbox.SignIn(user, sandbox.Password(user), trust, 20,
                                        "--chat sip:echo@127.0.0.1 < " + Quoted((typed.Path() / "lines").string()));
    EXPECT_EQ(demo.status, 0) << user << ":\n" << demo.output << sandbox.Logs();
    EXPECT_NE(demo.output.find("(echo@127.0.0.1 is typing)"), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("echo@127.0.0.1: hi echo"), std::string::npos) << demo.output;
  }
  // SMS: the server takes every number but the ones it refuses, each in
  // its own way, as the SMS window shows them.
  const std::string ticket = sandbox.Secret("alice", "ticket");
  for (const auto& [to, answer] : {std::pair<std::string, std::string>{"+4915100000000", "OK"},
                                   {"+4917000000003", "INVALID_NUMBER"}, {"+4917000000005", "MAX_LENGTH_EXCEEDED"}}) {
    const Outcome sent = Shell("curl -sS --cacert " + Quoted(trust) + " -H 'Content-Type: text/xml' --data-binary " +
                               Quoted("<sms xmlns=\"urn:brisol:params:xml:ns:sms\"><message to=\"" + to +
                                      "\">hi</message></sms>") +
                               " " + Quoted(server + "/api/sms/send?t=" + ticket));
    EXPECT_NE(sent.output.find(">" + answer + "</sms-response>"), std::string::npos) << to << ": " << sent.output;
  }
  // bob's and carol's calendars: a meeting every other hour, in turns.
  std::string meetings;
  for (const char* colleague : {"bob", "carol"}) {
    const Outcome demo = sandbox.SignIn("alice", sandbox.Password("alice"), trust, 20,
                                        std::string("--calendar ") + colleague);
    EXPECT_EQ(demo.status, 0) << colleague << ":\n" << demo.output << sandbox.Logs();
    EXPECT_NE(demo.output.find(std::string("free/busy of ") + colleague + "@127.0.0.1 on "), std::string::npos)
        << demo.output;
    const std::size_t hour = demo.output.find(":00 busy");
    ASSERT_NE(hour, std::string::npos) << demo.output;
    meetings += demo.output.substr(hour - 8, 5);
  }
  EXPECT_NE(meetings.substr(0, 5), meetings.substr(5)) << meetings;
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
  ASSERT_EQ(groups.size(), 11u);  // the services and the keeper its test process owns
  const Outcome stopped = sandbox.Script("stop");
  EXPECT_EQ(stopped.status, 0) << stopped.output;
  EXPECT_TRUE(Members(groups).empty()) << "left behind: " << Members(groups).size();
  EXPECT_EQ(sandbox.Script("status").status, 3);

  // Started again, it keeps its users and certificates.
  const std::string password = sandbox.Password("alice");
  const std::string ca = ReadFile(sandbox.Root() / "certs" / "sandbox-ca.pem");
  const Outcome again = sandbox.Start();
  ASSERT_EQ(again.status, 0) << again.output << sandbox.Logs();
  EXPECT_EQ(sandbox.Password("alice"), password);
  EXPECT_EQ(ReadFile(sandbox.Root() / "certs" / "sandbox-ca.pem"), ca);
  EXPECT_EQ(sandbox.Env()["VOZERUDIV_SANDBOX_PASSWORD"], password);
}

// Whether the party's log says, past `offset`, that it registered.
bool RegisteredSince(const Sandbox& sandbox, const std::string& party, std::size_t offset) {
  const std::string log = ReadFile(sandbox.Root() / "logs" / (party + ".log"));
  return log.size() > offset && log.find("[1 binding]", offset) != std::string::npos;
}

// kamailio keeps its registrations in memory. Killed and started again by
// hand (as after a crash), it knows no party until they register again,
// which they do at once: a call to "tone" is answered right away, not after
// the parties' 10-minute registration refresh.
TEST(SandboxScript, ThePartiesRegisterAgainWhenKamailioStartsAgain) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const fs::path record = sandbox.Root() / "run" / "kamailio.pid";
  int pid = 0;
  std::istringstream(ReadFile(record)) >> pid;
  ASSERT_GT(pid, 0);
  // Its command line, word by word, and its folder.
  std::string command;
  std::istringstream words(ReadFile("/proc/" + std::to_string(pid) + "/cmdline"));
  for (std::string word; std::getline(words, word, '\0');) command += Quoted(word) + " ";
  const fs::path folder = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd");
  std::map<std::string, std::size_t> offsets;
  for (const char* party : {"echo", "tone", "desk"}) {
    offsets[party] = ReadFile(sandbox.Root() / "logs" / (std::string(party) + ".log")).size();
  }

  ASSERT_EQ(kill(-pid, SIGTERM), 0);
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return Members({pid}).empty(); }));
  const Outcome again = Shell("cd " + Quoted(folder.string()) + " && setsid " + command + ">> " +
                              Quoted((sandbox.Root() / "logs" / "kamailio.log").string()) +
                              " 2>&1 < /dev/null & echo $!");
  const auto back = std::chrono::steady_clock::now();
  const int restarted = std::atoi(again.output.c_str());
  ASSERT_GT(restarted, 0) << again.output;
  // Recorded as the sandbox records what it starts, so that stop ends it.
  const std::string stat = ReadFile("/proc/" + std::to_string(restarted) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 0; i < 20; ++i) fields >> field;
  {
    std::ofstream out(record.string());
    out << restarted << " " << field << "\n";
  }

  for (const char* party : {"echo", "tone", "desk"}) {
    ASSERT_TRUE(Within(std::chrono::seconds(20), [&] { return RegisteredSince(sandbox, party, offsets[party]); }))
        << party << " did not register again\n" << sandbox.Logs();
  }
  std::cout << "the parties and the desk phone registered again "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back).count()
            << " ms after kamailio was started again" << std::endl;
  const Outcome call = sandbox.SignIn("bob", sandbox.Password("bob"), sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"], 20,
                                      "--call sip:tone@127.0.0.1");
  EXPECT_EQ(call.status, 0) << call.output << sandbox.Logs();
  EXPECT_NE(call.output.find("call timing: create to INVITE "), std::string::npos) << call.output;

  const std::set<int> groups = RecordedGroups(sandbox.Root() / "run");
  EXPECT_EQ(groups.count(restarted), 1u);
  EXPECT_EQ(sandbox.Script("stop").status, 0);
  EXPECT_TRUE(Members(groups).empty()) << "left behind: " << Members(groups).size();
}

// A party has registered once the registrar's 200 came, however many
// bindings of its user it lists: the desk phone registers as alice, and a
// program of hers that is back at a kamailio started again before the desk
// phone makes its answer "[2 bindings]". A start that waited for "[1
// binding]" failed there and stopped everything the programs had come
// back to.
TEST(SandboxScript, APartyHasRegisteredBesideOtherDevicesOfItsUser) {
  testsupport::TempDir dir;
  const fs::path log = dir.Path() / "desk.log";
  const fs::path script = fs::path(VOZERUDIV_SANDBOX_SCRIPT).parent_path() / "sandbox";
  const struct {
    const char* said;
    bool registered;
  } cases[] = {
      {"alice@127.0.0.1: {0/TCP/v4} 200 OK (kamailio (5.6.3 (x86_64/linux))) [1 binding]\n", true},
      {"alice@127.0.0.1: {0/TCP/v4} 200 OK (kamailio (5.6.3 (x86_64/linux))) [2 bindings]\n", true},
      {"SIP/2.0 401 Unauthorized\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    std::ofstream(log.string(), std::ios::trunc) << "Binding to interface or IP address '127.0.0.1'\n" << c.said;
    const Outcome asked =
        Shell("python3 -B -c 'import sys; sys.path.insert(0, sys.argv[1]); import sandbox; "
              "print(sandbox.registered(sys.argv[2], 0))' " +
              Quoted(script.string()) + " " + Quoted(log.string()));
    EXPECT_EQ(asked.output, c.registered ? "True\n" : "False\n") << c.said;
  }
}

// The contacts the sandbox's registrar holds for `user`, asked of kamailio
// over its control socket.
std::vector<std::string> Bindings(const Sandbox& sandbox, const std::string& user) {
  const fs::path control = sandbox.Root() / "kamailio" / "run" / "kamailio_ctl";
  const Outcome lookup = Shell("kamcmd -s " + Quoted("unix:" + control.string()) + " ul.lookup location " + user);
  std::vector<std::string> contacts;
  static const std::string kAddress = "Address: ";
  for (std::string::size_type at = lookup.output.find(kAddress); at != std::string::npos;
       at = lookup.output.find(kAddress, at + 1)) {
    const std::string::size_type from = at + kAddress.size();
    contacts.push_back(lookup.output.substr(from, lookup.output.find('\n', from) - from));
  }
  return contacts;
}

// A call to one device's own contact address, as an attended transfer's
// Replaces target or a pick-up names it, reaches that device through the
// sandbox's kamailio; an address with a port that nobody registered is
// still refused (kamailio relays to registered devices only).
TEST(SandboxScript, ACallToARegisteredContactReachesThatDevice) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const std::vector<std::string> tone = Bindings(sandbox, "tone");
  ASSERT_EQ(tone.size(), 1u) << ::testing::PrintToString(tone);
  const std::string users = ReadFile(sandbox.Root() / "users.json");
  const std::string::size_type secretAt = users.find("\"sip-secret\": \"") + 15;
  const std::string secret = users.substr(secretAt, users.find('"', secretAt) - secretAt);

  struct {
    const char* what;
    std::string target;
    const char* answer;
  } const rows[] = {
      {"tone's contact", tone.front(), "SIP/2.0 200"},
      {"an address nobody registered",
       "sip:tone-0x1@127.0.0.1:" + std::to_string(testsupport::FreeTcpPort()) + ";transport=tcp", "SIP/2.0 404"},
  };
  for (const auto& row : rows) {
    sipfixture::SippPeer bob("uac_call_contact.xml", {"-s", "bob", "-ap", secret, "-key", "target", row.target,
                                                      "127.0.0.1:" + std::to_string(sandbox.Port())});
    ASSERT_TRUE(Within(std::chrono::seconds(30), [&] { return !bob.Running(); })) << row.what << "\n" << bob.Messages();
    EXPECT_TRUE(bob.Passed()) << row.what << "\n" << bob.Messages() << bob.Errors();
    EXPECT_NE(bob.Messages().find(row.answer), std::string::npos)
        << row.what << ": " << row.target << "\n" << bob.Messages() << sandbox.Logs();
  }
}

// What keeps it from starting is said plainly, and nothing is left running.
// A sandbox that was used (calls, chats, presence, a search of many hits)
// starts again after a stop, and is used again. What a stopped kamailio
// leaves of a call still ringing, its dialog state's row in "pua", once
// crashed the next kamailio while it loaded it. The search's answer (50
// people) and a 64 KB chat message over alice's TLS connection are more
// than kamailio's read buffer once took: it dropped them.
TEST(SandboxScript, StartsAgainAfterItWasUsed) {
  Sandbox sandbox;
  ASSERT_EQ(sandbox.Start().status, 0);
  const std::string trust = sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"];
  testsupport::TempDir typed;
  const std::string lines = (typed.Path() / "lines").string();
  std::ofstream(lines) << "hi echo\n";
  const std::string longLine(64 * 1024, 'x');
  const std::string longLines = (typed.Path() / "long").string();
  std::ofstream(longLines) << longLine << "\nafter the long one\n";
  struct {
    const char* user;
    std::string options;
    std::vector<std::string> said;
  } const uses[] = {
      {"bob", "--call sip:echo@127.0.0.1", {"call timing: create to INVITE "}},
      {"alice", "--chat sip:echo@127.0.0.1 < " + Quoted(lines), {"echo@127.0.0.1: hi echo"}},
      {"alice", "--chat sip:echo@127.0.0.1 < " + Quoted(longLines),
       {"echo@127.0.0.1: " + longLine + "\n", "echo@127.0.0.1: after the long one"}},
      {"alice", "--presence", {"bob@127.0.0.1"}},
      {"alice", "--contacts berg", {"search: \"berg\" found 50\n"}}};
  const auto use = [&](const char* when) {
    for (const auto& u : uses) {
      const Outcome demo = sandbox.SignIn(u.user, sandbox.Password(u.user), trust, 20, u.options);
      for (const std::string& said : u.said) {
        EXPECT_NE(demo.output.find(said), std::string::npos)
            << when << ", " << u.options << ", " << said.substr(0, 40) << ":\n" << demo.output.substr(0, 4000);
      }
    }
  };
  use("first start");
  ASSERT_EQ(sandbox.Script("stop").status, 0);

  const fs::path pua = sandbox.Root() / "kamailio" / "db" / "pua";
  const std::string header = ReadFile(pua).substr(0, ReadFile(pua).find('\n') + 1);
  std::ofstream(pua.string()) << header << "1:sip\\:bob@127.0.0.1:DIALOG_PUBLISH.1:32:" << (time(nullptr) + 600)
                              << ":600:256:a.1.0::::::0::::0:\n";
  const Outcome again = sandbox.Script("start");
  ASSERT_EQ(again.status, 0) << again.output << ReadFile(sandbox.Root() / "logs" / "kamailio.log");
  use("started again");
}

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

// The local end of a TCP connection from 127.0.0.1:`port` that its client
// closed first: the port stays in TIME_WAIT for a minute, where no program
// holds it.
class ClosedConnection {
 public:
  explicit ClosedConnection(int port) {
    const int listener = Socket(0);
    ::listen(listener, 1);
    sockaddr_in to{};
    socklen_t size = sizeof to;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&to), &size);
    const int client = Socket(port);
    connected_ = ::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    const int accepted = ::accept(listener, nullptr, nullptr);
    ::close(client);
    ::close(accepted);
    ::close(listener);
  }
  bool Connected() const { return connected_; }

 private:
  static int Socket(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    return fd;
  }
  bool connected_ = false;
};

// Whether the TCP port on 127.0.0.1 has an entry in `state` ("06": TIME_WAIT).
bool InState(int port, const std::string& state) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::istringstream table(ReadFile("/proc/net/tcp"));
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string slot, address, remote, now;
    if (fields >> slot >> address >> remote >> now && address == local && now == state) return true;
  }
  return false;
}

// Each port is asked for what its service binds there: an RTP port is UDP
// alone, so a TCP socket on it keeps nothing from starting, and a port that
// only closed connections hold is said to be free again soon, not taken by
// a program.
TEST(SandboxScript, AsksOfEachPortWhatItsServiceBinds) {
  Sandbox sandbox;
  const int first = sandbox.Port();
  // A connection's client end on the echo party's first RTP port.
  const ClosedConnection onMedia(first + 10);
  ASSERT_TRUE(onMedia.Connected());
  ASSERT_TRUE(Within(std::chrono::seconds(5), [&] { return InState(first + 10, "06"); }));
  const Outcome started = sandbox.Script("start");
  EXPECT_EQ(started.status, 0) << started.output << sandbox.Logs();
  EXPECT_EQ(sandbox.Script("stop").status, 0);

  // One on the echo party's SIP port, which baresip binds for TCP.
  const ClosedConnection onSip(first + 4);
  ASSERT_TRUE(onSip.Connected());
  ASSERT_TRUE(Within(std::chrono::seconds(5), [&] { return InState(first + 4, "06"); }));
  const Outcome refused = sandbox.Script("start");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("port " + std::to_string(first + 4) + " on 127.0.0.1 is held by connections that "
                                "closed (TIME_WAIT), free again within a minute"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(refused.output.find("taken by another program"), std::string::npos) << refused.output;
  EXPECT_TRUE(RecordedGroups(sandbox.Root() / "run").empty());
}

// The run script asks whether the server the program is set up for is the
// sandbox: it is whatever the address's spelling, when it is https on a
// loopback host at the sandbox's port (today's, or the one its state file
// names from the last start); anything else is a server of the user's own.
TEST(SandboxScript, KnowsItsOwnServerByWhereItIsNotByItsSpelling) {
  Sandbox sandbox;
  const std::string port = "VOZERUDIV_SANDBOX_PORT=20000";
  const struct {
    const char* url;
    int status;
  } cases[] = {
      {"https://127.0.0.1:20002", 0},
      {"https://localhost:20002", 0},
      {"https://LocalHost:20002/", 0},
      {"https://[::1]:20002", 0},
      {"https://127.1.2.3:20002/vozerudiv", 0},
      // The port the state file names: the sandbox last started elsewhere.
      {"https://localhost:30002", 0},
      {"https://127.0.0.1:8443", 1},
      {"https://localhost", 1},
      {"http://127.0.0.1:20002", 1},
      {"https://192.0.2.1:20002", 1},
      {"pbx.example.com", 1},
      {"https://localhost:99999", 1},
  };
  fs::create_directories(sandbox.Root());
  std::ofstream(sandbox.Root().string() + "/sandbox.env") << "VOZERUDIV_SANDBOX_SERVER=https://127.0.0.1:30002\n";
  for (const auto& c : cases) {
    const Outcome asked = sandbox.Script(std::string("serves ") + Quoted(c.url), port);
    EXPECT_EQ(asked.status, c.status) << c.url << ": " << asked.output;
    EXPECT_EQ(asked.output, "") << c.url;
  }
}

// Asked how it is used it names every command and succeeds, without
// starting anything; a command it does not know gets the usage and 2.
TEST(SandboxScript, HelpNamesEveryCommandAndAnUnknownOneIsRefused) {
  Sandbox sandbox;
  for (const char* asked : {"--help", "-h", "help"}) {
    const Outcome help = sandbox.Script(asked);
    EXPECT_EQ(help.status, 0) << asked << ": " << help.output;
    for (const char* command : {"start", "stop", "status", "device-call", "device-hangup", "serves URL"}) {
      EXPECT_NE(help.output.find("scripts/sandbox.sh " + std::string(command)), std::string::npos)
          << asked << " does not name " << command << ":\n" << help.output;
    }
  }
  const Outcome unknown = sandbox.Script("begin");
  EXPECT_EQ(unknown.status, 2) << unknown.output;
  EXPECT_NE(unknown.output.find("usage: scripts/sandbox.sh"), std::string::npos) << unknown.output;
  // A certificate the registrar cannot be given is refused before anything changes.
  const Outcome certificate = sandbox.Script("registrar-certificate revoked");
  EXPECT_EQ(certificate.status, 1) << certificate.output;
  EXPECT_NE(certificate.output.find("registrar-certificate takes one of: expired, untrusted, valid"),
            std::string::npos)
      << certificate.output;
  EXPECT_TRUE(RecordedGroups(sandbox.Root() / "run").empty());
}

// The sandbox's certificates beside clocks that differ from the one that
// made them. The faked clock is libfaketime's (an offset from the real
// clock), as the date matrix gives it, with its fix for monotonic sleeps.
// `offset`: seconds from the clock this test runs under (itself faked in
// the date matrix, which names its offset from the real one in FAKETIME).
std::string ClockMoved(long offset) {
  const char* ours = std::getenv("FAKETIME");
  const long total = offset + (ours != nullptr ? std::atol(ours) : 0);
  return std::string("LD_PRELOAD=") + VOZERUDIV_MONOTONIC_SLEEP +
         ":/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME=" + (total < 0 ? "" : "+") +
         std::to_string(total) + " FAKETIME_DONT_FAKE_MONOTONIC=1";
}

constexpr long kDay = 24 * 3600;

struct MadeEarlier {
  const char* what;
  long offset;  // of the clock the certificates were made under, in seconds
  bool madeAnew;
};

void PrintTo(const MadeEarlier& made, std::ostream* out) { *out << made.what; }

class SandboxCertificates : public ::testing::TestWithParam<MadeEarlier> {};

// Makes the sandbox's certificates in its folder as its start does, and
// nothing else: under the clock `environment` gives, an earlier start's
// certificates without the start's services (a start and a stop would cost
// this suite's case twice as much, at each moment of the date matrix).
Outcome MakeCertificates(const Sandbox& sandbox, const std::string& environment) {
  const fs::path scripts = fs::path(VOZERUDIV_SANDBOX_SCRIPT).parent_path() / "sandbox";
  return Shell("XDG_STATE_HOME=" + Quoted(sandbox.Root().parent_path().parent_path().string()) + " " + environment +
               " python3 -B -c 'import sys; sys.path.insert(0, sys.argv[1]); import sandbox; "
               "sandbox.make_certificates(sandbox.Layout())' " +
               Quoted(scripts.string()));
}

// Made under another clock, then started at the real one: certificates that
// are not valid now, or run out within a month, are made anew (and the
// start says so); valid ones are kept. Either way alice signs in over TLS.
TEST_P(SandboxCertificates, AreMadeAnewWhenNotValidNowAndKeptWhenValid) {
  Sandbox sandbox;
  const Outcome earlier = MakeCertificates(sandbox, ClockMoved(GetParam().offset));
  ASSERT_EQ(earlier.status, 0) << earlier.output;
  const std::string before = ReadFile(sandbox.Root() / "certs" / "server.pem");
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const bool renewed = ReadFile(sandbox.Root() / "certs" / "server.pem") != before;
  EXPECT_EQ(renewed, GetParam().madeAnew) << started.output;
  EXPECT_EQ(started.output.find("the sandbox's certificates were ") != std::string::npos, GetParam().madeAnew)
      << started.output;
  const Outcome demo =
      sandbox.SignIn("alice", sandbox.Password("alice"), sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"], 20);
  EXPECT_EQ(demo.status, 0) << demo.output << sandbox.Logs();
  EXPECT_NE(demo.output.find("signed in to "), std::string::npos) << demo.output;
}

INSTANTIATE_TEST_SUITE_P(
    SandboxScript, SandboxCertificates,
    ::testing::Values(MadeEarlier{"expired", -900 * kDay, true},
                      MadeEarlier{"running_out_within_a_month", -810 * kDay, true},
                      MadeEarlier{"not_valid_yet", 3 * kDay, true}, MadeEarlier{"valid", -10 * kDay, false}),
    [](const ::testing::TestParamInfo<MadeEarlier>& info) { return std::string(info.param.what); });

// A program whose clock is minutes behind the sandbox's (a process of a
// faked clock that started earlier than the sandbox) trusts the sandbox's
// certificates: they are valid from before they were made. Valid from the
// second of their making, the program's export of what it trusts dropped
// the CA as not valid yet, and alice was refused with "the certificate's
// issuer is not trusted".
TEST(SandboxScript, ItsCertificatesAreTrustedByAProgramWhoseClockIsBehind) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  const Outcome demo = Shell(ClockMoved(-600) + " " +
                             sandbox.SignInCommand("alice", sandbox.Password("alice"),
                                                   sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"], 20));
  EXPECT_EQ(demo.status, 0) << demo.output << sandbox.Logs();
  EXPECT_NE(demo.output.find("signed in to "), std::string::npos) << demo.output;
}

}  // namespace
