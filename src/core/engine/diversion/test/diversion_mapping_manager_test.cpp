#include "engine/diversion/diversion_mapping_manager.h"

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

using mdl::diversion::DiversionMapping;
using mdl::diversion::DiversionMappings;
using DiversionStatus = mdl::diversion::RequestStatus;
using testsupport::FakeAnswer;

const char kPath[] = "/api/activitydiversionmapping/example.org/alice";

struct Reports {
  std::vector<std::pair<DiversionStatus, int>> query;
  std::vector<std::pair<DiversionStatus, int>> set;
  std::vector<DiversionMappings> tables;
};

class DiversionMappingManagerTest : public ::testing::Test {
 protected:
  DiversionMappingManagerTest() {
    server_.SetState(R"({"diversionMappings": {"tickets": ["t+1"],
                         "users": {"example.org/alice": [["lunch", "+4711"], ["away", "*21#"]]}}})");
    connections_.push_back(manager_->ConnectOnQueryDiversionMappingsRequestStatusChanged(
        [this](DiversionStatus s, const mdl::diversion::OperationResult& r) {
          reports_.query.emplace_back(s, r.httpResponseCode);
        }));
    connections_.push_back(manager_->ConnectOnSetDiversionMappingsRequestStatusChanged(
        [this](DiversionStatus s, const mdl::diversion::OperationResult& r) {
          reports_.set.emplace_back(s, r.httpResponseCode);
        }));
    tableConnection_ =
        manager_->ConnectOnDiversionMappingsChanged([this](const DiversionMappings& t) { reports_.tables.push_back(t); });
  }

  std::wstring Server() const { return brisol::Utf8ToWide(server_.Url("")); }
  void Query() {
    const std::size_t before = reports_.query.size();
    manager_->QueryDiversionMappings(Server(), L"example.org", L"alice", L"t+1");
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return reports_.query.size() == before + 2; }));
  }
  void Set(const DiversionMappings& table) {
    const std::size_t before = reports_.set.size();
    manager_->SetDiversionMappings(Server(), L"example.org", L"alice", L"t+1", table);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return reports_.set.size() == before + 2; }));
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  boost::shared_ptr<mdl::diversion::DiversionMappingManager> manager_ =
      mdl::diversion::DiversionMappingManager::Create(http_);
  Reports reports_;
  std::vector<mdl::diversion::IDiversionMappingManager::StatusSignal::Connection> connections_;
  mdl::diversion::IDiversionMappingManager::MappingsSignal::Connection tableConnection_;
};

TEST_F(DiversionMappingManagerTest, AQueryReadsTheServersTableAndSaysSoOnce) {
  Query();
  EXPECT_EQ((std::vector<std::pair<DiversionStatus, int>>{{DiversionStatus::Sent, 0}, {DiversionStatus::Completed, 200}}),
            reports_.query);
  const DiversionMappings expected{{L"lunch", L"+4711"}, {L"away", L"*21#"}};
  EXPECT_EQ(expected, manager_->GetDiversionMappings());
  ASSERT_EQ(1u, reports_.tables.size());
  EXPECT_EQ(expected, reports_.tables[0]);

  const auto requests = server_.RequestsTo(kPath);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("GET", requests[0].method);
  EXPECT_EQ("t=t%2B1", requests[0].query);
  EXPECT_EQ("application/xml; charset=utf-8", requests[0].Header("Accept"));

  // The same rows again change nothing.
  Query();
  EXPECT_EQ(1u, reports_.tables.size());
}

