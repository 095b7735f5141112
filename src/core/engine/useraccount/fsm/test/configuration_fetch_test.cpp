// The sign-in machine against the real remote settings manager, which
// fetches from the fake server: how the machine judges and retries what a
// configuration server answers.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "engine/account/device_activation_manager.h"
#include "engine/account/sign_in_failure.h"
#include "engine/account/user_ticket_manager.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/labels/phone_label_manager.h"
#include "engine/remote_settings/remote_settings_manager.h"
#include "fake_fsm_host.h"
#include "fixtures/fake_server/fake_server.h"
#include "../../../../brisolutils/test/log_capture.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeAnswer;

const char kDocument[] =
    "<user-info><user-settings><user-id>alice</user-id></user-settings>"
    "<sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>";

// The engine's device activation, on the engine's HTTP manager.
class ActivatingEngine : public httptest::FakeEngine {
 public:
  explicit ActivatingEngine(const boost::shared_ptr<mdl::HttpManager>& http)
      : FakeEngine(http), activation_(boost::make_shared<mdl::DeviceActivationManager>(http)) {}
  boost::shared_ptr<mdl::IDeviceActivationManager> GetDeviceActivationManager() override { return activation_; }

 private:
  const boost::shared_ptr<mdl::DeviceActivationManager> activation_;
};

class ConfigurationFetchTest : public ::testing::Test {
 protected:
  ConfigurationFetchTest() {
    settings_.values[L"/debug/allow-http"] = L"1";
    api_->baseUrl = brisol::Utf8ToWide(server_.Url(""));
    api_->ticket = L"LABELS";
    api_->domain = L"example.org";
    server_.SetState(R"({"phoneLabels": {"tickets": ["LABELS"]}})");

    // An activated device: its ticket is in the address, no name or password.
    host_.settings[L"/server/address"] = brisol::Utf8ToWide(server_.Url(""));
    host_.settings[L"/server/user-name"] = L"";
    host_.settings[L"/server/user-pwd"] = L"";
    host_.deviceActivation = true;
    host_.configurationAddress = brisol::Utf8ToWide(server_.Url("/vozerudiv/userinfo.xml?t=ACT"));

    mdl::RemoteSettingsTiming timing;
    timing.timers = &managerTimers_;
    manager_ = std::make_unique<mdl::RemoteSettingsManager>(account_, tickets_, *labels_, timing);
    manager_->Start();
    host_.realRemoteSettings = manager_.get();
    fsm_ = std::make_unique<mdl::UserAccountFsm>(host_);
    fsm_->Initiate();
  }

  ~ConfigurationFetchTest() override {
    fsm_.reset();
    manager_->ForceStop();
  }

  // Until the machine has fired that many configuration failures.
  bool WaitForFailures(std::size_t count) {
    return testsupport::RunLoopUntil([&] { return Failures().size() >= count; }, 10s);
  }
  std::vector<fsmtest::FiredEvent> Failures() const {
    std::vector<fsmtest::FiredEvent> failures;
    for (const fsmtest::FiredEvent& event : host_.events) {
      if (event.kind == mdl::UserAccountEvent::ConfigurationFailed) failures.push_back(event);
    }
    return failures;
  }
  std::size_t Downloads() const { return server_.RequestsTo("/vozerudiv/userinfo.xml").size(); }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeSettings settings_;
  ActivatingEngine engine_{http_};
  httptest::FakeAccount account_{engine_, settings_};
  mdl::UserTicketManager tickets_{http_, settings_};
  boost::shared_ptr<httptest::FakeApiAccess> api_ = boost::make_shared<httptest::FakeApiAccess>();
  boost::shared_ptr<mdl::labels::PhoneLabelManager> labels_ = mdl::labels::PhoneLabelManager::Create(http_, api_);
  testsupport::ManualTimerSource managerTimers_;
  std::unique_ptr<mdl::RemoteSettingsManager> manager_;
  fsmtest::FakeFsmHost host_;
  std::unique_ptr<mdl::UserAccountFsm> fsm_;
};

TEST_F(ConfigurationFetchTest, ADocumentLeadsToRegistration) {
  server_.Script("GET", "/vozerudiv/userinfo.xml", FakeAnswer(200, kDocument));
  fsm_->ProcessEvent(mdl::EvSignIn());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return fsm_->GetStateName() == "InRegister"; }, 10s))
      << fsm_->GetStateName();
  EXPECT_EQ(host_.Count("Configure"), 1);
  EXPECT_EQ(host_.Count("StartRegistration"), 1);
  EXPECT_EQ(manager_->GetRemoteSettings()->GetUserId(L"none"), L"alice");
}

