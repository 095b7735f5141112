// A main window's collaboration credentials, fetched through the account's
// real collaboration access from the fake telephony server on loopback.
#include "calls/services/moxtra_details.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/moxtra/moxtra.h"
#include "engine/orvelapi/api_request_queue.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/doubles/app_services_double.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using mdl::moxtra::IMoxtra;
using testsupport::FakeAnswer;

const char kCredentialsPath[] = "/api/collaboration/example.org/anna/credentials";
const char kTokenPath[] = "/api/collaboration/example.org/anna/accessToken";

struct MoxtraAccount : httptest::FakeAccount {
  MoxtraAccount() : httptest::FakeAccount(engine, settings) {}
  boost::shared_ptr<IMoxtra> GetMoxtra() override { return moxtra; }
  httptest::FakeEngine engine{nullptr};
  httptest::FakeSettings settings;
  boost::shared_ptr<IMoxtra> moxtra;
};

// A details object and how often it announced new credentials.
struct Window {
  Window() { connection = details.ConnectChanged([this] { ++changes; }); }
  gui::MoxtraDetails details;
  int changes = 0;
  boost::signals2::scoped_connection connection;
};

class MoxtraDetailsTest : public ::testing::Test {
 protected:
  MoxtraDetailsTest()
      : manager_(boost::make_shared<mdl::HttpManager>(nullptr, "moxtra-details-test")),
        access_(boost::make_shared<httptest::FakeApiAccess>()) {
    access_->ticket = L"t";
    access_->domain = L"example.org";
    access_->userId = L"anna";
    access_->baseUrl = brisol::Utf8ToWide(server_.Url(""));
    server_.SetState(R"({"collaboration": {"credentials": {"clientId": "id", "clientSecret": "secret",
        "orgId": "org", "mode": "m", "linkedOrganisations": {"organisations": [
        {"domain": "a.example", "collaborationOrgId": "A1"}]}},
        "token": {"access_token": "tok", "token_type": "bearer", "scope": "all", "expires_in": 3600}}})");
    account_.moxtra = mdl::moxtra::Moxtra::Create(manager_, access_, mdl::orvelapi::ApiRequestQueue::Create(manager_));
    account_.moxtra->SetRudoveEnabled(true);
    services_.account = &account_;
    // Every completion the access announces, whoever listens.
    completions_ = account_.moxtra->ConnectResult([this](const auto&, const auto&) { ++completed_; });
  }

  bool WaitCompleted(int count) {
    return testsupport::RunLoopUntil([this, count] { return completed_ >= count; });
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> manager_;
  boost::shared_ptr<httptest::FakeApiAccess> access_;
  MoxtraAccount account_;
  doubles::AppServicesDouble services_;
  boost::signals2::scoped_connection completions_;
  int completed_ = 0;
};

TEST_F(MoxtraDetailsTest, AFetchFillsTheDetailsAndAnnouncesThem) {
  Window window;
  window.details.FetchMoxtraCreds();
  ASSERT_TRUE(WaitCompleted(1));
  EXPECT_EQ(1, window.changes);
  ASSERT_TRUE(window.details.HasCredentials());
  EXPECT_EQ(L"tok", window.details.GetResult().token.accessToken);
  EXPECT_EQ(L"A1", window.details.GetOrganisationId(L"a.example"));
  EXPECT_EQ(L"", window.details.GetOrganisationId(L"b.example"));
  EXPECT_EQ(1u, server_.RequestsTo(kTokenPath).size());
}

// Each fetch is let finish before the next: a new fetch abandons one under way.
TEST_F(MoxtraDetailsTest, AskingTwiceLeavesOneConnection) {
  Window window;
  window.details.FetchMoxtraCreds();
  ASSERT_TRUE(WaitCompleted(1));
  window.details.FetchMoxtraCreds();
  ASSERT_TRUE(WaitCompleted(2));
  EXPECT_EQ(2, window.changes) << "one per completion";
  EXPECT_EQ(2u, server_.RequestsTo(kCredentialsPath).size()) << "each call fetched";
}

TEST_F(MoxtraDetailsTest, TwoWindowsEachHearEveryCompletionOnce) {
  Window first, second;
  first.details.FetchMoxtraCreds();
  ASSERT_TRUE(WaitCompleted(1));
  second.details.FetchMoxtraCreds();
  ASSERT_TRUE(WaitCompleted(2));
  EXPECT_EQ(2, first.changes);
  EXPECT_EQ(1, second.changes);
}