TEST_F(DiversionMappingManagerTest, ASetPostsTheWholeTableAndTakesTheAnswerAsTheNewTable) {
  Set({{L"lunch", L"+47 & \"1\""}, {L"away", L"<2>"}});
  const auto requests = server_.RequestsTo(kPath);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].method);
  EXPECT_EQ("application/xml; charset=utf-8", requests[0].Header("Content-Type"));
  EXPECT_EQ("application/xml; charset=utf-8", requests[0].Header("Accept"));
  EXPECT_EQ(
      "<diversion-mappings xmlns=\"urn:brisol:params:xml:ns:diversion-mappings\">"
      "<diversion-mapping activityId=\"lunch\" phoneNumber=\"+47 &amp; &quot;1&quot;\"/>"
      "<diversion-mapping activityId=\"away\" phoneNumber=\"&lt;2&gt;\"/></diversion-mappings>",
      requests[0].body);
  EXPECT_EQ((DiversionMappings{{L"lunch", L"+47 & \"1\""}, {L"away", L"<2>"}}), manager_->GetDiversionMappings());
  EXPECT_EQ(1u, reports_.tables.size());
  // What the server stored is what the next query reads.
  Query();
  EXPECT_EQ(1u, reports_.tables.size());
}

TEST_F(DiversionMappingManagerTest, AnswersThatAreNotATableOrAreRefused) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    int status;
    DiversionMappings table;
  };
  const DiversionMappings stored{{L"lunch", L"+4711"}, {L"away", L"*21#"}};
  const std::vector<Row> rows = {
      {"refused keeps the table", FakeAnswer(500), 500, stored},
      {"204 is no answer", FakeAnswer(204), 204, stored},
      {"not well-formed keeps the table", FakeAnswer(200, "<diversion-mappings><diversion-mapping"), 200, stored},
      {"another root is no rows", FakeAnswer(200, "<mappings/>"), 200, {}},
      {"an empty answer is no rows", FakeAnswer(200, ""), 200, {}},
      {"a missing number is empty", FakeAnswer(200, "<diversion-mappings><diversion-mapping activityId=\"x\"/>"
                                                    "<other/></diversion-mappings>"),
       200, {{L"x", L""}}},
      {"the same rows in another order", FakeAnswer(200, "<diversion-mappings>"
                                                         "<diversion-mapping activityId=\"away\" phoneNumber=\"*21#\"/>"
                                                         "<diversion-mapping activityId=\"lunch\" phoneNumber=\"+4711\"/>"
                                                         "</diversion-mappings>"),
       200, {{L"away", L"*21#"}, {L"lunch", L"+4711"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    manager_ = mdl::diversion::DiversionMappingManager::Create(http_);
    tableConnection_ = manager_->ConnectOnDiversionMappingsChanged(
        [this](const DiversionMappings& t) { reports_.tables.push_back(t); });
    connections_.clear();
    connections_.push_back(manager_->ConnectOnQueryDiversionMappingsRequestStatusChanged(
        [this](DiversionStatus s, const mdl::diversion::OperationResult& r) {
          reports_.query.emplace_back(s, r.httpResponseCode);
        }));
    server_.Reset();
    server_.SetState(R"({"diversionMappings": {"tickets": ["t+1"],
                         "users": {"example.org/alice": [["lunch", "+4711"], ["away", "*21#"]]}}})");
    Query();
    reports_ = Reports();
    server_.Script("GET", kPath, row.answer);
    Query();
    EXPECT_EQ(row.status, reports_.query.back().second);
    EXPECT_EQ(row.table, manager_->GetDiversionMappings());
    EXPECT_EQ(row.table == stored ? 0u : 1u, reports_.tables.size());
  }
}

TEST_F(DiversionMappingManagerTest, ADestroyedManagerHearsNothingOfItsRequest) {
  server_.Script("GET", kPath, FakeAnswer(200, "<diversion-mappings/>").Delay(200));
  manager_->QueryDiversionMappings(Server(), L"example.org", L"alice", L"t+1");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !server_.RequestsTo(kPath).empty(); }));
  manager_.reset();
  testsupport::RunLoopFor(std::chrono::milliseconds(400));
  EXPECT_EQ(1u, reports_.query.size());
}

}  // namespace
