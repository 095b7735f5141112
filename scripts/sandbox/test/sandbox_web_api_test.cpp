// A call to the sandbox placed, described, held and hung up by a script
// through the local web API of the real engine (curl on the query
// endpoint), while a WebSocket client hears its events; and the answer a
// script gets when the program can make no call (no sound server).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/root/engine.h"
#include "engine/useraccount/user_account.h"
#include "engine/webserver/http_server.h"
#include "sandbox_program.h"
#include "support/glib_loop.h"
#include "support/spawned_process.h"
#include "web_test_support.h"

namespace {

using namespace std::chrono_literals;
using namespace sandboxtest;

class SandboxWebApiTest : public ::testing::Test {
 protected:
  virtual const char* User() const { return "bob"; }
  // What a test changes of the engine's options beyond the web server.
  virtual void Configure(mdl::EngineOptions&) {}

  void SetUp() override {
    program.user = User();
    ASSERT_TRUE(program.Start([this](mdl::EngineOptions& options) {
      auto web = boost::make_shared<mdl::webserver::HttpServerSettings>(webtest::LoopbackSettings());
      web->notificationFilter = {"callStatus", "searchResult"};
      options.webServer = web;
      Configure(options);
    }));
    ASSERT_NE(engine->GetWebServer(), nullptr);
    // The account hands out the web events the engine made for it.
    EXPECT_NE(account->GetAccountServiceEvents(), nullptr);
  }

  void TearDown() override { program.Stop(); }

  webtest::Reply Query(const std::string& requestType, const std::string& event) {
    return Post("{\"eventType\": \"callAPI\", \"requestType\": \"" + requestType + "\", \"event\": " + event + "}");
  }
  webtest::Reply Post(const std::string& document) {
    return webtest::Curl({"-H", "Content-Type: application/json", "--data", document,
                          "http://127.0.0.1:" + std::to_string(engine->GetWebServer()->GetPort()) + "/api/query"});
  }
  // The WebSocket client's lines, until one begins with `wanted`.
  bool Hear(testsupport::SpawnedProcess& listener, std::vector<std::string>& heard, const std::string& wanted) {
    using namespace std::chrono_literals;
    return testsupport::RunLoopUntil(
        [&] {
          if (auto line = listener.ReadLine(5ms)) heard.push_back(*line);
          return !heard.empty() && heard.back().rfind(wanted, 0) == 0;
        },
        30s);
  }

  mdl::ILocalCallChannel::Ptr OnlyCall() {
    const auto channels = account->GetLocalCallManager()->GetChannels();
    return channels.size() == 1 ? channels.front() : nullptr;
  }