TEST_F(MoxtraDetailsTest, AWindowGoneBeforeTheAnswerIsNotReached) {
  Window staying;
  staying.details.FetchMoxtraCreds();
  ASSERT_TRUE(WaitCompleted(1));
  auto going = std::make_unique<Window>();
  going->details.FetchMoxtraCreds();
  going.reset();
  ASSERT_TRUE(WaitCompleted(2));
  EXPECT_EQ(2, staying.changes);
}

TEST_F(MoxtraDetailsTest, AFailedFetchKeepsWhatTheDetailsHeld) {
  Window window;
  window.details.FetchMoxtraCreds();
  ASSERT_TRUE(WaitCompleted(1));
  for (const auto& [path, answer] : {std::pair{kCredentialsPath, FakeAnswer(503, "down")},
                                     std::pair{kTokenPath, FakeAnswer(500, "down")}}) {
    SCOPED_TRACE(path);
    testsupport::LogCapture capture;
    server_.Script("GET", path, answer);
    const int before = completed_;
    window.details.FetchMoxtraCreds();
    ASSERT_TRUE(WaitCompleted(before + 1));
    EXPECT_EQ(1, window.changes);
    EXPECT_EQ(L"tok", window.details.GetResult().token.accessToken);
    EXPECT_THAT(capture.Lines(), testing::Contains(testing::HasSubstr("MoxtraCreds Moxtra is not set")));
  }
}

TEST_F(MoxtraDetailsTest, WhileTheServiceIsOffNothingIsFetchedButTheWindowStaysConnected) {
  account_.moxtra->SetRudoveEnabled(false);
  Window window;
  window.details.FetchMoxtraCreds();
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(0, window.changes);
  EXPECT_FALSE(window.details.HasCredentials());

  // A fetch another part of the program starts later still reaches it.
  account_.moxtra->SetRudoveEnabled(true);
  account_.moxtra->FetchAccessToken();
  ASSERT_TRUE(WaitCompleted(1));
  EXPECT_EQ(1, window.changes);
}

TEST_F(MoxtraDetailsTest, WithoutAnAccountOrItsAccessNothingHappens) {
  for (const bool withAccount : {false, true}) {
    SCOPED_TRACE(withAccount ? "an account without access" : "no account");
    services_.account = withAccount ? &account_ : nullptr;
    const auto moxtra = account_.moxtra;
    if (withAccount) account_.moxtra.reset();
    Window window;
    window.details.FetchMoxtraCreds();
    testsupport::RunLoopFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_FALSE(window.details.HasCredentials());
    account_.moxtra = moxtra;
  }
}

// The contact rows' question: the organisation of a contact's domain, from
// the credentials the server handed out, a fetch per unknown domain at
// most every five minutes.
TEST_F(MoxtraDetailsTest, OrganisationsOfDomainsAndAFetchPerUnknownDomainAtMostEveryFiveMinutes) {
  mdl::RemoteSettings remote(
      "<user-info><sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>");
  services_.remoteSettings = &remote;
  long long now = 1000000;
  Window window;
  window.details.SetClock([&] { return now; });
  EXPECT_EQ(L"", window.details.GetOrgidForDomain(L"b.example")) << "nothing known yet";
  testsupport::RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(server_.Requests().empty()) << "before the first credentials nothing is fetched";
  window.details.Init();
  ASSERT_TRUE(WaitCompleted(1));
  const auto fetches = [&] { return server_.RequestsTo(kCredentialsPath).size(); };
  for (const wchar_t* local : {L"example.org", L"internal", L"fnr"}) {
    EXPECT_EQ(L"", window.details.GetOrgidForDomain(local)) << local;
  }
  EXPECT_EQ(L"A1", window.details.GetOrgidForDomain(L"a.example"));
  EXPECT_EQ(1u, fetches());
  const struct {
    const char* name;
    long long at;
    std::size_t fetches;
  } steps[] = {
      {"an unknown domain asks", 1000000, 2},
      {"300 000 ms later it still waits", 1300000, 2},
      {"a clock set back counts as a fetch under way", 900000, 2},
      {"past the five minutes it asks again", 1300001, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    now = step.at;
    EXPECT_EQ(L"", window.details.GetOrgidForDomain(L"b.example"));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return fetches() >= step.fetches && !account_.moxtra->IsFetching(); }));
    EXPECT_EQ(step.fetches, fetches());
  }
  services_.remoteSettings = nullptr;
}

}  // namespace