// A server that keeps failing is asked less and less often, at least every
// 5 minutes and never sooner than its Retry-After (up to 10 min: one 503
// naming a day once kept the user signed out for it), for as long as the
// account wants to sign in; each failure says why and when the next try is.
TEST_F(ConfigurationFetchTest, AFailingServerIsAskedLessOftenButNeverLeftAlone) {
  struct Row {
    const char* what;
    FakeAnswer answer;
    std::vector<std::uint64_t> waits;
  };
  const Row rows[] = {
      {"server error", FakeAnswer(500), {10000, 20000, 40000, 80000, 160000, 300000, 300000}},
      {"busy for 100 s", FakeAnswer(503).Header("Retry-After", "100"), {100000, 100000, 100000, 100000, 160000}},
      // A day is followed for 10 min at most, at each answer that names it.
      {"busy for a day", FakeAnswer(503).Header("Retry-After", "86400"), {600000, 600000, 600000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    server_.Script("GET", "/vozerudiv/userinfo.xml", row.answer);
    const std::size_t before = Failures().size();
    const std::size_t downloads = Downloads();
    fsm_->ProcessEvent(mdl::EvSignIn());
    std::size_t round = 0;
    for (const std::uint64_t wait : row.waits) {
      ++round;
      SCOPED_TRACE(round);
      ASSERT_TRUE(WaitForFailures(before + round));
      EXPECT_EQ(Downloads(), downloads + round);
      const fsmtest::FiredEvent failure = Failures().back();
      EXPECT_EQ(failure.info->configurationFailure, 0);
      EXPECT_EQ(failure.info->failure.problem, mdl::SignInProblem::ServerError);
      EXPECT_EQ(failure.info->failure.host, mdl::HostOfUrl(brisol::Utf8ToWide(server_.Url(""))));
      EXPECT_EQ(failure.info->failure.retryInSeconds, static_cast<std::int32_t>(wait / 1000));
      ASSERT_EQ(host_.timers.NextDueIn(), std::optional<std::uint64_t>(wait));
      host_.timers.Advance(wait);
    }
    // The round after the last: stopped by signing out.
    ASSERT_TRUE(WaitForFailures(before + round + 1));
    fsm_->ProcessEvent(mdl::EvSignOut(mdl::SignOutUserLogout));
    ASSERT_EQ(fsm_->GetStateName(), "NotSignedIn");
    EXPECT_EQ(host_.timers.Pending(), 0u);
  }
}

// No server where the address points: the user hears it could not be
// reached, and the account tries again.
TEST_F(ConfigurationFetchTest, AServerThatIsNotThereIsToldAsUnreachable) {
  server_.SetListening(false);
  fsm_->ProcessEvent(mdl::EvSignIn());
  ASSERT_TRUE(WaitForFailures(1));
  const fsmtest::FiredEvent failure = Failures().back();
  EXPECT_EQ(failure.info->failure.problem, mdl::SignInProblem::ServerUnreachable);
  EXPECT_EQ(failure.info->failure.detail, L"the connection was refused");
  EXPECT_EQ(failure.info->failure.retryInSeconds, 10);
  EXPECT_EQ(host_.timers.NextDueIn(), std::optional<std::uint64_t>(10000));
}

TEST_F(ConfigurationFetchTest, WhatTheServerSaysDecidesTheCategory) {
  struct Row {
    const char* what;
    FakeAnswer answer;
    int category;
    const wchar_t* warningCode;
    bool retried;
    mdl::SignInProblem problem;
  };
  const Row rows[] = {
      {"403, user disabled", FakeAnswer(403).Header("Warning", "701 pbx \"User disabled\""), 1, L"701", false,
       mdl::SignInProblem::UserDisabled},
      {"401, password expired", FakeAnswer(401).Header("Warning", "702 pbx \"Password expired\""), 2, L"702", false,
       mdl::SignInProblem::PasswordExpired},
      {"403, password expired", FakeAnswer(403).Header("Warning", "702 pbx \"Password expired\""), 2, L"702", false,
       mdl::SignInProblem::PasswordExpired},
      {"403, no reason given", FakeAnswer(403), 3, L"", true, mdl::SignInProblem::WrongCredentials},
      {"a body that is no XML", FakeAnswer(200, "this is not a configuration"), 4, L"", true,
       mdl::SignInProblem::UnusableAnswer},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A machine of its own: the failures of the rows before would lengthen its wait.
    fsm_ = std::make_unique<mdl::UserAccountFsm>(host_);
    fsm_->Initiate();
    server_.Script("GET", "/vozerudiv/userinfo.xml", row.answer);
    const std::size_t before = Failures().size();
    fsm_->ProcessEvent(mdl::EvSignIn());
    ASSERT_TRUE(WaitForFailures(before + 1)) << fsm_->GetStateName();
    testsupport::RunLoopFor(100ms);
    ASSERT_EQ(Failures().size(), before + 1) << "one failure, one event";
    const fsmtest::FiredEvent failure = Failures().back();
    EXPECT_EQ(failure.info->configurationFailure, row.category);
    EXPECT_EQ(failure.info->warningCode, row.warningCode);
    EXPECT_EQ(host_.timers.Pending(), row.retried ? 1u : 0u);
    EXPECT_EQ(failure.info->failure.problem, row.problem);
    EXPECT_EQ(failure.info->failure.retryInSeconds, row.retried ? 10 : -1);
    EXPECT_EQ(fsm_->GetStateName(), "GetConfigurationFailedTimerRunning");
  }
}

// The log tells one story of a failed fetch: the manager's line says what
// went wrong, the account's says whether and when it tries again, and no
// line says otherwise; an answer that could not be read is not told as a
// refusal.
TEST_F(ConfigurationFetchTest, TheLogLinesOfAFailureAgreeOnItsRetry) {
  struct Row {
    const char* what;
    FakeAnswer answer;
    const char* problem;
    bool retried;
  };
  const Row rows[] = {
      {"a body that is no XML", FakeAnswer(200, "this is not a configuration"), "the server's answer could not be read",
       true},
      {"403, no reason given", FakeAnswer(403), "wrong user name or password", true},
      {"server error", FakeAnswer(500), "the server refused", true},
      // The manager reads no warnings: only the account's line names the problem.
      {"403, user disabled", FakeAnswer(403).Header("Warning", "701 pbx \"User disabled\""), nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fsm_ = std::make_unique<mdl::UserAccountFsm>(host_);
    fsm_->Initiate();
    server_.Script("GET", "/vozerudiv/userinfo.xml", row.answer);
    const std::size_t before = Failures().size();
    std::vector<std::string> lines;
    {
      testsupport::LogCapture log;
      fsm_->ProcessEvent(mdl::EvSignIn());
      ASSERT_TRUE(WaitForFailures(before + 1)) << fsm_->GetStateName();
      testsupport::RunLoopFor(100ms);
      lines = log.Lines();
    }
    std::string told;
    std::size_t retries = 0;
    std::size_t noRetries = 0;
    std::size_t problems = 0;
    for (const std::string& line : lines) {
      if (line.find("failed: ") == std::string::npos && line.find("account event") == std::string::npos) continue;
      told += line + "\n";
      if (line.find("retrying in 10 s") != std::string::npos) ++retries;
      if (line.find("no retry scheduled") != std::string::npos) ++noRetries;
      if (row.problem && line.find(row.problem) != std::string::npos) ++problems;
      EXPECT_EQ(line.find("HTTP 200") != std::string::npos && line.find("refused") != std::string::npos, false)
          << line;
    }
    EXPECT_EQ(retries, row.retried ? 1u : 0u) << told;
    EXPECT_EQ(noRetries, row.retried ? 0u : 1u) << told;
    if (row.problem) EXPECT_EQ(problems, 2u) << "the manager's line and the account's: " << told;
  }
}

// Each failed fetch leaves the notices its record: the transfer's libcurl
// code with libcurl's words, the server's status, or the answer that
// could not be used, one kind at a time.
TEST_F(ConfigurationFetchTest, AFailedFetchKeepsItsRecordForTheNotices) {
  struct Row {
    const char* what;
    std::optional<FakeAnswer> answer;  // none: nobody listens
    bool activated;
    bool transport;
    int curlCode;
    const wchar_t* curlText;
    int httpStatus;  // 0: not an HTTP failure
    bool invalidFile;
    bool invalidConfiguration;
  };
  const Row rows[] = {
      {"nobody listens", std::nullopt, true, true, 7, L"Couldn't connect to server", 0, false, false},
      {"not found", FakeAnswer(404), true, false, 0, L"", 404, false, false},
      {"server error", FakeAnswer(500), true, false, 0, L"", 500, false, false},
      {"a body that is no XML", FakeAnswer(200, "this is not a configuration"), true, false, 0, L"", 0, true, false},
      {"an activation answer without its ticket", FakeAnswer(200).Json("{\"ticket\": [ not json"), false, false, 0,
       L"", 0, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fsm_ = std::make_unique<mdl::UserAccountFsm>(host_);
    fsm_->Initiate();
    server_.SetListening(row.answer.has_value());
    if (!row.activated) {
      settings_.values[L"/server/address"] = host_.settings[L"/server/address"];
      host_.settings[L"/server/user-name"] = L"alice";
      host_.settings[L"/server/user-pwd"] = L"pw";
      host_.deviceActivation = false;
      host_.configurationAddress = brisol::Utf8ToWide(server_.Url("/vozerudiv/userinfo.xml"));
    }
    if (row.answer) server_.Script(row.activated ? "GET" : "POST",
                                   row.activated ? "/vozerudiv/userinfo.xml" : "/api/device/activation/basic",
                                   *row.answer);
    const std::size_t before = Failures().size();
    fsm_->ProcessEvent(mdl::EvSignIn());
    ASSERT_TRUE(WaitForFailures(before + 1)) << fsm_->GetStateName();
    const fsmtest::FiredEvent failure = Failures().back();
    ASSERT_TRUE(failure.info->fetchError.has_value());
    const mdl::ConfigurationFetchError& error = *failure.info->fetchError;
    EXPECT_EQ(error.transportFailed, row.transport);
    EXPECT_EQ(error.transportErrorCode, row.curlCode);
    EXPECT_EQ(error.transportErrorText, row.curlText);
    EXPECT_EQ(error.httpFailed, row.httpStatus != 0);
    EXPECT_EQ(error.httpStatus, row.httpStatus);
    EXPECT_EQ(error.invalidFile, row.invalidFile);
    EXPECT_EQ(error.invalidConfiguration, row.invalidConfiguration);
  }
}

// An answer that cannot be read (a proxy's error page, a half-written
// document or activation record) is a server in trouble: asked again on the
// back-off of a server error, told as unreadable, and the account signs in
// once the server is mended.
TEST_F(ConfigurationFetchTest, AnAnswerThatCannotBeReadIsAskedAgainUntilTheServerIsMended) {
  struct Row {
    const char* what;
    bool activated;
    const char* method;
    const char* path;
    FakeAnswer unreadable;
    FakeAnswer mended;
    const wchar_t* detail;
  };
  const Row rows[] = {
      {"a document that is no XML", true, "GET", "/vozerudiv/userinfo.xml",
       FakeAnswer(200, "502 Bad Gateway: the upstream server did not answer"), FakeAnswer(200, kDocument),
       L"the answer is no configuration document"},
      {"a document cut short", true, "GET", "/vozerudiv/userinfo.xml",
       FakeAnswer(200, std::string(kDocument).substr(0, 40)), FakeAnswer(200, kDocument),
       L"the answer is no configuration document"},
      {"an activation answer that is no JSON", false, "POST", "/api/device/activation/basic",
       FakeAnswer(200).Json("{\"ticket\": [ not json"),
       FakeAnswer(200).Json(R"({"userId": "alice", "ticket": "ACT", "baseUrl": "x", "domain": "example.org"})"),
       L"the device activation's answer is no activation record"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A machine of its own: each row counts its failures from the first.
    fsm_ = std::make_unique<mdl::UserAccountFsm>(host_);
    fsm_->Initiate();
    server_.Reset();
    server_.SetState(R"({"phoneLabels": {"tickets": ["LABELS"]}})");
    server_.Script("GET", "/vozerudiv/userinfo.xml", FakeAnswer(200, kDocument));
    if (!row.activated) {
      // Not activated yet: the name and password activate the device first.
      settings_.values[L"/server/address"] = host_.settings[L"/server/address"];
      host_.settings[L"/server/user-name"] = L"alice";
      host_.settings[L"/server/user-pwd"] = L"pw";
      host_.deviceActivation = false;
      host_.configurationAddress = brisol::Utf8ToWide(server_.Url("/vozerudiv/userinfo.xml"));
    }
    server_.Script(row.method, row.path, row.unreadable);
    const std::size_t before = Failures().size();
    fsm_->ProcessEvent(mdl::EvSignIn());
    const std::uint64_t waits[] = {10000, 20000};
    std::size_t round = 0;
    for (const std::uint64_t wait : waits) {
      ++round;
      SCOPED_TRACE(round);
      ASSERT_TRUE(WaitForFailures(before + round)) << fsm_->GetStateName();
      EXPECT_EQ(server_.RequestsTo(row.path).size(), round);
      const fsmtest::FiredEvent failure = Failures().back();
      EXPECT_EQ(failure.info->configurationFailure, 4);
      EXPECT_EQ(failure.info->failure.problem, mdl::SignInProblem::UnusableAnswer);
      EXPECT_EQ(failure.info->failure.detail, row.detail);
      EXPECT_EQ(failure.info->failure.retryInSeconds, static_cast<std::int32_t>(wait / 1000));
      const std::wstring logged = mdl::DescribeSignInFailure(failure.info->failure);
      EXPECT_EQ(logged.rfind(L"the server's answer could not be read (", 0), 0u) << brisol::WideToUtf8(logged);
      ASSERT_EQ(host_.timers.NextDueIn(), std::optional<std::uint64_t>(wait));
      if (round == 2) server_.Script(row.method, row.path, row.mended);
      host_.timers.Advance(wait);
    }
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return fsm_->GetStateName() == "InRegister"; }, 10s))
        << fsm_->GetStateName();
    EXPECT_EQ(Failures().size(), before + 2);
  }
}

}  // namespace
