#include "engine/moxtra/moxtra.h"

#include <chrono>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/orvelapi/api_request_queue.h"
#include "engine/orvelapi/iapi_access.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using mdl::moxtra::IMoxtra;
using testsupport::FakeAnswer;

struct FakeAccess : httptest::FakeApiAccess {
  FakeAccess() {
    ticket = L"t+1";
    domain = L"ex ample.org";
    userId = L"anna/b";
  }
};

const char kCredentialsPath[] = "/api/collaboration/ex%20ample.org/anna%2Fb/credentials";
const char kTokenPath[] = "/api/collaboration/ex%20ample.org/anna%2Fb/accessToken";
const char kCredentials[] = R"({"clientId": "id", "clientSecret": "secret", "orgId": "org", "mode": "m",
    "linkedOrganisations": {"organisations": [{"domain": "a.example", "collaborationOrgId": "A1"}]}})";
const char kToken[] = R"({"access_token": "tok", "token_type": "bearer", "scope": "all", "expires_in": 3600})";

class MoxtraTest : public ::testing::Test {
 protected:
  MoxtraTest()
      : manager_(boost::make_shared<mdl::HttpManager>(nullptr, "moxtra-test")),
        access_(boost::make_shared<FakeAccess>()),
        moxtra_(mdl::moxtra::Moxtra::Create(manager_, access_, mdl::orvelapi::ApiRequestQueue::Create(manager_))) {
    access_->baseUrl = brisol::Utf8ToWide(server_.Url(""));
    server_.SetState(std::string(R"({"collaboration": {"credentials": )") + kCredentials + R"(, "token": )" +
                     kToken + "}}");
    connection_ = moxtra_->ConnectResult([this](const boost::shared_ptr<IMoxtra>& from, const IMoxtra::Result& r) {
      EXPECT_EQ(moxtra_, from);
      EXPECT_FALSE(from->IsFetching());
      results_.push_back(r);
    });
    moxtra_->SetRudoveEnabled(true);
  }

  bool WaitResults(std::size_t count) {
    return testsupport::RunLoopUntil([this, count] { return results_.size() >= count; });
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> manager_;
  boost::shared_ptr<FakeAccess> access_;
  boost::shared_ptr<IMoxtra> moxtra_;
  boost::signals2::scoped_connection connection_;
  std::vector<IMoxtra::Result> results_;
};

TEST_F(MoxtraTest, FetchesTheCredentialsAndThenTheToken) {
  EXPECT_FALSE(moxtra_->HasAccessToken());
  EXPECT_EQ(L"", moxtra_->GetAccessToken().accessToken);
  EXPECT_EQ(0, moxtra_->GetAccessToken().lifetime);

  moxtra_->FetchAccessToken();
  EXPECT_TRUE(moxtra_->IsFetching());
  ASSERT_TRUE(WaitResults(1));
  const IMoxtra::Result& result = results_[0];
  EXPECT_EQ(200, result.responseCode);
  EXPECT_EQ(0, result.transferCode);
  EXPECT_FALSE(result.parseFailed);
  EXPECT_TRUE(result.hasCredentials);
  EXPECT_TRUE(result.hasToken);
  EXPECT_EQ(L"secret", moxtra_->GetCredentials().clientSecret);
  EXPECT_EQ(L"A1", moxtra_->GetCredentials().linkedOrganisations.at(L"a.example"));
  EXPECT_EQ(L"tok", moxtra_->GetAccessToken().accessToken);
  EXPECT_EQ(3600, moxtra_->GetAccessToken().lifetime);

  const auto requests = server_.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(kCredentialsPath, requests[0].path);
  EXPECT_EQ(kTokenPath, requests[1].path);
  for (const auto& request : requests) {
    EXPECT_EQ("t=t%2B1", request.query);
    EXPECT_EQ("application/json", request.Header("Accept"));
  }
}

TEST_F(MoxtraTest, SwitchedOffItFetchesNothing) {
  testsupport::LogCapture capture;
  moxtra_->SetRudoveEnabled(false);
  moxtra_->FetchAccessToken();
  EXPECT_FALSE(moxtra_->IsFetching());
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(server_.Requests().empty());
  moxtra_->SetRudoveEnabled(true);

  using testing::HasSubstr;
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_THAT(lines, testing::Contains(HasSubstr("SetRudoveEnabled : 0")));
  EXPECT_THAT(lines, testing::Contains(HasSubstr("Is Rudove Enabled?  0")));
  EXPECT_THAT(lines, testing::Contains(HasSubstr("SetRudoveEnabled : 1")));
}

TEST_F(MoxtraTest, AFailedCredentialsRequestEndsTheFetch) {
  server_.Script("GET", kCredentialsPath, FakeAnswer(404, "no such user"));
  moxtra_->FetchAccessToken();
  ASSERT_TRUE(WaitResults(1));
  EXPECT_EQ(404, results_[0].responseCode);
  EXPECT_EQ("no such user", results_[0].errorBody);
  EXPECT_FALSE(results_[0].hasCredentials);
  EXPECT_FALSE(results_[0].hasToken);
  EXPECT_FALSE(results_[0].parseFailed);
  EXPECT_TRUE(server_.RequestsTo(kTokenPath).empty());

  server_.Script("GET", kCredentialsPath, FakeAnswer(200, R"({"clientId": "id"})"));
  moxtra_->FetchAccessToken();
  ASSERT_TRUE(WaitResults(2));
  EXPECT_TRUE(results_[1].parseFailed);
  EXPECT_EQ(0, results_[1].responseCode);
  EXPECT_FALSE(results_[1].hasCredentials);
}

TEST_F(MoxtraTest, AFailedTokenRequestKeepsTheCredentials) {
  server_.Script("GET", kTokenPath, FakeAnswer(500).Json(R"({"error": "down"})"));
  moxtra_->FetchAccessToken();
  ASSERT_TRUE(WaitResults(1));
  EXPECT_TRUE(results_[0].parseFailed);
  EXPECT_EQ(500, results_[0].responseCode);
  EXPECT_EQ(R"({"error": "down"})", results_[0].errorBody);
  EXPECT_TRUE(results_[0].hasCredentials);
  EXPECT_FALSE(results_[0].hasToken);
  EXPECT_EQ(L"id", moxtra_->GetCredentials().clientId);
}

TEST_F(MoxtraTest, ANewFetchAbandonsTheOneUnderWayAndTheOldResultStaysReadable) {
  moxtra_->FetchAccessToken();
  ASSERT_TRUE(WaitResults(1));
  results_.clear();

  server_.Script("GET", kTokenPath, FakeAnswer(200, R"({"access_token": "second", "token_type": "b", "scope": "s",
                                                         "expires_in": 60})").Delay(200));
  moxtra_->FetchAccessToken();
  moxtra_->FetchAccessToken();
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return server_.RequestsTo(kTokenPath).size() >= 2; }));
  EXPECT_TRUE(moxtra_->IsFetching());
  EXPECT_EQ(L"tok", moxtra_->GetAccessToken().accessToken);
  ASSERT_TRUE(WaitResults(1));
  testsupport::RunLoopFor(std::chrono::milliseconds(300));
  EXPECT_EQ(1u, results_.size());
  EXPECT_EQ(L"second", moxtra_->GetAccessToken().accessToken);
}

TEST_F(MoxtraTest, WithoutTheAccountsDataTheFetchFailsAtOnce) {
  access_.reset();
  moxtra_->FetchAccessToken();
  ASSERT_EQ(1u, results_.size());
  EXPECT_TRUE(results_[0].parseFailed);
  EXPECT_FALSE(moxtra_->IsFetching());
}

}  // namespace
