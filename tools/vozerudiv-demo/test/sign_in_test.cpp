// The demonstration signs in headless to the server its command line names:
// the fake server hands out the configuration and activates the device, and
// kamailio is the registrar.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/settings/settings_batch.h"
#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "platform/isecurity.h"
#include "settings/settings_manager.h"
#include "support/free_port.h"
#include "support/scoped_env.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

using namespace std::chrono_literals;
using testsupport::JsonString;

// The demonstration running, its output read line by line; the last line
// it gives is "exit=" with its exit status.
class Demo {
 public:
  // `input` is what the demonstration reads on its standard input.
  Demo(const testsupport::TempDir& dir, const std::vector<std::string>& arguments, const std::string& input = "")
      : process_({"/bin/sh", "-c", Command(dir, arguments, input)}) {
    // The demonstration may write before the shell says its id.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (pid_ < 0 && !Ended() && std::chrono::steady_clock::now() < deadline) {
      const std::optional<std::string> line = process_.ReadLine(1s);
      if (!line) continue;
      if (line->rfind("pid=", 0) == 0) {
        pid_ = std::stoi(line->substr(4));
      } else {
        lines_.push_back(*line);
      }
    }
  }

  // The shell goes with the object; a demonstration still running (the
  // test failed before it ended) must not stay behind.
  ~Demo() {
    if (pid_ > 0 && !Ended()) kill(pid_, SIGKILL);
  }

  // Reads until a line holds `what` (true) or the demonstration ended or
  // the time ran out.
  bool WaitFor(const std::string& what, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;; ++from_) {
      while (from_ == lines_.size()) {
        if (Ended() || std::chrono::steady_clock::now() >= deadline) return false;
        if (const std::optional<std::string> line = process_.ReadLine(1s)) lines_.push_back(*line);
      }
      if (lines_[from_].find(what) != std::string::npos) {
        ++from_;
        return true;
      }
    }
  }
  // Everything it wrote, once it ended.
  const std::vector<std::string>& Finish() {
    WaitFor("exit=");
    return lines_;
  }
  pid_t Pid() const { return pid_; }

 private:
  // The shell says the demonstration's own process id, so that a signal
  // goes to it alone, then its exit status. It runs in the test's folder,
  // where a relative folder on its command line is.
  static std::string Command(const testsupport::TempDir& dir, const std::vector<std::string>& arguments,
                             const std::string& input) {
    std::string command = "cd '" + dir.Path().string() + "' && XDG_CONFIG_HOME='" + (dir.Path() / "config").string() + "' XDG_STATE_HOME='" +
                          (dir.Path() / "state").string() + "' '" + VOZERUDIV_DEMO + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    const std::string stdinFile = (dir.Path() / "input.txt").string();
    WriteText(stdinFile, input);
    return command + " <'" + stdinFile + "' >&3 2>&3 & demo=$!; echo pid=$demo >&3; wait $demo; echo exit=$? >&3";
  }
  static void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  bool Ended() const { return !lines_.empty() && lines_.back().rfind("exit=", 0) == 0; }

  testsupport::SpawnedProcess process_;
  pid_t pid_ = -1;
  std::vector<std::string> lines_;
  std::size_t from_ = 0;
};

