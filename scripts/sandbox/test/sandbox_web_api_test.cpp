// A call to the sandbox placed, described, held and hung up by a script
// through the local web API of the real engine (curl on the query
// endpoint), while a WebSocket client hears its events.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/settings/settings_batch.h"
#include "engine/useraccount/user_account.h"
#include "engine/webserver/http_server.h"
#include "media_harness.h"
#include "platform/isecurity.h"
#include "sandbox_runner.h"
#include "settings/settings_manager.h"
#include "sonvex/engine_control.h"
#include "support/glib_loop.h"
#include "support/scoped_env.h"
#include "support/spawned_process.h"
#include "voice_test_fixture.h"
#include "web_test_support.h"

namespace {

using namespace std::chrono_literals;
using namespace sandboxtest;

class SandboxWebApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Outcome started = sandbox.Start();
    ASSERT_EQ(started.status, 0) << started.output;
    trust = std::make_unique<testsupport::ScopedEnv>("SSL_CERT_FILE", sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"]);
    const mdl::SettingsLocation location{home.Path() / "config.dat", home.Path() / "data"};
    settings = boost::make_shared<mdl::SettingsManager>(location, mdl::CreateSecurity());
    {
      mdl::SettingsBatch batch(*settings, false);
      batch.SetString(L"/server/address", brisol::Utf8ToWide(sandbox.Env()["VOZERUDIV_SANDBOX_SERVER"]));
      batch.SetString(L"/server/user-name", L"bob");
      batch.SetString(L"/server/user-pwd", brisol::Utf8ToWide(sandbox.Password("bob")));
    }
    voice = vctest::MakeEngine({"pcmu/8000", "pcma/8000", "telephone-event/8000"});
    voice->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(440, 0.3));
    engine = boost::make_shared<mdl::Engine>(settings);
    engine->SetCertificateDirectory((location.dataFolder / "certs").wstring());
    mdl::EngineOptions options;
    options.sipPort = testsupport::FreeTcpPorts(6);
    options.voiceEngine = [this] { return voice; };
    auto web = boost::make_shared<mdl::webserver::HttpServerSettings>(webtest::LoopbackSettings());
    web->notificationFilter = {"callStatus"};
    options.webServer = web;
    engine->StartWithOptions(options);
    ASSERT_NE(engine->GetWebServer(), nullptr);
    account = engine->CreateUserAccount(nullptr, nullptr, nullptr);
    account->SignIn();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return account->IsSignedIn(); }, 30s)) << sandbox.Logs();
  }

  void TearDown() override {
    if (!account) return;
    account->GetLocalCallManager()->HangupAll();
    account->Stop();
    bool stopped = false;
    const auto connection = account->ConnectOnStopped([&stopped](mdl::IStoppable&) { stopped = true; });
    testsupport::RunLoopUntil([&] { return stopped; }, 10s);
  }

  webtest::Reply Query(const std::string& requestType, const std::string& event) {
    return webtest::Curl({"-H", "Content-Type: application/json", "--data",
                          "{\"eventType\": \"callAPI\", \"requestType\": \"" + requestType + "\", \"event\": " + event +
                              "}",
                          "http://127.0.0.1:" + std::to_string(engine->GetWebServer()->GetPort()) + "/api/query"});
  }

  mdl::ILocalCallChannel::Ptr OnlyCall() {
    const auto channels = account->GetLocalCallManager()->GetChannels();
    return channels.size() == 1 ? channels.front() : nullptr;
  }

  Sandbox sandbox;
  testsupport::TempDir home;
  std::unique_ptr<testsupport::ScopedEnv> trust;
  boost::shared_ptr<mdl::SettingsManager> settings;
  std::shared_ptr<mdl::VoiceEngine> voice;
  boost::shared_ptr<mdl::Engine> engine;
  boost::shared_ptr<mdl::UserAccount> account;
};

TEST_F(SandboxWebApiTest, AScriptCallsHoldsAndHangsUpWhileAWebSocketClientHearsTheCall) {
  testsupport::SpawnedProcess listener(
      {"/usr/bin/python3", WS_CLIENT_SCRIPT, "calls", std::to_string(engine->GetWebServer()->GetPort())},
      (home.Path() / "ws-client.log").string());
  std::vector<std::string> heard;
  const auto hear = [&](const std::string& wanted) {
    return testsupport::RunLoopUntil(
        [&] {
          if (auto line = listener.ReadLine(5ms)) heard.push_back(*line);
          return !heard.empty() && heard.back().rfind(wanted, 0) == 0;
        },
        30s);
  };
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

}  // namespace