  SandboxProgram program;
  Sandbox& sandbox = program.sandbox;
  testsupport::TempDir& home = program.home;
  boost::shared_ptr<mdl::Engine>& engine = program.engine;
  boost::shared_ptr<mdl::UserAccount>& account = program.account;
};

TEST_F(SandboxWebApiTest, AScriptCallsHoldsAndHangsUpWhileAWebSocketClientHearsTheCall) {
  testsupport::SpawnedProcess listener(
      {"/usr/bin/python3", WS_CLIENT_SCRIPT, "calls", std::to_string(engine->GetWebServer()->GetPort())},
      (home.Path() / "ws-client.log").string());
  std::vector<std::string> heard;
  const auto hear = [&](const std::string& wanted) { return Hear(listener, heard, wanted); };
  ASSERT_TRUE(hear("ready")) << ReadFile(home.Path() / "ws-client.log");

  EXPECT_EQ(Query("Post", R"({"remoteParty": "sip:tone@127.0.0.1"})").status, 200);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return OnlyCall() && OnlyCall()->IsTalking(); }, 20s))
      << sandbox.Logs();
  const std::wstring id = OnlyCall()->GetId();
  const webtest::Reply listed = Query("Get", "{}");
  EXPECT_NE(listed.body.find("\"callId\": \"" + brisol::WideToUtf8(id) + "\""), std::string::npos) << listed.body;
  EXPECT_NE(listed.body.find("\"statusEnum\": \"5\""), std::string::npos) << listed.body;
  EXPECT_NE(listed.body.find("tone"), std::string::npos) << listed.body;

  EXPECT_EQ(Query("Put", "{\"callId\": \"" + brisol::WideToUtf8(id) + "\", \"action\": \"hold\"}").status, 200);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return OnlyCall() && OnlyCall()->IsOnLocalHold(); }, 20s))
      << sandbox.Logs();
  EXPECT_EQ(Query("Delete", "{\"callId\": \"" + brisol::WideToUtf8(id) + "\"}").status, 200);
  ASSERT_TRUE(hear("callStatus finalterminated")) << ReadFile(home.Path() / "ws-client.log");
  EXPECT_TRUE(account->GetLocalCallManager()->GetChannels().empty());

  // Created first, then its states as it connects, holds and ends, in
  // that order ("statusEnum" as the pages number it: connected 7, on hold 8).
  const std::vector<std::string> milestones = {"callStatus created", "callStatus Connected 7", "callStatus On Hold 8",
                                               "callStatus finalterminated"};
  auto at = heard.begin();
  for (const std::string& milestone : milestones) {
    at = std::find_if(at, heard.end(), [&](const std::string& line) { return line.rfind(milestone, 0) == 0; });
    ASSERT_NE(at, heard.end()) << milestone << " in " << ::testing::PrintToString(heard);
  }
}

// The program's own voice engine, on a sound server that is not there.
class SandboxWebApiNoSoundServerTest : public SandboxWebApiTest {
 protected:
  void Configure(mdl::EngineOptions& options) override { options.voiceEngine = nullptr; }
  testsupport::ScopedEnv noServer{"PULSE_SERVER", "unix:" + (home.Path() / "no-sound-server").string()};
};

TEST_F(SandboxWebApiNoSoundServerTest, AScriptIsToldThatTheCallWasNotMade) {
  const webtest::Reply reply = Query("Post", R"({"remoteParty": "sip:tone@127.0.0.1"})");
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_NE(reply.body.find("\"errorCode\": \"1\""), std::string::npos) << reply.body;
  EXPECT_TRUE(account->GetLocalCallManager()->GetChannels().empty());
}

// alice has a contact list on the server (bob, carol, echo and tone).
class SandboxWebApiContactsTest : public SandboxWebApiTest {
 protected:
  const char* User() const override { return "alice"; }
};

TEST_F(SandboxWebApiContactsTest, AScriptSearchesTheContactListAndAWebSocketClientHearsTheResults) {
  testsupport::SpawnedProcess listener(
      {"/usr/bin/python3", WS_CLIENT_SCRIPT, "contacts", std::to_string(engine->GetWebServer()->GetPort())},
      (home.Path() / "ws-client.log").string());
  std::vector<std::string> heard;
  ASSERT_TRUE(Hear(listener, heard, "ready")) << ReadFile(home.Path() / "ws-client.log");
  // The list's first answer, then the search for bob, and the same text
  // again, which the program answers from what it holds.
  // The list up first: a search asked for before it is kept until then,
  // which the list's own tests cover.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        mdl::IContactListManager* list = account->GetContactListManager();
        return account->IsSignedIn() && list && !list->GetRemoteContacts().empty();
      },
      30s))
      << sandbox.Logs();
  for (int round = 0; round < 2; ++round) {
    const webtest::Reply reply = Post(R"({"eventType": "contactSearchAPI", "event": {"query": "bob"}})");
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body, "");
  }
  // Its answers may come in steps; the last names bob.
  const bool found = testsupport::RunLoopUntil(
      [&] {
        if (auto line = listener.ReadLine(5ms)) heard.push_back(*line);
        return !heard.empty() && heard.back().rfind("searchResult bob ", 0) == 0 &&
               heard.back().find("Bob Sandbox") != std::string::npos;
      },
      30s);
  ASSERT_TRUE(found) << ::testing::PrintToString(heard) << sandbox.Logs();
}

}  // namespace