std::vector<std::string> RunDemo(const testsupport::TempDir& dir, const std::vector<std::string>& arguments,
                                 const std::string& input = "") {
  Demo demo(dir, arguments, input);
  return demo.Finish();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The fake server configures "alice" (password "pw") for kamailio and
// activates her device; `userSettings` goes into her user settings and
// `configuration` into the document's configuration-settings, if any.
void ServeAlice(testsupport::FakeServer& server, const sipfixture::KamailioPeer& kamailio,
                const std::string& userSettings = "", const std::string& configuration = "") {
  const std::string document =
      "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
      "</user-password>" +
      userSettings + "</user-settings><sip-server-settings><proxy>sip:127.0.0.1:" +
      std::to_string(kamailio.TcpPort()) +
      ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>" +
      (configuration.empty() ? "" : "<configuration-settings>" + configuration + "</configuration-settings>") +
      "</user-info>";
  const std::string record = R"({"userId": "alice", "ticket": "ACT", "baseUrl": )" + JsonString(server.Url("")) +
                             R"(, "domain": "127.0.0.1"})";
  server.SetState(R"({"configuration": {"tickets": ["ACT"], "document": )" + JsonString(document) +
                  R"(}, "activation": {"users": {"alice": {"password": "pw", "record": )" + record + "}}}}");
}

std::vector<std::string> SignInArguments(const testsupport::TempDir& dir, const testsupport::FakeServer& server) {
  return {"--sign-in", server.Url(""), "--user", "alice", "--password", "pw", "--config",
          (dir.Path() / "settings").string(), "--sip-port", std::to_string(testsupport::FreeTcpPorts(6)),
          "--allow-http", "--seconds", "30"};
}

TEST(DemoSignIn, SignsInToTheServerOnItsCommandLineAndSaysSo) {
  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  testsupport::FakeServer server(dir.Path());
  ServeAlice(server, kamailio);

  const std::vector<std::string> lines = RunDemo(dir, SignInArguments(dir, server));
  const std::string said = Joined(lines);
  EXPECT_NE(said.find("signed in to " + server.Url("") + " as alice@127.0.0.1"), std::string::npos)
      << said << kamailio.Log();
  EXPECT_NE(said.find("account: signed out"), std::string::npos) << said;
  EXPECT_EQ(lines.back(), "exit=0") << said;
  EXPECT_EQ(server.RequestsTo("/api/device/activation/basic").size(), 1u) << said;
  EXPECT_NE(kamailio.Log().find("BINDING expires=0"), std::string::npos) << kamailio.Log();
}

// The user named signs in, also where the settings hold a device activated
// for someone else (whose ticket would sign that one in): only the named
// user's own activation is used as it stands.
TEST(DemoSignIn, SignsInAsTheUserNamedWhateverTheSettingsActivatedBefore) {
  const struct {
    const char* what;
    const wchar_t* activatedUser;
    const wchar_t* ticket;
    std::size_t activations;
  } cases[] = {
      {"activated for carol", L"carol", L"CAROL", 1u},
      {"activated for alice", L"alice", L"ACT", 0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    sipfixture::KamailioPeer kamailio;
    testsupport::FakeServer server(dir.Path());
    ServeAlice(server, kamailio);
    {
      const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir.Path() / "config").string());
      mdl::SettingsManager settings({dir.Path() / "settings" / "config.dat", dir.Path() / "settings" / "data"},
                                    mdl::CreateSecurity());
      mdl::SettingsBatch batch(settings, true);
      batch.SetString(L"/server/user-name", c.activatedUser);
      batch.SetString(L"/server/device-activation-info",
                      mdl::SerializeActivationData({c.activatedUser, c.ticket, brisol::Utf8ToWide(server.Url("")),
                                                    L"127.0.0.1"}));
    }
    const std::vector<std::string> lines = RunDemo(dir, SignInArguments(dir, server));
    const std::string said = Joined(lines);
    EXPECT_NE(said.find("signed in to " + server.Url("") + " as alice@127.0.0.1"), std::string::npos) << said;
    EXPECT_EQ(lines.back(), "exit=0") << said;
    EXPECT_EQ(server.RequestsTo("/api/device/activation/basic").size(), c.activations) << said;
  }
}

