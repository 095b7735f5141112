#include "engine/account/user_ticket_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/http/http_manager.h"
#include "engine/http/ihttp_manager.h"
#include "engine/orvelapi/api_request_queue.h"
#include "fixtures/fake_server/fake_server.h"
#include "platform/linux/user_key_security.h"
#include "settings/settings_manager.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testsupport::FakeAnswer;

const wchar_t kPassword[] = L"s3cr+t/=&?";

class UserTicketManagerTest : public ::testing::Test {
 protected:
  UserTicketManagerTest()
      : http_(boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0")),
        settings_({temp_.Path() / "config.dat", temp_.Path() / "data"},
                  boost::make_shared<mdl::UserKeySecurity>(temp_.Path() / "protection.key")),
        manager_(http_, settings_),
        connection_(manager_.ConnectTicketsFetched(
            [this](long responseCode, long curlCode) { fetched_.emplace_back(responseCode, curlCode); })) {
    settings_.SetString(L"/server/instance", L"<3f2a-91>");
    settings_.SetString(L"/server/user-pwd", kPassword);
    server_.SetState(R"({"tickets": {"passwords": {"alice@example.org": "s3cr+t/=&?"}, "token": "T0k+n/=",
                         "apis": ["CONTACT", "PERSONAL_CONTACTS"]}})");
    manager_.SetAccountInfo(L"alice", L"example.org", brisol::Utf8ToWide(server_.Url("/api/tickets")));
  }

  // Fetches and waits for the end of the fetch.
  std::pair<long, long> Fetch() {
    const std::size_t before = fetched_.size();
    manager_.FetchTickets();
    EXPECT_TRUE(manager_.IsFetching());
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return fetched_.size() > before; }));
    EXPECT_FALSE(manager_.IsFetching());
    return fetched_.empty() ? std::make_pair(-1L, -1L) : fetched_.back();
  }

  std::wstring Stored(const std::wstring& api) {
    return settings_.GetString(L"/configuration/tickets/" + api, L"(none)");
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_;
  mdl::SettingsManager settings_;
  mdl::UserTicketManager manager_;
  std::vector<std::pair<long, long>> fetched_;
  mdl::IUserTicketManager::TicketsFetchedSignal::Connection connection_;
};

TEST_F(UserTicketManagerTest, FetchStoresTheTokenForEveryAllowedApi) {
  EXPECT_EQ(Fetch(), std::make_pair(200L, 0L));
  EXPECT_EQ(manager_.GetTicket(mdl::TicketContact), L"T0k+n/=");
  EXPECT_EQ(Stored(L"PERSONAL_CONTACTS"), L"T0k+n/=");
  EXPECT_EQ(manager_.GetTicket(mdl::TicketCalls), L"");

  // The server checked the credentials and the proof; here the rest of the
  // request as it arrived.
  const auto requests = server_.RequestsTo("/api/tickets/example.org/alice");
  ASSERT_FALSE(requests.empty());
  const testsupport::RecordedRequest& request = requests.back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.Header("Content-Type"), "application/xml");
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(request.QueryValue("api"), "CONTACT");
  EXPECT_EQ(request.QueryValue("platform"), "vozerudiv");
  EXPECT_EQ(request.QueryValue("ver"), "1");
  EXPECT_EQ(request.QueryValue("name"), "vozerudiv%3A3f2a-91");
  // The token is Base64: "+", "/" and "=" travel percent-encoded.
  const std::optional<std::string> t = request.QueryValue("t");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->find_first_of("+/="), std::string::npos) << *t;
}

TEST_F(UserTicketManagerTest, UserAndDomainTravelAsOnePathSegmentEach) {
  server_.SetState(R"({"tickets": {"passwords": {"a/b?c@d%e": "s3cr+t/=&?"}, "token": "TOKEN"}})");
  manager_.SetAccountInfo(L"a/b?c", L"d%e", brisol::Utf8ToWide(server_.Url("/api/tickets")));
  // The server decodes the segments and checks the credentials and the
  // proof against what they decode to.
  EXPECT_EQ(Fetch(), std::make_pair(200L, 0L));
  EXPECT_EQ(manager_.GetTicket(mdl::TicketContact), L"TOKEN");
  ASSERT_FALSE(server_.Requests().empty());
  for (const testsupport::RecordedRequest& request : server_.Requests()) {
    EXPECT_EQ(request.path, "/api/tickets/d%25e/a%2Fb%3Fc");
  }
}

TEST_F(UserTicketManagerTest, TheInstanceLosesEveryAngleBracketInItsName) {
  settings_.SetString(L"/server/instance", L"<ab<c>d>");
  Fetch();
  ASSERT_FALSE(server_.Requests().empty());
  EXPECT_EQ(server_.Requests().back().QueryValue("name"), "vozerudiv%3Aabcd");
}

