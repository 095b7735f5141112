// The two front requests: which of the Exchange interfaces they ask, and
// how they fall back from one to another.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/exchange/exchange_calendar_request.h"
#include "engine/exchange/exchange_free_busy_request.h"
#include "exchange_rig.h"
#include "support/scoped_tz.h"

namespace {

using exchangetest::At;
using exchangetest::Describe;
using exchangetest::ExchangeRig;
using exchangetest::Outcome;
using testsupport::FakeAnswer;
// The form in which Describe gives a mailbox map: for each mailbox its items as text, such as
// "09:00-10:00 1".
typedef std::map<std::wstring, std::vector<std::wstring>> Users;

// Both factories ask as the desktop user for the same window, 08:00 to 12:30 in slots of 600
// seconds, so the tests differ in what the server offers and in what the engine already knows. The
// outcome is passed by reference and has to outlive the request.
class ExchangeFrontRequests : public ::testing::Test, public ExchangeRig {
 protected:
  std::unique_ptr<exchange::ExchangeFreeBusyRequest> FreeBusy(Outcome& outcome) {
    return std::make_unique<exchange::ExchangeFreeBusyRequest>(
        account, Url(), L"", L"", At("2026-12-17 08:00:00"), At("2026-12-17 12:30:00"),
        std::list<std::wstring>{L"bob@example.org", L"carol@example.org"}, 600, outcome.Completed(), outcome.Failed(),
        timers);
  }
  std::unique_ptr<exchange::ExchangeCalendarRequest> Calendar(Outcome& outcome,
                                                              const std::wstring& mailbox = L"bob@example.org") {
    return std::make_unique<exchange::ExchangeCalendarRequest>(account, Url(), L"", L"", mailbox, L"calendar", 600,
                                                               At("2026-12-17 08:00:00"), At("2026-12-17 12:30:00"),
                                                               outcome.Completed(), outcome.Failed(), timers);
  }
  // The methods and paths of the requests the server got, in order.
  std::vector<std::string> Sent() const {
    std::vector<std::string> sent;
    for (const auto& request : server.Requests()) sent.push_back(request.method + " " + request.path);
    return sent;
  }

  testsupport::ScopedTz berlin_{"Europe/Berlin"};
};

// The first poll learns from its failed POST that the web services are missing, waits a second and
// then asks the free/busy page. That knowledge is the engine's, not the request's, so later
// requests skip the POST.
TEST_F(ExchangeFrontRequests, WithoutWebServicesTheEngineTakesTheOlderInterfacesFromThenOn) {
  SetExchange(R"("ews": false)");
  Outcome first;
  auto polling = FreeBusy(first);
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return !server.Requests().empty(); }));
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  // The failed POST must stay hidden from the caller: the request is not over while its second
  // attempt is pending.
  EXPECT_FALSE(first.Told());
  EXPECT_EQ(std::optional<std::uint64_t>(1000), timers.NextDueIn());
  // Nothing to read while the free/busy page is still to be asked.
  EXPECT_TRUE(polling->GetUsers().empty());
  // One millisecond short of the wait: the POST must still be the one request sent.
  timers.Advance(999);
  EXPECT_EQ((std::vector<std::string>{"POST /EWS/Exchange.asmx"}), Sent());
  timers.Advance(1);
  ASSERT_TRUE(WaitFor(first));
  EXPECT_EQ(1, first.completions);
  EXPECT_EQ((Users{{L"bob@example.org", {L"09:00-10:00 1", L"11:00-12:00 1"}},
                   {L"carol@example.org", {L"11:30-12:00 1"}}}),
            Describe(polling->GetUsers()));

  // Every request afterwards goes to Exchange 2003 at once: the next poll
  // and a calendar pop-up.
  Outcome second, popup;
  auto next = FreeBusy(second);
  auto calendar = Calendar(popup);
  // No timer is advanced here. Both requests can finish only because they start with the older
  // interfaces at once, without the second's wait.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return second.Told() && popup.Told(); }));
  // The poll and the pop-up ask at the same time: their requests reach the
  // server in either order.
  const auto sent = Sent();
  // Two requests of the first poll, then one each of the next poll and the pop-up.
  ASSERT_EQ(4u, sent.size());
  EXPECT_EQ((std::vector<std::string>{"POST /EWS/Exchange.asmx", "GET /public/"}),
            std::vector<std::string>(sent.begin(), sent.begin() + 2));
  EXPECT_THAT(std::vector<std::string>(sent.begin() + 2, sent.end()),
              ::testing::UnorderedElementsAre("GET /public/", "SEARCH /exchange/bob@example.org/calendar/"));
  EXPECT_EQ(1, second.completions);
  // The folder search gives subjects, which the free/busy page does not, but no "public" mark as
  // the web services' details do.
  EXPECT_EQ((std::vector<std::wstring>{L"09:00-10:00 1 Meeting", L"11:00-12:00 1 Meeting"}),
            Describe(calendar->GetCalendarItems()));
  EXPECT_EQ(0u, timers.Pending());
}