// Left signed in, it signs in again by itself after a registrar restart,
// and Ctrl+C signs it out: kamailio drops the binding, the exit is clean.
TEST(DemoSignIn, StaysSignedInOverARegistrarRestartAndSignsOutOnCtrlC) {
  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  testsupport::FakeServer server(dir.Path());
  ServeAlice(server, kamailio);
  std::vector<std::string> arguments = SignInArguments(dir, server);
  arguments.push_back("--stay");
  Demo demo(dir, arguments);
  ASSERT_TRUE(demo.WaitFor("staying signed in until Ctrl+C")) << Joined(demo.Finish()) << kamailio.Log();
  ASSERT_EQ(kamailio.Bindings("alice@127.0.0.1").size(), 1u) << kamailio.Log();

  kamailio.Stop();
  ASSERT_TRUE(demo.WaitFor("account: sign-in failed", 30s)) << Joined(demo.Finish());
  kamailio.Start();
  const auto accepting = std::chrono::steady_clock::now();
  const bool again = demo.WaitFor("account: signed in", 30s);
  std::cout << "the demonstration signed in again "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - accepting).count()
            << " ms after kamailio accepted again" << std::endl;
  ASSERT_TRUE(again) << Joined(demo.Finish()) << kamailio.Log();
  ASSERT_EQ(kamailio.Bindings("alice@127.0.0.1").size(), 1u) << kamailio.Log();

  ASSERT_EQ(kill(demo.Pid(), SIGINT), 0);
  const std::string said = Joined(demo.Finish());
  EXPECT_NE(said.find("account: signed out"), std::string::npos) << said;
  EXPECT_EQ(demo.Finish().back(), "exit=0") << said;
  EXPECT_TRUE(kamailio.Bindings("alice@127.0.0.1").empty()) << kamailio.Log();
  EXPECT_NE(kamailio.Log().find("BINDING expires=0"), std::string::npos) << kamailio.Log();
}

// The Call-IDs of the dialogs kamailio's log shows `request` lines of, and
// of those the ones it also shows ended (a request with Expires 0).
std::pair<std::set<std::string>, std::set<std::string>> DialogsOf(const std::string& log, const std::string& request) {
  std::set<std::string> started;
  std::set<std::string> ended;
  std::istringstream lines(log);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  const auto callId = [](const std::string& line) {
    const std::size_t at = line.find(" ci=");
    return at == std::string::npos ? std::string() : line.substr(at + 4, line.find(' ', at + 4) - at - 4);
  };
  for (const std::string& line : all) {
    if (line.find("REQ " + request) != std::string::npos) started.insert(callId(line));
  }
  for (const std::string& line : all) {
    if (line.find("REQ SUBSCRIBE ") != std::string::npos && line.find(" exp=0 ") != std::string::npos &&
        started.count(callId(line))) {
      ended.insert(callId(line));
    }
  }
  return {started, ended};
}

