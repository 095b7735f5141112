// The sign-in machine against the real remote settings manager, which
// fetches from the fake server: how the machine judges and retries what a
// configuration server answers.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "engine/account/user_ticket_manager.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/labels/phone_label_manager.h"
#include "engine/remote_settings/remote_settings_manager.h"
#include "fake_fsm_host.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeAnswer;

const char kDocument[] =
    "<user-info><user-settings><user-id>alice</user-id></user-settings>"
    "<sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>";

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
  httptest::FakeEngine engine_{http_};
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

TEST_F(ConfigurationFetchTest, AServerErrorIsRetriedOnTheGrowingScheduleThenLeftToTheUser) {
  server_.Script("GET", "/vozerudiv/userinfo.xml", FakeAnswer(500));
  fsm_->ProcessEvent(mdl::EvSignIn());
  const std::optional<std::uint64_t> waits[] = {10000, 20000, 30000, 1800000, std::nullopt};
  std::size_t round = 0;
  for (const std::optional<std::uint64_t>& wait : waits) {
    ++round;
    SCOPED_TRACE(round);
    ASSERT_TRUE(WaitForFailures(round));
    EXPECT_EQ(Downloads(), round);
    const fsmtest::FiredEvent failure = Failures().back();
    EXPECT_EQ(failure.info->configurationFailure, 0);
    EXPECT_EQ(failure.info->statusCode, 500);
    EXPECT_EQ(host_.timers.NextDueIn(), wait);
    if (wait) host_.timers.Advance(*wait);
  }
  testsupport::RunLoopFor(200ms);
  EXPECT_EQ(Downloads(), 5u);

  // The user signs in again: one fetch at once, and still no automatic retry.
  fsm_->ProcessEvent(mdl::EvSignIn());
  ASSERT_TRUE(WaitForFailures(6));
  EXPECT_EQ(Downloads(), 6u);
  EXPECT_EQ(host_.timers.Pending(), 0u);
}

TEST_F(ConfigurationFetchTest, WhatTheServerSaysDecidesTheCategory) {
  struct Row {
    const char* what;
    FakeAnswer answer;
    int category;
    const wchar_t* warningCode;
    bool retried;
  };
  const Row rows[] = {
      {"403, user disabled", FakeAnswer(403).Header("Warning", "701 pbx \"User disabled\""), 1, L"701", false},
      {"401, password expired", FakeAnswer(401).Header("Warning", "702 pbx \"Password expired\""), 2, L"702", false},
      {"403, password expired", FakeAnswer(403).Header("Warning", "702 pbx \"Password expired\""), 2, L"702", false},
      {"403, no reason given", FakeAnswer(403), 3, L"", true},
      {"a body that is no XML", FakeAnswer(200, "this is not a configuration"), 4, L"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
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
    EXPECT_EQ(fsm_->GetStateName(), "GetConfigurationFailedTimerRunning");
  }
}

}  // namespace