// These statuses do not mean that the web services are missing, so they go to the caller at once
// and no timer for a second attempt is left.
TEST_F(ExchangeFrontRequests, OtherWebServicesFailuresReachTheCaller) {
  for (const long status : {401L, 403L, 500L}) {
    SCOPED_TRACE(status);
    server.Script("POST", "/EWS/Exchange.asmx", FakeAnswer(static_cast<int>(status)));
    Outcome outcome;
    auto polling = FreeBusy(outcome);
    ASSERT_TRUE(WaitFor(outcome));
    EXPECT_EQ(1, outcome.failures);
    EXPECT_EQ(status, outcome.status);
    EXPECT_EQ(0u, timers.Pending());
  }
  // Still the web services.
  Outcome popup;
  auto calendar = Calendar(popup);
  ASSERT_TRUE(WaitFor(popup));
  // What matters is the verb and not the outcome: a POST shows that the failures above did not
  // turn the engine to the older interfaces.
  EXPECT_EQ("POST", server.Requests().back().method);
}

TEST_F(ExchangeFrontRequests, ThePopUpReadsTheWebServicesDetailsOfItsMailboxInAnyLetterCase) {
  Outcome outcome;
  auto calendar = Calendar(outcome, L"Bob@EXAMPLE.org");
  // The items must be found although the pop-up spells the address differently from the server's
  // calendars.
  ASSERT_TRUE(WaitFor(outcome));
  EXPECT_EQ((std::vector<std::wstring>{L"09:00-10:00 1 Meeting public", L"11:00-12:00 1 Meeting public"}),
            Describe(calendar->GetCalendarItems()));
  // The web services' failures are not retried another way.
  server.Script("POST", "/EWS/Exchange.asmx", FakeAnswer(404));
  Outcome failed;
  auto again = Calendar(failed);
  ASSERT_TRUE(WaitFor(failed));
  EXPECT_EQ(404, failed.status);
  EXPECT_EQ(0u, timers.Pending());
}

TEST_F(ExchangeFrontRequests, AFolderThatRefusesThePopUpGivesItsFreeBusyPeriods) {
  // Sets the engine's knowledge directly, so that the pop-up begins with the folder search and no
  // failed POST comes first.
  http->SetExchangeWsUnavailable();
  SetExchange(R"("folderStatus": 401)");
  Outcome outcome;
  auto calendar = Calendar(outcome, L"BOB@example.org");
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return !server.Requests().empty(); }));
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  // The refused search is kept back while the fallback waits: neither callback has run and there
  // are no items.
  EXPECT_FALSE(outcome.Told());
  EXPECT_TRUE(calendar->GetCalendarItems().empty());
  timers.Advance(1000);
  ASSERT_TRUE(WaitFor(outcome));
  EXPECT_EQ(1, outcome.completions);
  EXPECT_EQ((std::vector<std::string>{"SEARCH /exchange/BOB@example.org/calendar/", "GET /public/"}), Sent());
  // Busy periods without subjects, found under the address in the page's case.
  EXPECT_EQ((std::vector<std::wstring>{L"09:00-10:00 1", L"11:00-12:00 1"}), Describe(calendar->GetCalendarItems()));
}

// A 401 from the folder leads to the free/busy page, but a 403 does not: it fails the pop-up at
// once.
TEST_F(ExchangeFrontRequests, AFolderThatFailsOtherwiseFailsThePopUp) {
  http->SetExchangeWsUnavailable();
  SetExchange(R"("folderStatus": 403)");
  Outcome outcome;
  auto calendar = Calendar(outcome);
  ASSERT_TRUE(WaitFor(outcome));
  EXPECT_EQ(1, outcome.failures);
  EXPECT_EQ(403, outcome.status);
  EXPECT_EQ(0u, timers.Pending());
}

TEST_F(ExchangeFrontRequests, ARequestReleasedWhileItWaitsToFallBackAsksNothingMore) {
  SetExchange(R"("ews": false)");
  Outcome polled;
  auto polling = FreeBusy(polled);
  // One pending timer means that the POST has failed and the wait for the fallback has begun.
  // Deleting the request must take the timer with it.
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return timers.Pending() == 1; }));
  polling.reset();
  EXPECT_EQ(0u, timers.Pending());

  SetExchange(R"("folderStatus": 401)");
  Outcome popup;
  // The failed POST above has already turned the engine to the older interfaces, so this pop-up
  // starts with the folder search.
  auto calendar = Calendar(popup);
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return timers.Pending() == 1; }));
  calendar.reset();
  // Well past the wait of 1000 ms: a timer that survived would now fetch the free/busy page and
  // add a GET to the list.
  timers.Advance(2000);
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ((std::vector<std::string>{"POST /EWS/Exchange.asmx", "SEARCH /exchange/bob@example.org/calendar/"}),
            Sent());
  EXPECT_FALSE(polled.Told() || popup.Told());
}

TEST_F(ExchangeFrontRequests, TheAccountsClientServesThePopUpsQueries) {
  exchange::ExchangeCalendars client(account, timers);
  exchange::CalendarQuery query;
  query.serverUrl = Url();
  query.mailbox = L"carol@example.org";
  query.calendarFolder = L"calendar";
  query.start = At("2026-12-17 08:00:00");
  query.end = At("2026-12-17 12:30:00");
  long status = 0;
  // Success stores the status and failure its negative, so 200 can come from the success callback
  // alone. The query leaves name and password empty and the slot at its default of 600 seconds.
  auto request = client.CreateCalendarRequest(
      query, [&status](long s) { status = s; }, [&status](int, long s) { status = -s; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&status] { return status != 0; }));
  EXPECT_EQ(200, status);
  EXPECT_EQ((std::vector<std::wstring>{L"11:30-12:00 1 Review public"}), Describe(request->GetCalendarItems()));
}

}  // namespace