// With --presence it says the presence of each colleague on the list the
// configuration names, and ends the list's subscription at the server
// before it signs out; without a list it says there is none.
TEST(DemoSignIn, SaysThePresenceOfTheListItsConfigurationNames) {
  const std::string bob =
      "<?xml version='1.0' encoding='UTF-8'?><presence xmlns='urn:ietf:params:xml:ns:pidf' "
      "xmlns:dm='urn:ietf:params:xml:ns:pidf:data-model' xmlns:rpid='urn:ietf:params:xml:ns:pidf:rpid' "
      "xmlns:vx='urn:brisol:params:xml:ns:pidf:vozerudiv' entity='sip:bob@127.0.0.1'>"
      "<tuple id='t1'><status><basic>open</basic></status></tuple><dm:person id='p'>"
      "<rpid:activities><vx:activity>busy</vx:activity></rpid:activities><dm:note>in a meeting</dm:note>"
      "</dm:person></presence>";
  const struct {
    const char* what;
    const char* configuration;
    const char* said;
    const char* exit;
  } cases[] = {
      {"a list", "<contact-list-uri>sip:alice-list@127.0.0.1</contact-list-uri>",
       "presence: bob@127.0.0.1 open, busy, \"in a meeting\"", "exit=0"},
      {"no list", "", "presence: the configuration names no presence list", "exit=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    sipfixture::KamailioPeer::Options options;
    options.resourceLists = {
        {"alice@127.0.0.1", "sip:alice-list@127.0.0.1", {{"sip:bob@127.0.0.1", "Bob"}, {"sip:carol@127.0.0.1", ""}}}};
    options.presentities = {{"bob@127.0.0.1", bob}};
    sipfixture::KamailioPeer kamailio(options);
    testsupport::FakeServer server(dir.Path());
    ServeAlice(server, kamailio, "", c.configuration);
    std::vector<std::string> arguments = SignInArguments(dir, server);
    arguments.back() = "8";
    arguments.push_back("--presence");
    Demo demo(dir, arguments);
    ASSERT_TRUE(demo.WaitFor(c.said, 20s)) << Joined(demo.Finish()) << kamailio.Log();
    const std::vector<std::string> lines = demo.Finish();
    EXPECT_EQ(lines.back(), c.exit) << Joined(lines);
    EXPECT_NE(Joined(lines).find("account: signed out"), std::string::npos) << Joined(lines);
    if (*c.configuration) {
      // carol has published nothing: the list says nothing of her.
      EXPECT_EQ(Joined(lines).find("carol@127.0.0.1"), std::string::npos) << Joined(lines);
      // Both lists, presence and dialog, ended at the server, and so did the
      // account's own contact list.
      const auto [started, ended] = DialogsOf(kamailio.Log(), "SUBSCRIBE sip:alice-list@127.0.0.1 ");
      EXPECT_GE(started.size(), 3u) << kamailio.Log();
      EXPECT_EQ(ended, started) << kamailio.Log();
    }
  }
}

// A settings folder named from the current folder is that folder, as in
// every other program: also over HTTPS, where the engine keeps the trusted
// certificates in it (the user trusts the server's own authority, as with
// the sandbox's).
TEST(DemoSignIn, TakesARelativeSettingsFolderFromTheCurrentFolder) {
  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  testsupport::TestPki pki(dir.Path() / "pki");
  boost::filesystem::create_directories(dir.Path() / "tls");
  testsupport::FakeServer server(dir.Path() / "tls", testsupport::FakeServer::Tls{pki.ServerCert(), pki.ServerKey()});
  ServeAlice(server, kamailio);
  const testsupport::ScopedEnv trust("SSL_CERT_FILE", pki.CaCert().string());
  std::vector<std::string> arguments = SignInArguments(dir, server);
  std::replace(arguments.begin(), arguments.end(), (dir.Path() / "settings").string(), std::string("settings"));

  const std::vector<std::string> lines = RunDemo(dir, arguments);
  const std::string said = Joined(lines);
  EXPECT_NE(said.find("signed in to " + server.Url("") + " as alice@127.0.0.1"), std::string::npos) << said;
  EXPECT_EQ(lines.back(), "exit=0") << said;
  EXPECT_TRUE(boost::filesystem::exists(dir.Path() / "settings" / "config.dat")) << said;
}

// --call takes what the program's dial field takes: a bare name is a user
// of the account's domain, and text that names nobody is refused before
// anything is sent. Nobody answers here (kamailio knows no such user): what
// counts is whom the INVITE asks for.
TEST(DemoSignIn, CallsTheTargetAsTheDialFieldReadsIt) {
  const struct {
    const char* typed;
    const char* invited;  // the request line's start at kamailio; empty: none sent
    const char* said;
  } cases[] = {
      {"queue", "REQ INVITE sip:queue@127.0.0.1", "signed in to"},
      {"sip:queue@127.0.0.1", "REQ INVITE sip:queue@127.0.0.1", "signed in to"},
      {"carol@127.0.0.1", "REQ INVITE sip:carol@127.0.0.1", "signed in to"},
      {"sip:", "", "call: cannot call sip:: not a number or SIP address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    testsupport::TempDir dir;
    sipfixture::KamailioPeer kamailio;
    testsupport::FakeServer server(dir.Path());
    ServeAlice(server, kamailio);
    std::vector<std::string> arguments = SignInArguments(dir, server);
    arguments.insert(arguments.end(), {"--call", c.typed});
    const std::vector<std::string> lines = RunDemo(dir, arguments);
    const std::string said = Joined(lines);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    const std::string requests = kamailio.Log();
    if (*c.invited) {
      EXPECT_NE(requests.find(c.invited), std::string::npos) << said << requests;
    } else {
      EXPECT_EQ(requests.find("REQ INVITE"), std::string::npos) << said << requests;
    }
    EXPECT_EQ(lines.back(), "exit=1") << "nobody answered\n" << said;
  }
}

TEST(DemoSignIn, TellsHowItIsUsedWhenTheServerIsMissing) {
  testsupport::TempDir dir;
  const std::vector<std::string> lines = RunDemo(dir, {"--user", "alice"});
  const std::string said = Joined(lines);
  EXPECT_NE(said.find("usage: vozerudiv-demo --sign-in"), std::string::npos) << said;
  EXPECT_EQ(lines.back(), "exit=2") << said;
}

// Asked how it is used, it says every way and ends without a failure.
TEST(DemoSignIn, HelpSaysEveryWayItIsCalledAndSucceeds) {
  for (const char* asked : {"--help", "-h"}) {
    SCOPED_TRACE(asked);
    testsupport::TempDir dir;
    const std::vector<std::string> lines = RunDemo(dir, {asked});
    const std::string said = Joined(lines);
    for (const char* way : {"--sign-in <server address>", "--prefill-sign-in", "--headsets", "--address-book"}) {
      EXPECT_NE(said.find(way), std::string::npos) << way << "\n" << said;
    }
    EXPECT_EQ(lines.back(), "exit=0") << said;
  }
}

// The run command has the sign-in dialog offer a server and user: only a
// dialog that remembers no server is filled, and the user name is stored
// sealed as every credential.
TEST(DemoSignIn, PrefillsTheSignInDialogOnlyWhenItNamesNoServer) {
  const struct {
    const char* what;
    const char* before;  // a server the settings already name, or none
    const char* address;
    const char* user;
  } cases[] = {
      {"fresh settings", nullptr, "https://127.0.0.1:15062", "alice"},
      {"a server signed in to before", "https://pbx.example.org", "https://pbx.example.org", ""},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir.Path() / "config").string());
    const mdl::SettingsLocation location{dir.Path() / "settings" / "config.dat", dir.Path() / "settings" / "data"};
    if (c.before) {
      mdl::SettingsManager settings(location, mdl::CreateSecurity());
      mdl::SettingsBatch batch(settings, true);
      batch.SetString(L"/server/address", brisol::Utf8ToWide(c.before));
    }
    const std::vector<std::string> lines = RunDemo(
        dir, {"--prefill-sign-in", "https://127.0.0.1:15062", "alice", "--config", (dir.Path() / "settings").string()});
    EXPECT_EQ(lines.back(), "exit=0") << c.what << ": " << Joined(lines);
    mdl::SettingsManager settings(location, mdl::CreateSecurity());
    const std::wstring address = c.before ? settings.GetString(L"/server/address", L"")
                                          : settings.GetString(L"/activationdlg/server/address", L"");
    EXPECT_EQ(brisol::WideToUtf8(address), c.address) << c.what;
    EXPECT_EQ(brisol::WideToUtf8(settings.GetString(L"/activationdlg/server/user-name", L"")), c.user) << c.what;
    std::ifstream file(location.configFile.string());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("alice"), std::string::npos) << c.what << ": the user name in the clear:\n" << text;
  }
  const std::vector<std::string> refused = RunDemo(testsupport::TempDir(), {"--prefill-sign-in"});
  EXPECT_EQ(refused.back(), "exit=2") << Joined(refused);
}

