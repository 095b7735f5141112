// The diversion number against the fake server's diversion endpoint: read,
// set (plain and while the activity lasts), cleared, and the answers that
// are refused or not a number.
#include "engine/diversion/diversion_manager.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using DiversionStatus = mdl::diversion::RequestStatus;
using testsupport::FakeAnswer;

const char kDiversionPath[] = "/api/diversion/example.org/alice";

class DiversionManagerTest : public ::testing::Test {
 protected:
  DiversionManagerTest() {
    server_.SetState(R"({"diversion": {"tickets": ["t+1"],
                         "users": {"example.org/alice": {"number": "+4930123", "activityScoped": false}}}})");
    Connect();
  }
  void Connect() {
    query_ = manager_->ConnectOnRequestStatusChanged(
        [this](DiversionStatus s, const mdl::diversion::OperationResult& r) { queries_.emplace_back(s, r.httpResponseCode); });
    set_ = manager_->ConnectOnSetDiversionRequestStatusChanged(
        [this](DiversionStatus s, const mdl::diversion::OperationResult& r) { sets_.emplace_back(s, r.httpResponseCode); });
    number_ = manager_->ConnectOnDiversionNumberChanged([this](std::wstring n) { numbers_.push_back(n); });
  }

  std::wstring Server() const { return brisol::Utf8ToWide(server_.Url("")); }
  void Query() {
    const std::size_t before = queries_.size();
    manager_->QueryDiversion(Server(), L"example.org", L"alice", L"t+1");
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return queries_.size() == before + 2; }));
  }
  void Set(const std::wstring& number, bool scoped) {
    const std::size_t before = sets_.size();
    manager_->SetDiversion(Server(), L"example.org", L"alice", L"t+1", number, scoped);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return sets_.size() == before + 2; }));
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  boost::shared_ptr<mdl::diversion::DiversionManager> manager_ = mdl::diversion::DiversionManager::Create(http_);
  std::vector<std::pair<DiversionStatus, int>> queries_;
  std::vector<std::pair<DiversionStatus, int>> sets_;
  std::vector<std::wstring> numbers_;
  mdl::diversion::IDiversionManager::StatusSignal::Connection query_;
  mdl::diversion::IDiversionManager::StatusSignal::Connection set_;
  mdl::diversion::IDiversionManager::NumberSignal::Connection number_;
};

TEST_F(DiversionManagerTest, AQueryReadsTheNumberAndSaysSoOnce) {
  Query();
  EXPECT_EQ((std::vector<std::pair<DiversionStatus, int>>{{DiversionStatus::Sent, 0}, {DiversionStatus::Completed, 200}}),
            queries_);
  EXPECT_EQ(L"+4930123", manager_->GetDiversionNumber());
  const auto requests = server_.RequestsTo(kDiversionPath);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("GET", requests[0].method);
  EXPECT_EQ("t=t%2B1", requests[0].query);
  EXPECT_EQ("application/xml; charset=utf-8", requests[0].Header("Accept"));
  Query();
  EXPECT_EQ(std::vector<std::wstring>{L"+4930123"}, numbers_);
}

TEST_F(DiversionManagerTest, SetAndClearRoundTripWithTheServer) {
  Set(L"+4711", true);
  auto requests = server_.RequestsTo(kDiversionPath);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].method);
  // The plus sign is escaped: as it stands a query reads it as a space.
  EXPECT_EQ("phoneNumber=%2B4711&t=t%2B1&activityScoped=true", requests[0].query);
  EXPECT_EQ("", requests[0].body);
  EXPECT_EQ("application/xml; charset=utf-8", requests[0].Header("Content-Type"));
  EXPECT_EQ("application/xml; charset=utf-8", requests[0].Header("Accept"));
  EXPECT_EQ(L"+4711", manager_->GetDiversionNumber());
  EXPECT_EQ(DiversionStatus::Completed, manager_->GetSetDiversionRequestStatus());
  // What the server stored is what the next query reads.
  Query();
  EXPECT_EQ(std::vector<std::wstring>{L"+4711"}, numbers_);

  Set(L"", false);
  requests = server_.RequestsTo(kDiversionPath);
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ("DELETE", requests[2].method);
  EXPECT_EQ("t=t%2B1", requests[2].query);
  EXPECT_EQ(std::nullopt, requests[2].Header("Content-Type"));
  EXPECT_EQ(L"", manager_->GetDiversionNumber());
  EXPECT_EQ((std::vector<std::wstring>{L"+4711", L""}), numbers_);
  Query();
  EXPECT_EQ(L"", manager_->GetDiversionNumber());
}

// A number the user types cannot add to the request or change its ticket.
TEST_F(DiversionManagerTest, ANumberStaysOneParameter) {
  Set(L"12&t=other#x", false);
  const auto requests = server_.RequestsTo(kDiversionPath);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("phoneNumber=12%26t%3Dother%23x&t=t%2B1&activityScoped=false", requests[0].query);
  EXPECT_EQ(L"12&t=other#x", manager_->GetDiversionNumber());
}

TEST_F(DiversionManagerTest, AnswersThatAreRefusedOrNotANumber) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    int status;
    std::wstring number;
  };
  const std::vector<Row> rows = {
      {"refused keeps the number", FakeAnswer(500), 500, L"+4930123"},
      {"201 is no answer", FakeAnswer(201, "<diversion-number>9</diversion-number>"), 201, L"+4930123"},
      {"the number between line breaks", FakeAnswer(200, "<diversion-number>\n +49 30 1 \n</diversion-number>"), 200,
       L"+49 30 1"},
      {"an empty answer is no number", FakeAnswer(200, ""), 200, L""},
      {"another root is no number", FakeAnswer(200, "<number>1</number>"), 200, L""},
      {"not well-formed is no number", FakeAnswer(200, "<diversion-number>1"), 200, L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    manager_ = mdl::diversion::DiversionManager::Create(http_);
    Connect();
    // A rule of each row's own: the number first, then the row's answer.
    server_.Script("GET", kDiversionPath, {FakeAnswer(200, "<diversion-number>+4930123</diversion-number>"), row.answer});
    Query();
    ASSERT_EQ(L"+4930123", manager_->GetDiversionNumber());
    Query();
    EXPECT_EQ(row.status, queries_.back().second);
    EXPECT_EQ(row.number, manager_->GetDiversionNumber());
  }
}

}  // namespace