TEST_F(UserTicketManagerTest, AnswerApiNamesBecomeKeysOnlyWhenPlain) {
  server_.SetState(R"({"tickets": {"passwords": {"alice@example.org": "s3cr+t/=&?"}, "token": "TOKEN",
      "apis": ["CONTACT", "call-recording_2", "../../server/user-pwd", "a/b", "X.Y", "", "\u00c5"]}})");
  EXPECT_EQ(Fetch(), std::make_pair(200L, 0L));
  EXPECT_EQ(Stored(L"CONTACT"), L"TOKEN");
  EXPECT_EQ(Stored(L"call-recording_2"), L"TOKEN");
  EXPECT_EQ(Stored(L"a/b"), L"(none)");
  EXPECT_EQ(Stored(L"a"), L"(none)");
  EXPECT_EQ(settings_.GetString(L"/server/user-pwd"), kPassword);
}

TEST_F(UserTicketManagerTest, AnswerWithoutTheContactApiLeavesNoContactTicket) {
  EXPECT_EQ(Fetch().first, 200);
  server_.SetState(R"({"tickets": {"passwords": {"alice@example.org": "s3cr+t/=&?"}, "token": "OTHER",
                       "apis": ["SMS"]}})");
  EXPECT_EQ(Fetch().first, 200);
  EXPECT_EQ(manager_.GetTicket(mdl::TicketContact), L"");
  EXPECT_EQ(Stored(L"SMS"), L"OTHER");
}

TEST_F(UserTicketManagerTest, FailedFetchErasesTheTicketAndReportsItsCodes) {
  EXPECT_EQ(Fetch().first, 200);
  settings_.SetString(L"/server/user-pwd", L"wrong");
  // The change of "/server" already took the ticket; put it back to see the
  // failure take it.
  settings_.SetString(L"/configuration/tickets/CONTACT", L"stale");
  EXPECT_EQ(Fetch(), std::make_pair(401L, 0L));
  EXPECT_EQ(manager_.GetTicket(mdl::TicketContact), L"");

  settings_.SetString(L"/configuration/tickets/CONTACT", L"stale");
  manager_.SetAccountInfo(L"alice", L"example.org",
                          L"http://127.0.0.1:" + std::to_wstring(testsupport::FreeTcpPort()) + L"/api/tickets");
  const std::pair<long, long> refused = Fetch();
  EXPECT_EQ(refused.first, 0);
  EXPECT_NE(refused.second, 0);
  EXPECT_EQ(manager_.GetTicket(mdl::TicketContact), L"");
}

// A tickets service that does not answer fails the fetch after the
// manager's bound (curl's time-out), never after the HTTP layer's two
// minutes: the sign-in that waits for it goes on to its retry.
TEST_F(UserTicketManagerTest, AServiceThatDoesNotAnswerFailsTheFetchInTime) {
  EXPECT_LE(mdl::UserTicketManager::kRequestTimeoutSeconds, 10);
  server_.Script("POST", "/api/tickets/example.org/alice", FakeAnswer(200).Delay(4000));
  mdl::UserTicketManager bounded(http_, settings_, 1);
  std::vector<std::pair<long, long>> fetched;
  const auto connection = bounded.ConnectTicketsFetched(
      [&](long responseCode, long curlCode) { fetched.emplace_back(responseCode, curlCode); });
  bounded.SetAccountInfo(L"alice", L"example.org", brisol::Utf8ToWide(server_.Url("/api/tickets")));
  bounded.FetchTickets();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !fetched.empty(); }, 8s));
  EXPECT_EQ(fetched.front(), std::make_pair(0L, 28L));  // CURLE_OPERATION_TIMEDOUT
}

TEST_F(UserTicketManagerTest, AFetchWithoutTheHttpManagerFailsFromTheLoop) {
  settings_.SetString(L"/configuration/tickets/CONTACT", L"stale");
  http_.reset();
  manager_.FetchTickets();
  // Told later, as a request's end would be; until then it is the fetch
  // under way.
  EXPECT_TRUE(fetched_.empty());
  EXPECT_TRUE(manager_.IsFetching());
  manager_.FetchTickets();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !fetched_.empty(); }));
  EXPECT_FALSE(manager_.IsFetching());
  EXPECT_EQ(manager_.GetTicket(mdl::TicketContact), L"");

  // A forced stop drops the untold failure like a request under way.
  manager_.FetchTickets();
  manager_.ForceStop();
  EXPECT_FALSE(manager_.IsFetching());
  testsupport::RunLoopFor(50ms);
  EXPECT_THAT(fetched_, ElementsAre(std::make_pair(0L, static_cast<long>(mdl::kHttpTransferNotStarted))));
}

TEST_F(UserTicketManagerTest, AnyServerSettingChangeDropsTheStoredTicket) {
  EXPECT_EQ(Fetch().first, 200);
  EXPECT_EQ(manager_.GetTicket(mdl::TicketContact), L"T0k+n/=");
  settings_.SetString(L"/server/address", L"https://other.example.org");
  EXPECT_EQ(manager_.GetTicket(mdl::TicketContact), L"");
  EXPECT_EQ(Stored(L"PERSONAL_CONTACTS"), L"T0k+n/=");
}