// A conversation on the terminal with the sandbox's chat party, which
// kamailio reaches as "echo": the line typed goes out, the party's typing
// notice and its answer come back, and the text is reported delivered.
TEST(DemoSignIn, ChatsWithTheChatPartyOnTheTerminal) {
  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  testsupport::FakeServer server(dir.Path());
  ServeAlice(server, kamailio);
  const int partyPort = testsupport::FreeTcpPorts(1);
  std::ofstream(dir.Path() / "secret") << sipfixture::KamailioPeer::Password();
  // Its output on the descriptor the test reads.
  testsupport::SpawnedProcess party(
      {"/bin/sh", "-c",
       std::string("exec python3 -u -B '") + VOZERUDIV_CHAT_PARTY + "' --listen " + std::to_string(partyPort) +
           " --proxy 127.0.0.1:" + std::to_string(kamailio.TcpPort()) + " --user echo --password-file '" +
           (dir.Path() / "secret").string() + "' >&3 2>&3"});
  ASSERT_TRUE(party.ReadLine(10s).value_or("").find("listening") != std::string::npos);
  kamailio.AddBinding("echo@127.0.0.1", "sip:echo@127.0.0.1:" + std::to_string(partyPort) + ";transport=tcp");

  std::vector<std::string> arguments = SignInArguments(dir, server);
  arguments.insert(arguments.end(), {"--chat", "sip:echo@127.0.0.1"});
  const std::vector<std::string> lines = RunDemo(dir, arguments, "hello echo \xF0\x9F\x98\x80\n");
  const std::string said = Joined(lines);
  std::cout << said;
  EXPECT_NE(said.find("chatting with sip:echo@127.0.0.1"), std::string::npos) << said;
  EXPECT_NE(said.find("(echo@127.0.0.1 is typing)"), std::string::npos) << said;
  EXPECT_NE(said.find("echo@127.0.0.1: hello echo \xF0\x9F\x98\x80"), std::string::npos) << said;
  EXPECT_NE(said.find("(delivered to echo@127.0.0.1)"), std::string::npos) << said;
  EXPECT_NE(said.find("sent 1, received 1, not delivered 0"), std::string::npos) << said << kamailio.Log();
  EXPECT_EQ(lines.back(), "exit=0") << said;
}

