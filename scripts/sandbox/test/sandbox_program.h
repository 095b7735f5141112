#pragma once
// The real engine without its windows, signed in (as bob unless the test
// says otherwise) to a started
// sandbox, its media engine sending a tone: what the tests that drive the
// program through one of its interfaces (RPC, web API, a network loss) all
// start from.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/settings/settings_batch.h"
#include "engine/useraccount/user_account.h"
#include "media_harness.h"
#include "platform/isecurity.h"
#include "sandbox_runner.h"
#include "settings/settings_manager.h"
#include "sonvex/engine_control.h"
#include "support/glib_loop.h"
#include "support/scoped_env.h"
#include "voice_test_fixture.h"

namespace sandboxtest {

class SandboxProgram {
 public:
  // Starts the sandbox, then the engine (with what `configure` adds to its
  // options) and the user's account made of `parts`, and waits for the sign-in.
  ::testing::AssertionResult Start(const std::function<void(mdl::EngineOptions&)>& configure = {},
                                   mdl::UserAccountParts parts = {}) {
    using namespace std::chrono_literals;
    const Outcome started = StartForTheCase(sandbox);
    if (started.status != 0) return ::testing::AssertionFailure() << "the sandbox did not start: " << started.output;
    // In a sandbox of the suite's (SuiteShared) the case's view of the logs
    // begins here.
    if (SuiteShared::Sharing()) sandbox.ViewLogsFromHere();
    trust = std::make_unique<testsupport::ScopedEnv>("SSL_CERT_FILE", sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"]);
    const mdl::SettingsLocation location{home.Path() / "config.dat", home.Path() / "data"};
    settings = boost::make_shared<mdl::SettingsManager>(location, mdl::CreateSecurity());
    {
      mdl::SettingsBatch batch(*settings, false);
      batch.SetString(L"/server/address", brisol::Utf8ToWide(sandbox.Env()["VOZERUDIV_SANDBOX_SERVER"]));
      batch.SetString(L"/server/user-name", brisol::Utf8ToWide(user));
      batch.SetString(L"/server/user-pwd", brisol::Utf8ToWide(sandbox.Password(user)));
    }
    voice = vctest::MakeEngine({"pcmu/8000", "pcma/8000", "telephone-event/8000"});
    voice->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(440, 0.3));
    engine = boost::make_shared<mdl::Engine>(settings);
    engine->SetCertificateDirectory((location.dataFolder / "certs").wstring());
    mdl::EngineOptions options;
    options.sipPort = testsupport::FreeTcpPorts(6);
    options.voiceEngine = [this] { return voice; };
    if (configure) configure(options);
    engine->StartWithOptions(options);
    account = engine->CreateUserAccount(nullptr, nullptr, nullptr, std::move(parts));
    if (beforeSignIn) beforeSignIn();
    account->SignIn();
    if (!testsupport::RunLoopUntil([&] { return account->IsSignedIn(); }, 30s)) {
      return ::testing::AssertionFailure() << user << " did not sign in: " << sandbox.Logs();
    }
    return ::testing::AssertionSuccess();
  }

  // Ends the user's calls and stops the account.
  void Stop() {
    using namespace std::chrono_literals;
    if (!account) return;
    account->GetLocalCallManager()->HangupAll();
    account->Stop();
    bool stopped = false;
    const auto connection = account->ConnectOnStopped([&stopped](mdl::IStoppable&) { stopped = true; });
    testsupport::RunLoopUntil([&] { return stopped; }, 10s);
  }

  // After a failed case the suite's sandbox ends, so that the next case
  // starts on a new one.
  ~SandboxProgram() {
    if (SuiteShared::Sharing() && ::testing::Test::HasFailure()) SuiteShared::End();
  }

  std::string user = "bob";
  // Runs between the account's making and its sign-in (to hear its events).
  std::function<void()> beforeSignIn;

 private:
  std::shared_ptr<Sandbox> sandbox_ = SandboxOfTheCase();

 public:
  // The case's own, or its suite's where the suite shares one.
  Sandbox& sandbox = *sandbox_;
  testsupport::TempDir home;
  std::unique_ptr<testsupport::ScopedEnv> trust;
  boost::shared_ptr<mdl::SettingsManager> settings;
  std::shared_ptr<mdl::VoiceEngine> voice;
  boost::shared_ptr<mdl::Engine> engine;
  boost::shared_ptr<mdl::UserAccount> account;
};

}  // namespace sandboxtest