TEST_F(UserTicketManagerTest, ActivatedDeviceFetchesNothingAndAnswersTheActivationTicket) {
  settings_.SetString(L"/server/device-activation-info",
                      mdl::SerializeActivationData({L"alice", L"ACT", L"https://pbx.example.org", L"example.org"}));
  manager_.FetchTickets();
  EXPECT_FALSE(manager_.IsFetching());
  testsupport::RunLoopFor(50ms);
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_TRUE(fetched_.empty());
  for (const std::int32_t type : {0, 1, 3, 9, 42}) {
    EXPECT_EQ(manager_.GetTicket(type), L"ACT") << type;
  }
}

// The queue's second 403 asks for tickets; an activated device fetches none,
// so the refusal is the request's outcome, and the queue goes on.
TEST_F(UserTicketManagerTest, OnAnActivatedDeviceARequestRefusedTwiceReportsTheRefusalAndTheQueueGoesOn) {
  settings_.SetString(L"/server/device-activation-info",
                      mdl::SerializeActivationData({L"alice", L"ACT", L"https://pbx.example.org", L"example.org"}));
  server_.Script("GET", "/api/a", FakeAnswer(403));
  server_.Script("GET", "/api/b", FakeAnswer(200));
  testsupport::ManualTimerSource timers;
  const auto queue = mdl::orvelapi::ApiRequestQueue::Create(http_, &manager_, timers);
  std::vector<std::pair<std::string, long>> reports;
  std::vector<mdl::orvelapi::ApiRequestPtr> requests;
  for (const std::string path : {"/api/a", "/api/b"}) {
    requests.push_back(queue->CreateRequest(brisol::Utf8ToWide(server_.Url(path)), mdl::TicketContact));
    requests.back()->ConnectCompleted(
        [&reports, path](const mdl::orvelapi::ApiRequestPtr&, long responseCode, long, const mdl::HttpRequestPtr&) {
          reports.emplace_back(path, responseCode);
        });
    requests.back()->Get();
  }
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return timers.Pending() == 1; }));
  timers.Advance(10000);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return reports.size() == 2; }));
  EXPECT_THAT(reports, ElementsAre(std::make_pair(std::string("/api/a"), 403L),
                                   std::make_pair(std::string("/api/b"), 200L)));
  EXPECT_EQ(server_.RequestsTo("/api/a").size(), 2u);
  EXPECT_EQ(server_.RequestsTo("/api/a")[1].QueryValue("t"), "ACT");
  EXPECT_TRUE(server_.RequestsTo("/api/tickets/example.org/alice").empty());
}

TEST_F(UserTicketManagerTest, SecondFetchWhileFetchingAndForceStopSendAndReportNothing) {
  server_.Script("POST", "/api/tickets/example.org/alice", FakeAnswer(200).Delay(300));
  manager_.FetchTickets();
  manager_.FetchTickets();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !server_.Requests().empty(); }));
  manager_.ForceStop();
  EXPECT_FALSE(manager_.IsFetching());
  testsupport::RunLoopFor(500ms);
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_TRUE(fetched_.empty());
}

TEST_F(UserTicketManagerTest, StartAndStopOnlySwitchTheRunningFlagAndTheStopIsToldFromTheLoop) {
  int stopped = 0;
  const auto connection = manager_.ConnectOnStopped([&stopped](mdl::IStoppable&) { ++stopped; });
  manager_.Start();
  EXPECT_TRUE(manager_.IsRunning());
  EXPECT_TRUE(server_.Requests().empty());
  manager_.Stop();
  manager_.Stop();
  EXPECT_FALSE(manager_.IsRunning());
  EXPECT_EQ(stopped, 0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped > 0; }));
  testsupport::RunLoopFor(50ms);
  EXPECT_EQ(stopped, 1);

  // A manager that goes before its report tells nothing.
  int stoppedBeforeGoing = 0;
  mdl::IStoppable::StoppedSignal::Connection otherConnection;
  {
    mdl::UserTicketManager other(http_, settings_);
    otherConnection = other.ConnectOnStopped([&stoppedBeforeGoing](mdl::IStoppable&) { ++stoppedBeforeGoing; });
    other.Stop();
  }
  testsupport::RunLoopFor(50ms);
  EXPECT_EQ(stoppedBeforeGoing, 0);

  // A stop overtaken by a new start, or by a forced stop, is not told.
  for (const bool forced : {false, true}) {
    stopped = 0;
    manager_.Start();
    manager_.Stop();
    if (forced) {
      manager_.ForceStop();
    } else {
      manager_.Start();
    }
    testsupport::RunLoopFor(50ms);
    EXPECT_EQ(stopped, 0) << (forced ? "forced stop" : "started again");
    EXPECT_EQ(manager_.IsRunning(), !forced);
  }
}

}  // namespace
