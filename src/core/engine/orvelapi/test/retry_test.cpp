/*
 * Walks a request through the queue's handling of 403 answers. A first 403 arms a 10-second
 * back-off, a second one asks for new tickets, and with those the request gets one more such round
 * before the 403 is reported. The tests move the outside parts by hand: Advance expires the
 * back-off and Fetched ends the ticket fetch, while the event loop carries the exchanges in
 * between. RetryAfterBackOff and RefusedTwice lead to fixed points of that sequence; a failed
 * assertion leaves just the helper, so the tests wrap these calls in ASSERT_NO_FATAL_FAILURE.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "queue_test_support.h"

namespace {

using queuetest::Report;
using testsupport::FakeAnswer;
using std::chrono::milliseconds;

// A server that refuses with 403 as scripted; the back-off runs on the
// manual clock.
class RetryTest : public ::testing::Test, protected queuetest::QueueFixture {
 protected:
  std::vector<std::string> TicketsSent() const {
    std::vector<std::string> sent;
    // A request without "t" adds an empty text, so the list keeps one entry for each request sent.
    for (const auto& request : server_.RequestsTo("/api")) sent.push_back(request.QueryValue("t").value_or(""));
    return sent;
  }
  // Lets the HTTP side settle, so that nothing more is on its way.
  static void Settle() { testsupport::RunLoopFor(milliseconds(150)); }
  // Waits for the 403 that arms the back-off, then lets it expire.
  void RetryAfterBackOff() {
    ASSERT_TRUE(testsupport::RunLoopUntil([this] { return timers_.Pending() == 1; }));
    EXPECT_EQ(10000u, timers_.NextDueIn());
    timers_.Advance(10000);
  }
  // The first 403, its retry, and the second 403 that asks for tickets.
  void RefusedTwice() {
    RetryAfterBackOff();
    ASSERT_TRUE(testsupport::RunLoopUntil([this] { return tickets_.fetches == 1; }));
  }
};

TEST_F(RetryTest, AFirst403IsRetriedAfterTenSeconds) {
  server_.Script("GET", "/api", {FakeAnswer(403), FakeAnswer(200, "fine")});
  std::vector<Report> reports;
  const auto request = Make("/api", reports, mdl::TicketContact);
  request->Get();
  ASSERT_TRUE(WaitReceived("/api", 1));
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return timers_.Pending() == 1; }));
  EXPECT_EQ(10000u, timers_.NextDueIn());
  // One millisecond short of the back-off. Settle gives a retry sent too early the time to reach
  // the server, and the last millisecond then releases the real one.
  timers_.Advance(9999);
  Settle();
  EXPECT_EQ(1u, Received("/api"));
  timers_.Advance(1);
  ASSERT_TRUE(WaitReports(reports, 1));
  EXPECT_EQ(200, reports[0].responseCode);
  EXPECT_EQ("fine", reports[0].body);
  EXPECT_EQ(2u, Received("/api"));
  EXPECT_EQ(0, tickets_.fetches);
}

TEST_F(RetryTest, ARequestQueuedAgainGetsItsRetryAgain) {
  // Two answers for each Get: a refusal, then the success of its retry.
  server_.Script("GET", "/api", {FakeAnswer(403), FakeAnswer(200, "first"), FakeAnswer(403), FakeAnswer(200, "second")});
  std::vector<Report> reports;
  const auto request = Make("/api", reports, mdl::TicketContact);
  request->Get();
  ASSERT_NO_FATAL_FAILURE(RetryAfterBackOff());
  ASSERT_TRUE(WaitReports(reports, 1));
  EXPECT_EQ("first", reports[0].body);

  // The earlier exchange's attempts do not count: the next 403 waits 10 s
  // again instead of going straight for new tickets.
  request->Get();
  ASSERT_NO_FATAL_FAILURE(RetryAfterBackOff());
  ASSERT_TRUE(WaitReports(reports, 2));
  EXPECT_EQ(200, reports[1].responseCode);
  EXPECT_EQ("second", reports[1].body);
  EXPECT_EQ(4u, Received("/api"));
  EXPECT_EQ(0, tickets_.fetches);
}

TEST_F(RetryTest, RefusedAgainItFetchesTicketsAndIsSentWithTheNewOne) {
  server_.Script("POST", "/api", {FakeAnswer(403), FakeAnswer(403), FakeAnswer(201, "made")});
  std::vector<Report> reports;
  const auto request = Make("/api", reports, mdl::TicketContact);
  // Set after Make and still sent, so the ticket is read no earlier than the sending. The list
  // "old", "old", "new" below shows it is read again for later attempts.
  tickets_.ticket = L"old";
  request->Post();
  ASSERT_NO_FATAL_FAILURE(RefusedTwice());
  EXPECT_TRUE(reports.empty());
  // While tickets are being fetched no back-off runs; the request waits for the ticket source.
  EXPECT_EQ(0u, timers_.Pending());

  tickets_.ticket = L"new";
  tickets_.Fetched(200, 0);
  ASSERT_TRUE(WaitReports(reports, 1));
  EXPECT_EQ(201, reports[0].responseCode);
  EXPECT_EQ((std::vector<std::string>{"old", "old", "new"}), TicketsSent());

  // Tickets that someone else fetched later do not send the finished POST again.
  tickets_.Fetched(200, 0);
  Settle();
  EXPECT_EQ(3u, Received("/api"));
  EXPECT_EQ(1u, reports.size());
}

TEST_F(RetryTest, AfterFreshTicketsA403IsRetriedOnceMoreAndThenReported) {
  // One scripted answer serves all four sends: the first, its retry, the one with fresh tickets,
  // and that one's retry. The fourth 403 is reported, with a single fetch in between.
  server_.Script("GET", "/api", FakeAnswer(403, "no"));
  std::vector<Report> reports;
  const auto request = Make("/api", reports, mdl::TicketContact);
  request->Get();
  ASSERT_NO_FATAL_FAILURE(RefusedTwice());
  tickets_.Fetched(200, 0);
  ASSERT_NO_FATAL_FAILURE(RetryAfterBackOff());
  ASSERT_TRUE(WaitReports(reports, 1));
  EXPECT_EQ(403, reports[0].responseCode);
  // The transfer itself worked; the refusal shows in the response code alone.
  EXPECT_EQ(0, reports[0].transferCode);
  EXPECT_EQ("no", reports[0].body);
  EXPECT_EQ(4u, Received("/api"));
  EXPECT_EQ(1, tickets_.fetches);
}

TEST_F(RetryTest, AFailedTicketFetchIsReportedAtOnce) {
  server_.Script("GET", "/api", FakeAnswer(403));
  std::vector<Report> reports;
  const auto request = Make("/api", reports, mdl::TicketContact);
  request->Get();
  ASSERT_NO_FATAL_FAILURE(RefusedTwice());
  tickets_.Fetched(0, 7);
  // No loop runs after Fetched, so the report was made inside that call. It carries the fetch's
  // two codes, not the 403 that led to the fetch.
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ(0, reports[0].responseCode);
  EXPECT_EQ(7, reports[0].transferCode);
  EXPECT_EQ(2u, Received("/api"));
}

TEST_F(RetryTest, WithoutATicketSourceTheSecond403IsReported) {
  server_.Script("GET", "/api", FakeAnswer(403));
  std::vector<Report> reports;
  // The fixture's queue does have tickets_; the missing ticket type is what keeps this request
  // from fetching.
  const auto request = Make("/api", reports);
  request->Get();
  ASSERT_NO_FATAL_FAILURE(RetryAfterBackOff());
  ASSERT_TRUE(WaitReports(reports, 1));
  EXPECT_EQ(403, reports[0].responseCode);
  EXPECT_EQ(0, tickets_.fetches);
  EXPECT_EQ(std::vector<std::string>({"", ""}), TicketsSent());
}

TEST_F(RetryTest, ARequestReleasedWhileWaitingIsNotSentAgain) {
  server_.Script("GET", "/api", FakeAnswer(403));
  std::vector<Report> reports;
  auto request = Make("/api", reports, mdl::TicketContact);
  request->Get();
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return timers_.Pending() == 1; }));
  // Drops the last reference during the back-off, which must cancel the timer at once. The Fetched
  // call then checks that new tickets do not revive the request either.
  request.reset();
  EXPECT_EQ(0u, timers_.Pending());
  tickets_.Fetched(200, 0);
  Settle();
  EXPECT_EQ(1u, Received("/api"));
}

}  // namespace