// A colleague's free/busy of today from the Exchange server the
// configuration names (the fake server, which keeps its calendars in UTC).
TEST(DemoSignIn, PrintsAColleaguesFreeBusyOfToday) {
  const testsupport::ScopedEnv utc("TZ", "UTC");
  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  testsupport::FakeServer server(dir.Path());
  ServeAlice(server, kamailio, "<exchange-settings><url>" + server.Url("") + "</url></exchange-settings>");
  server.SetState(R"({"exchange": {"mailboxes": {"bob@127.0.0.1": {"everyOtherHour": {}}}}})");
  std::vector<std::string> arguments = SignInArguments(dir, server);
  arguments.insert(arguments.end(), {"--calendar", "bob"});
  const std::vector<std::string> lines = RunDemo(dir, arguments);
  const std::string said = Joined(lines);
  std::string busy;
  for (int hour = 0; hour < 24; hour += 2) {
    char line[32];
    std::snprintf(line, sizeof line, "  %02d:00-%02d:00 busy\n", hour, hour + 1);
    busy += line;
  }
  EXPECT_NE(said.find("):\n" + busy), std::string::npos) << said;
  EXPECT_NE(said.find("free/busy of bob@127.0.0.1 on "), std::string::npos) << said;
  EXPECT_EQ(lines.back(), "exit=0") << said;
  const auto asked = server.RequestsTo("/EWS/Exchange.asmx");
  ASSERT_EQ(asked.size(), 1u) << said;
  EXPECT_NE(asked[0].body.find("<Address>bob@127.0.0.1</Address>"), std::string::npos);

  // Without an Exchange server in the configuration it says so.
  ServeAlice(server, kamailio);
  testsupport::TempDir fresh;
  arguments = SignInArguments(fresh, server);
  arguments.insert(arguments.end(), {"--calendar", "bob"});
  const std::vector<std::string> refused = RunDemo(fresh, arguments);
  EXPECT_NE(Joined(refused).find("Exchange calendars are not read here"), std::string::npos) << Joined(refused);
  EXPECT_EQ(refused.back(), "exit=1");
}

}  // namespace
