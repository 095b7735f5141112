#include "engine/callrouting/call_routing_manager.h"

#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "engine/callrouting/outbound_call_routing_entry.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using mdl::callrouting::CallRoutingTargets;
using mdl::callrouting::OutboundCallRoutingEntry;
using RoutingStatus = mdl::callrouting::RequestStatus;
using testsupport::FakeAnswer;

const char kLines[] = "/api/user/line/example.org/alice";
const char kStatus[] = "/api/user/line/example.org/alice/status";

std::wstring Describe(const CallRoutingTargets& targets) {
  std::wstring out;
  for (const auto& t : targets) {
    out += t->GetGroupId() + L"|" + std::to_wstring(t->GetType()) + L"|" + t->GetNumber() + L"|" + t->GetName() +
           (t->IsActive() ? L"|active" : L"") + L";";
  }
  return out;
}

class CallRoutingManagerTest : public ::testing::Test {
 protected:
  CallRoutingManagerTest() {
    server_.SetState(R"({"userLines": {"tickets": ["t+1"], "current": {"example.org/alice": "7"},
        "users": {"example.org/alice": [
          {"groupId": "7", "type": "OFFICE_FIXED", "number": "+4722", "name": "Desk"},
          {"groupId": "0", "type": "ANONYMOUS", "number": "", "name": ""}]}}})");
    connections_.push_back(manager_->ConnectOnQueryCallRoutingStatusChanged(
        [this](RoutingStatus s, const mdl::callrouting::OperationResult& r) { query_.emplace_back(s, r.httpResponseCode); }));
    connections_.push_back(manager_->ConnectOnSetCallRoutingStatusChanged(
        [this](RoutingStatus s, const mdl::callrouting::OperationResult& r) { set_.emplace_back(s, r.httpResponseCode); }));
    connections_.push_back(manager_->ConnectOnGetCallRoutingStatusChanged(
        [this](RoutingStatus s, const mdl::callrouting::OperationResult& r) { get_.emplace_back(s, r.httpResponseCode); }));
    targetsConnection_ = manager_->ConnectOnCallRoutingTargetsChanged([this](CallRoutingTargets t) { ++targetsFired_; });
    currentConnection_ = manager_->ConnectOnCurrentCallRoutingChanged(
        [this](boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry>) { ++currentFired_; });
  }

  std::wstring Server() const { return brisol::Utf8ToWide(server_.Url("")); }
  void Query() {
    const std::size_t before = query_.size();
    manager_->QueryCallRouting(Server(), L"example.org", L"alice", L"t+1");
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return query_.size() == before + 2; }));
  }
  void Get() {
    const std::size_t before = get_.size();
    manager_->GetCallRouting(Server(), L"example.org", L"alice", L"t+1");
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return get_.size() == before + 2; }));
  }
  void Set(const boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry>& entry) {
    const std::size_t before = set_.size();
    manager_->SetCallRouting(Server(), L"example.org", L"alice", L"t+1", entry);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return set_.size() == before + 2; }));
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  boost::shared_ptr<mdl::callrouting::CallRoutingManager> manager_ = mdl::callrouting::CallRoutingManager::Create(http_);
  std::vector<std::pair<RoutingStatus, int>> query_, set_, get_;
  int targetsFired_ = 0;
  int currentFired_ = 0;
  std::vector<mdl::callrouting::ICallRoutingManager::StatusSignal::Connection> connections_;
  mdl::callrouting::ICallRoutingManager::TargetsSignal::Connection targetsConnection_;
  mdl::callrouting::ICallRoutingManager::CurrentSignal::Connection currentConnection_;
};

TEST_F(CallRoutingManagerTest, AQueryReadsTheLinesAndEveryNonEmptyAnswerCountsAsAChange) {
  Query();
  EXPECT_EQ((std::vector<std::pair<RoutingStatus, int>>{{RoutingStatus::Sent, 0}, {RoutingStatus::Completed, 200}}),
            query_);
  EXPECT_EQ(L"7|5|+4722|Desk|active;0|0||;", Describe(manager_->GetCallRoutingTargets()));
  EXPECT_TRUE(manager_->GetCallRoutingTargets()[1]->IsAnonymous());
  EXPECT_FALSE(manager_->GetCallRoutingTargets()[0]->IsAnonymous());
  Query();
  EXPECT_EQ(2, targetsFired_);
  const auto requests = server_.RequestsTo(kLines);
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("t=t%2B1", requests[0].query);
  EXPECT_EQ("application/json; charset=utf-8", requests[0].Header("Accept"));
}

