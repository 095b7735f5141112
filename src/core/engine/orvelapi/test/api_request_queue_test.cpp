/*
 * Drives request queues against a scripted local server and checks what goes out, in which order,
 * and what the requests report back. A test builds requests with Make, which hooks each to the
 * `reports` vector, starts them with Get, Put, Post or Delete, and then runs the event loop until
 * the server's log or the vector is long enough. Exchanges move on while that loop runs, so the
 * checks follow the waits. The last two tests run no loop, because their outcome is there when the
 * call returns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "brisolutils/test/log_capture.h"
#include "queue_test_support.h"

namespace {

using queuetest::Report;
using testsupport::FakeAnswer;
using std::chrono::milliseconds;

class ApiRequestQueueTest : public ::testing::Test, protected queuetest::QueueFixture {};

TEST_F(ApiRequestQueueTest, SendsOneRequestAtATimeInTheOrderQueued) {
  server_.Script("GET", "/first", FakeAnswer(200, "one").Delay(300));
  server_.Script("GET", "/second", FakeAnswer(200, "two"));
  std::vector<Report> reports;
  // A Report does not say which request it came from, so these extra slots record who finished
  // first.
  std::vector<std::string> order;
  const auto first = Make("/first", reports);
  const auto second = Make("/second", reports);
  first->ConnectCompleted([&order](auto&&...) { order.push_back("first"); });
  second->ConnectCompleted([&order](auto&&...) { order.push_back("second"); });
  first->Get();
  second->Get();
  second->Get();  // still waiting: queued once

  ASSERT_TRUE(WaitReceived("/first", 1));
  // 100 ms lie well inside the 300 ms that /first is delayed. A queue that sent both at once would
  // show /second in the server's log by now.
  testsupport::RunLoopFor(milliseconds(100));
  EXPECT_EQ(0u, Received("/second"));
  ASSERT_TRUE(WaitReports(reports, 2));
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), order);
  EXPECT_EQ("one", reports[0].body);
  EXPECT_EQ("two", reports[1].body);
  EXPECT_EQ(1u, Received("/second"));
}

TEST_F(ApiRequestQueueTest, QueuesRunSideBySide) {
  server_.Script("GET", "/slow/<n>", FakeAnswer(200).Delay(300));
  const auto other = mdl::orvelapi::ApiRequestQueue::Create(manager_);
  std::vector<Report> reports;
  const auto mine = Make("/slow/1", reports);
  // Make creates on queue_, so the second queue's request is built by hand; it has no collector.
  const auto theirs = other->CreateRequest(brisol::Utf8ToWide(server_.Url("/slow/2")));
  mine->Get();
  theirs->Get();
  EXPECT_TRUE(testsupport::RunLoopUntil([this] { return server_.Requests().size() == 2; }));
  // No report yet means /slow/1 was still open when /slow/2 arrived, which a shared line would not
  // allow.
  EXPECT_TRUE(reports.empty());
}

TEST_F(ApiRequestQueueTest, AReleasedRequestLeavesTheQueue) {
  // The answer stalls part way, so /stuck would keep its turn if its release did not free it.
  server_.Script("GET", "/stuck", FakeAnswer(200, "....").StallAfter(1));
  std::vector<Report> reports;
  auto inFlight = Make("/stuck", reports);
  auto waiting = Make("/never", reports);
  const auto next = Make("/next", reports);
  inFlight->Get();
  waiting->Get();
  next->Get();
  ASSERT_TRUE(WaitReceived("/stuck", 1));
  // The waiting request has to go first. With inFlight released before it, the turn would pass to
  // it and /never would reach the server.
  waiting.reset();
  inFlight.reset();  // the next one goes at once
  ASSERT_TRUE(WaitReports(reports, 1));
  // /next has no script and is answered with 404. That is enough here: it shows that the exchange
  // ran, and that neither released request reported before it.
  EXPECT_EQ(404, reports[0].responseCode);
  EXPECT_EQ(1u, Received("/next"));
  EXPECT_EQ(0u, Received("/never"));
}

TEST_F(ApiRequestQueueTest, RemovedOrClearedRequestsStillReportTheirExchange) {
  server_.Script("GET", "/slow", FakeAnswer(200, "late").Delay(300));
  std::vector<Report> reports;
  const auto removed = Make("/slow", reports);
  const auto after = Make("/after", reports);
  removed->Get();
  after->Get();
  ASSERT_TRUE(WaitReceived("/slow", 1));
  // Removal gives up the turn but leaves the exchange running. /after is therefore answered first,
  // with its 404, and the delayed "late" of /slow comes second.
  removed->RemoveFromQueue();
  ASSERT_TRUE(WaitReports(reports, 2));
  EXPECT_EQ(404, reports[0].responseCode);  // /after did not wait for /slow
  EXPECT_EQ("late", reports[1].body);

  reports.clear();
  const auto flying = Make("/slow", reports);
  const auto parked = Make("/parked", reports);
  flying->Get();
  parked->Get();
  // Clear drops the parked request without a report, while the exchange of `flying` goes on and
  // gives the single report expected below.
  queue_->Clear();
  ASSERT_TRUE(WaitReports(reports, 1));
  // WaitReports returns at the first report; the extra time lets a wrongly sent /parked show up
  // before the two checks.
  testsupport::RunLoopFor(milliseconds(100));
  EXPECT_EQ(1u, reports.size());
  EXPECT_EQ(0u, Received("/parked"));
  // A cleared request stays usable: another Get queues the same object and its slots are still
  // connected.
  parked->Get();
  ASSERT_TRUE(WaitReports(reports, 2));
  EXPECT_EQ(1u, Received("/parked"));
}

TEST_F(ApiRequestQueueTest, TheTicketGoesIntoTheQueryPercentEncoded) {
  // Characters that would change the meaning of a query if they went out raw, plus one outside
  // ASCII.
  tickets_.ticket = L"t+k/\u00e9 ";
  std::vector<Report> reports;
  const auto ticketed = Make("/api?x=1", reports, mdl::TicketContact);
  const auto own = Make("/api?t=mine", reports, mdl::TicketContact);
  const auto plain = Make("/api?x=2", reports);
  ticketed->Get();
  own->Get();
  plain->Get();
  ASSERT_TRUE(WaitReports(reports, 3));
  const auto received = server_.RequestsTo("/api");
  ASSERT_EQ(3u, received.size());
  // The ticket is appended after the existing x=1. "+" becomes %2B, "/" %2F, the accented letter
  // its two UTF-8 bytes %C3%A9, and the blank %20.
  EXPECT_EQ("x=1&t=t%2Bk%2F%C3%A9%20", received[0].query);
  // A "t" already in the URL wins and no second one is added.
  EXPECT_EQ("t=mine", received[1].query);
  EXPECT_EQ("x=2", received[2].query);
  // Two entries for three requests: the one with its own "t" still asks for a ticket, the one
  // without a ticket type does not.
  EXPECT_EQ((std::vector<std::int32_t>{mdl::TicketContact, mdl::TicketContact}), tickets_.asked);
}

TEST_F(ApiRequestQueueTest, SendsTheMethodHeadersAndBody) {
  std::vector<Report> reports;
  const auto put = Make("/put", reports);
  put->AddHeader(L"Accept", L"application/json");
  put->SetBody(L"text/plain", std::string("ignored"));
  put->SetBody(L"application/json", std::wstring(L"{\"n\":\"\u00e5\"}"));
  put->Put();
  const auto post = Make("/post", reports);
  post->Post();
  const auto del = Make("/del", reports);
  del->Delete();
  ASSERT_TRUE(WaitReports(reports, 3));

  const auto received = server_.RequestsTo("/put");
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ("PUT", received[0].method);
  EXPECT_EQ("{\"n\":\"\xc3\xa5\"}", received[0].body);
  std::vector<std::string> lines;
  for (const auto& header : received[0].headers) lines.push_back(header.first + ": " + header.second);
  const std::vector<std::string> expected = {"Accept: application/json", "Content-Type: text/plain",
                                             "Content-Type: application/json"};
  // The expected lines may stand in any order and among other headers.
  for (const std::string& line : expected) {
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line;
  }
  // at() throws when the log holds no such request, which fails the test; an index would read past
  // the end.
  EXPECT_EQ("POST", server_.RequestsTo("/post").at(0).method);
  EXPECT_EQ("DELETE", server_.RequestsTo("/del").at(0).method);
}

TEST_F(ApiRequestQueueTest, LaterSlotsRunFirstAndAThrowingSlotDoesNotStopTheQueue) {
  // Must exist before the exchange runs, since the line it has to catch is written when the slot
  // throws.
  testsupport::LogCapture capture;
  std::vector<Report> reports;
  std::vector<int> order;
  const auto request = Make("/a?t=query-secret", reports);
  request->ConnectCompleted([&order](auto&&...) { order.push_back(1); });
  request->ConnectCompleted([&order](auto&&...) {
    order.push_back(2);
    throw std::runtime_error("slot failed");
  });
  // The explicit std::string fixes the type that the any_cast at the end asks for; a cast to
  // another type throws.
  request->SetUserData(std::string("mine"));
  const auto next = Make("/b", reports);
  request->Get();
  next->Get();
  // The throwing slot was connected last and ran first; the slots after it,
  // the collector of /a among them, miss that report, and /b goes on.
  ASSERT_TRUE(WaitReports(reports, 1));
  EXPECT_EQ(std::vector<int>{2}, order);
  EXPECT_EQ(1u, Received("/b"));
  const std::vector<std::string> lines = capture.Lines();
  // ": " directly after the path shows that the logged URL ends before its query. The loop below
  // then makes sure that the query's text is in no other line either.
  EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("Unhandled exception in ApiRequest: " + server_.Url("/a") +
                                                          ": ")));
  for (const std::string& line : lines) EXPECT_THAT(line, testing::Not(testing::HasSubstr("query-secret")));
  EXPECT_EQ("mine", boost::any_cast<std::string>(request->GetUserData()));
}

TEST_F(ApiRequestQueueTest, WithoutAnHttpManagerARequestFailsAtOnceAndTheNextOneGoes) {
  // The manager is a temporary: the fixture keeps its own in manager_, but no variable here keeps
  // this one alive.
  const auto orphan = mdl::orvelapi::ApiRequestQueue::Create(boost::make_shared<mdl::HttpManager>(nullptr, "gone"));
  std::vector<long> transferCodes;
  const auto first = orphan->CreateRequest(L"http://127.0.0.1/a");
  const auto second = orphan->CreateRequest(L"http://127.0.0.1/b");
  for (const auto& request : {first, second}) {
    request->ConnectCompleted([&transferCodes](const auto&, long, long transfer, const auto&) {
      transferCodes.push_back(transfer);
    });
  }
  first->Get();
  second->Get();
  // No loop has run, so both failures were reported from within Get, and the first did not block
  // the second.
  EXPECT_EQ((std::vector<long>{mdl::kHttpTransferNotStarted, mdl::kHttpTransferNotStarted}), transferCodes);
}

TEST_F(ApiRequestQueueTest, ARequestOutlivingItsQueueCanStillBeReleased) {
  std::vector<Report> reports;
  auto request = Make("/a", reports);
  // Drops the fixture's pointer to the queue while the request lives on. Queueing it then is an
  // error the caller gets as an exception.
  queue_.reset();
  EXPECT_THROW(request->Get(), std::logic_error);
  // Releasing a request normally takes it off its queue, so this has to cope with the queue being
  // gone.
  EXPECT_NO_THROW(request.reset());
}

}  // namespace
