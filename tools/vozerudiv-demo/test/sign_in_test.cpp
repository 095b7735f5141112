// The demonstration signs in headless to the server its command line names:
// the fake server hands out the configuration and activates the device, and
// kamailio is the registrar.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "support/free_port.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::JsonString;

// Everything the demonstration wrote, one line each, and last "exit=" with
// its exit status.
std::vector<std::string> RunDemo(const testsupport::TempDir& dir, const std::vector<std::string>& arguments) {
  std::string command = "XDG_CONFIG_HOME='" + (dir.Path() / "config").string() + "' XDG_STATE_HOME='" +
                        (dir.Path() / "state").string() + "' '" + VOZERUDIV_DEMO + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  testsupport::SpawnedProcess demo({"/bin/sh", "-c", command + " >&3 2>&3; echo exit=$? >&3"});
  std::vector<std::string> lines;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline && (lines.empty() || lines.back().rfind("exit=", 0) != 0)) {
    if (const std::optional<std::string> line = demo.ReadLine(1s)) lines.push_back(*line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(DemoSignIn, SignsInToTheServerOnItsCommandLineAndSaysSo) {
  testsupport::TempDir dir;
  sipfixture::KamailioPeer kamailio;
  testsupport::FakeServer server(dir.Path());
  const std::string document =
      "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
      "</user-password></user-settings><sip-server-settings><proxy>sip:127.0.0.1:" +
      std::to_string(kamailio.TcpPort()) +
      ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings></user-info>";
  const std::string record = R"({"userId": "alice", "ticket": "ACT", "baseUrl": )" + JsonString(server.Url("")) +
                             R"(, "domain": "127.0.0.1"})";
  server.SetState(R"({"configuration": {"tickets": ["ACT"], "document": )" + JsonString(document) +
                  R"(}, "activation": {"users": {"alice": {"password": "pw", "record": )" + record + "}}}}");

  const std::vector<std::string> lines =
      RunDemo(dir, {"--sign-in", server.Url(""), "--user", "alice", "--password", "pw", "--config",
                    (dir.Path() / "settings").string(), "--sip-port", std::to_string(testsupport::FreeTcpPorts(6)),
                    "--allow-http", "--seconds", "30"});
  const std::string said = Joined(lines);
  EXPECT_NE(said.find("signed in to " + server.Url("") + " as alice@127.0.0.1"), std::string::npos)
      << said << kamailio.Log();
  EXPECT_NE(said.find("account: signed out"), std::string::npos) << said;
  EXPECT_EQ(lines.back(), "exit=0") << said;
  EXPECT_EQ(server.RequestsTo("/api/device/activation/basic").size(), 1u) << said;
  EXPECT_NE(kamailio.Log().find("BINDING expires=0"), std::string::npos) << kamailio.Log();
}

TEST(DemoSignIn, TellsHowItIsUsedWhenTheServerIsMissing) {
  testsupport::TempDir dir;
  const std::vector<std::string> lines = RunDemo(dir, {"--user", "alice"});
  const std::string said = Joined(lines);
  EXPECT_NE(said.find("usage: vozerudiv-demo --sign-in"), std::string::npos) << said;
  EXPECT_EQ(lines.back(), "exit=2") << said;
}

}  // namespace