TEST_F(CallRoutingManagerTest, ListAnswersOfEveryShape) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    int status;
    std::wstring lines;
    int fired;
  };
  const std::wstring stored = L"7|5|+4722|Desk|active;0|0||;";
  const std::vector<Row> rows = {
      {"empty list: no change", FakeAnswer().Json(R"({"line": []})"), 200, L"", 1},
      {"one object instead of a list",
       FakeAnswer().Json(R"({"line": {"groupId": "3", "type": "ATTENDANT", "number": "12", "name": "Front"}})"), 200,
       L"3|3|12|Front;", 1},
      {"lower case type is another type",
       FakeAnswer().Json(R"({"line": [{"groupId": "3", "type": "office_fixed", "number": "1", "name": "", "active": false}]})"),
       200, L"3|9|1|;", 1},
      {"204 is a failure", FakeAnswer(204), 204, stored, 0},
      {"refused", FakeAnswer(401), 401, stored, 0},
      {"not JSON keeps the lines", FakeAnswer(200, "{\"line\": ["), 200, stored, 0},
      {"a member missing keeps the lines",
       FakeAnswer().Json(R"({"line": [{"groupId": "3", "type": "ACD", "number": "1", "name": ""}]})"), 200, stored,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Reset();
    server_.SetState(R"({"userLines": {"tickets": ["t+1"], "current": {"example.org/alice": "7"},
        "users": {"example.org/alice": [
          {"groupId": "7", "type": "OFFICE_FIXED", "number": "+4722", "name": "Desk"},
          {"groupId": "0", "type": "ANONYMOUS", "number": "", "name": ""}]}}})");
    Query();
    targetsFired_ = 0;
    server_.Script("GET", kLines, row.answer);
    Query();
    EXPECT_EQ(row.status, query_.back().second);
    EXPECT_EQ(row.lines, Describe(manager_->GetCallRoutingTargets()));
    EXPECT_EQ(row.fired, targetsFired_);
  }
}

TEST_F(CallRoutingManagerTest, ASetPutsGroupAndTypeAndChangesNothingStored) {
  Query();
  const auto targets = manager_->GetCallRoutingTargets();
  Set(targets[1]);
  EXPECT_EQ(RoutingStatus::Completed, set_.back().first);
  EXPECT_EQ(200, set_.back().second);
  const auto requests = server_.RequestsTo(kStatus);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("PUT", requests[0].method);
  EXPECT_EQ("application/json; charset=utf-8", requests[0].Header("Content-Type"));
  EXPECT_EQ("{\n    \"groupId\": \"0\",\n    \"type\": \"ANONYMOUS\"\n}\n", requests[0].body);
  EXPECT_EQ(targets, manager_->GetCallRoutingTargets());

  // A type the server did not name goes as the empty text.
  auto other = boost::make_shared<OutboundCallRoutingEntry>();
  other->SetGroupId(L"3");
  server_.Script("PUT", kStatus, FakeAnswer(404));
  Set(other);
  EXPECT_EQ(404, set_.back().second);
  EXPECT_EQ("{\n    \"groupId\": \"3\",\n    \"type\": \"\"\n}\n", server_.RequestsTo(kStatus).back().body);
}

TEST_F(CallRoutingManagerTest, TheCurrentLineIsToldOnlyWhenItChanges) {
  Get();
  ASSERT_TRUE(manager_->GetCurrentCallRouting());
  EXPECT_EQ(L"7|5|+4722|Desk|active;", Describe({manager_->GetCurrentCallRouting()}));
  Get();
  EXPECT_EQ(1, currentFired_);
  server_.Script("GET", kStatus,
                 FakeAnswer().Json(R"({"groupId": "7", "type": "OFFICE_FIXED", "number": "+4722", "name": "Desk 2"})"));
  Get();
  EXPECT_EQ(2, currentFired_);
}

}  // namespace
