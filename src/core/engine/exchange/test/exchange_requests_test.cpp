// The three Exchange requests against the fake Exchange server: what they
// send, byte for byte, and what they read of its answers, in two time zones.
#include <gtest/gtest.h>

#include <fstream>

#include <boost/filesystem/operations.hpp>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/exchange/ews_get_availability.h"
#include "engine/exchange/exchange2003_calendar_request.h"
#include "engine/exchange/exchange2003_free_busy_request.h"
#include "exchange_rig.h"
#include "fixtures/kerberos/kerberos_realm.h"
#include "support/scoped_tz.h"

namespace {

using exchangetest::At;
using exchangetest::Describe;
using exchangetest::ExchangeRig;
using exchangetest::Outcome;
using testsupport::FakeAnswer;
// Mailbox to its items as text: start and end, the busy type, then the subject and "public" or
// "private" where the answer gave them.
typedef std::map<std::wstring, std::vector<std::wstring>> Users;

// dave has no mailbox on the server, which shows how each protocol reports an unknown address.
const std::list<std::wstring> kColleagues = {L"bob@example.org", L"carol@example.org", L"dave@example.org"};

// The exact SOAP body a GetUserAvailability request must have. It is compared as a whole string,
// so the order of elements, the missing white space and the line feed after the declaration all
// count. The interval of 10 minutes comes from the 600 seconds the requests are made with.
std::string EwsBody(const std::string& zone, const std::list<std::wstring>& mailboxes, const std::string& start,
                    const std::string& end, const std::string& view) {
  std::string body =
      "<?xml version=\"1.0\"?>\n<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\"><Body>"
      "<GetUserAvailabilityRequest xmlns=\"http://schemas.microsoft.com/exchange/services/2006/messages\">"
      "<TimeZone xmlns=\"http://schemas.microsoft.com/exchange/services/2006/types\">" +
      zone + "</TimeZone><MailboxDataArray>";
  // The order must be that of the request's list: the answers carry no address and are matched to
  // the mailboxes by position.
  for (const std::wstring& mailbox : mailboxes) {
    // The parent's default namespace is that of the messages, so every MailboxData has to switch
    // to the types namespace itself.
    body += "<MailboxData xmlns=\"http://schemas.microsoft.com/exchange/services/2006/types\"><Email><Address>" +
            brisol::WideToUtf8(mailbox) +
            "</Address></Email><AttendeeType>Required</AttendeeType><ExcludeConflicts>false</ExcludeConflicts>"
            "</MailboxData>";
  }
  return body +
         "</MailboxDataArray><FreeBusyViewOptions xmlns=\"http://schemas.microsoft.com/exchange/services/2006/types\">"
         "<TimeWindow><StartTime>" +
         start + "</StartTime><EndTime>" + end +
         "</EndTime></TimeWindow><MergedFreeBusyIntervalInMinutes>10</MergedFreeBusyIntervalInMinutes>"
         "<RequestedView>" +
         view + "</RequestedView></FreeBusyViewOptions></GetUserAvailabilityRequest></Body></Envelope>";
}

// The exact WebDAV search body. The scope is the folder's encoded path, and the times are UTC. The
// comparison signs are written as entities because the SQL is the text of an XML element. Three
// alternatives select an appointment: it lies within the window, runs across its start, or runs
// across its end. One that covers the whole window is found by the second.
std::string SearchBody(const std::string& scope, const std::string& from, const std::string& to) {
  return "<?xml version=\"1.0\"?>\n<searchrequest xmlns=\"DAV:\"><sql>Select \"urn:schemas:calendar:location\", "
         "\"urn:schemas:httpmail:subject\",\"urn:schemas:calendar:dtstart\", \"urn:schemas:calendar:dtend\","
         "\"urn:schemas:calendar:busystatus\", \"urn:schemas:calendar:instancetype\","
         "\"http://schemas.microsoft.com/mapi/id/{00062008-0000-0000-C000-000000000046}/0x8506\" FROM "
         "Scope('SHALLOW TRAVERSAL OF \"" +
         scope +
         "\"') WHERE NOT \"urn:schemas:calendar:instancetype\" = 1 AND \"DAV:contentclass\" = "
         "'urn:content-classes:appointment' AND (   ( \"urn:schemas:calendar:dtstart\" &gt; '" +
         from + "' AND \"urn:schemas:calendar:dtend\" &lt; '" + to +
         "' )    OR ( \"urn:schemas:calendar:dtstart\" &lt; '" + from + "' AND \"urn:schemas:calendar:dtend\" &gt; '" +
         from + "' )    OR ( \"urn:schemas:calendar:dtstart\" &lt; '" + to + "' AND \"urn:schemas:calendar:dtend\" &gt; '" +
         to + "' )  ) ORDER BY \"urn:schemas:calendar:dtstart\" ASC</sql></searchrequest>";
}

// The value of the browser header the Exchange 2003 requests send, without the header's name. It
// is written out here a second time, so that a changed constant makes the tests fail.
const char kBrowser[] =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; SLCC1; .NET CLR 2.0.50727; .NET CLR 3.0.04506; .NET CLR "
    "1.1.4322; InfoPath.2; .NET CLR 3.5.21022)";

// Makes the three requests with the desktop login and a common window, 08:00 to 12:30 local time.
// Tests that depend on another time zone put their own ScopedTz on top of the fixture's. Each
// outcome has to outlive the request that reports to it.
class ExchangeRequests : public ::testing::Test, public ExchangeRig {
 protected:
  testsupport::ScopedTz berlin_{"Europe/Berlin"};

  // `merged` chooses the view asked for: MergedOnly with one character per slot, or Detailed with
  // single events and their subjects. The times are local wall-clock times.
  std::unique_ptr<exchange::ExchangeWsGetAvailability> WebServices(const std::list<std::wstring>& mailboxes,
                                                                   bool merged, Outcome& outcome,
                                                                   const char* start = "2026-12-17 08:00:00",
                                                                   const char* end = "2026-12-17 12:30:00") {
    return std::make_unique<exchange::ExchangeWsGetAvailability>(account, Url(), L"", L"", At(start), At(end),
                                                                 mailboxes, merged, 600, outcome.Completed(),
                                                                 outcome.Failed(), timers);
  }
  std::unique_ptr<exchange2003::ExchangeFreeBusyRequest> FreeBusyPage(const std::list<std::wstring>& mailboxes,
                                                                      Outcome& outcome) {
    return std::make_unique<exchange2003::ExchangeFreeBusyRequest>(
        account, Url(), L"", L"", At("2026-12-17 08:00:00"), At("2026-12-17 12:30:00"), mailboxes, 600,
        outcome.Completed(), outcome.Failed(), timers);
  }
  // Unlike the other two, this request reads a single mailbox, and it takes no slot length because
  // the folder gives real appointments.
  std::unique_ptr<exchange2003::ExchangeCalendarRequest> Search(const std::wstring& mailbox, Outcome& outcome,
                                                                const std::wstring& folder = L"calendar") {
    return std::make_unique<exchange2003::ExchangeCalendarRequest>(account, Url(), L"", L"", mailbox, folder,
                                                                   At("2026-12-17 08:00:00"),
                                                                   At("2026-12-17 12:30:00"), outcome.Completed(),
                                                                   outcome.Failed(), timers);
  }
};

// Asks the same questions in two zones. The window is the same on the wall clock but names
// different moments, so the texts sent and carol's meetings within it change with the zone.
TEST_F(ExchangeRequests, ReadTheFreeBusyOfSeveralMailboxesThroughEachProtocolInEachZone) {
  // The three protocols state the time in different ways: the web services get local times and a
  // description of the zone, the page gets local times with their UTC offset, and the search gets
  // UTC.
  struct Zone {
    const char* zone;
    std::string ewsZone;
    std::string pageWindow;
    std::string searchFrom, searchTo;
    std::vector<std::wstring> carolMerged, carolDetailed, carolSearched;
  };
  // Bias is what has to be added to local time to get UTC, in minutes: -60 for Berlin, 300 for New
  // York. So 08:00 is 07:00 UTC in Berlin and 13:00 UTC in New York. DayOrder 5 means the last
  // such weekday of the month. The plus sign of Berlin's offset is sent as %2B, since a bare plus
  // in a query can be read as a blank. carol's meeting in New York has type 2 in the details but 1
  // in the merged list, where every busy character gives 1.
  const Zone zones[] = {
      {"Europe/Berlin",
       "<Bias>-60</Bias><StandardTime><Bias>0</Bias><Time>03:00:00</Time><DayOrder>5</DayOrder><Month>10</Month>"
       "<DayOfWeek>Sunday</DayOfWeek></StandardTime><DaylightTime><Bias>-60</Bias><Time>02:00:00</Time>"
       "<DayOrder>5</DayOrder><Month>3</Month><DayOfWeek>Sunday</DayOfWeek></DaylightTime>",
       "start=2026-12-17T08%3A00%3A00%2B01%3A00&end=2026-12-17T12%3A30%3A00%2B01%3A00",
       "2026-12-17 07:00:00", "2026-12-17 11:30:00",
       {L"11:30-12:00 1"}, {L"11:30-12:00 1 Review public"}, {L"11:30-12:00 1 Review"}},
      {"America/New_York",
       "<Bias>300</Bias><StandardTime><Bias>0</Bias><Time>02:00:00</Time><DayOrder>1</DayOrder><Month>11</Month>"
       "<DayOfWeek>Sunday</DayOfWeek></StandardTime><DaylightTime><Bias>-60</Bias><Time>02:00:00</Time>"
       "<DayOrder>2</DayOrder><Month>3</Month><DayOfWeek>Sunday</DayOfWeek></DaylightTime>",
       "start=2026-12-17T08%3A00%3A00-05%3A00&end=2026-12-17T12%3A30%3A00-05%3A00",
       "2026-12-17 13:00:00", "2026-12-17 17:30:00",
       {L"10:00-10:30 1"}, {L"10:00-10:30 2 private"}, {L"10:00-10:30 2 Private Appointment"}},
  };
  const std::vector<std::wstring> bobMerged = {L"09:00-10:00 1", L"11:00-12:00 1"};
  for (const Zone& zone : zones) {
    SCOPED_TRACE(zone.zone);
    // Must be set before the requests are made, because they turn the local window into their
    // texts. It holds until the end of this round.
    testsupport::ScopedTz tz(zone.zone);
    // Drops the requests of the previous zone, on which the exact counts below depend. The server
    // then has to be given its Exchange settings again.
    server.Reset();
    SetExchange(R"("auth": {"scheme": "none"})");

    Outcome merged;
    auto webServices = WebServices(kColleagues, true, merged);
    ASSERT_TRUE(WaitFor(merged));
    EXPECT_EQ(1, merged.completions);
    // dave's mailbox is unknown: its response carries no view.
    EXPECT_EQ((Users{{L"bob@example.org", bobMerged}, {L"carol@example.org", zone.carolMerged}}),
              Describe(webServices->GetUsers()));
    Outcome detailed;
    // The same window as events. Here the type, the subject and the privacy come through, which
    // the merged string cannot carry.
    auto details = WebServices({L"bob@example.org", L"carol@example.org"}, false, detailed);
    ASSERT_TRUE(WaitFor(detailed));
    EXPECT_EQ((Users{{L"bob@example.org", {L"09:00-10:00 1 Meeting public", L"11:00-12:00 1 Meeting public"}},
                     {L"carol@example.org", zone.carolDetailed}}),
              Describe(details->GetUsers()));
    // The first request was awaited before the second was made, so posted[0] is the merged query
    // and posted[1] the detailed one.
    const auto posted = server.RequestsTo("/EWS/Exchange.asmx");
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ(EwsBody(zone.ewsZone, kColleagues, "2026-12-17T08:00:00", "2026-12-17T12:30:00", "MergedOnly"),
              posted[0].body);
    EXPECT_EQ(EwsBody(zone.ewsZone, {L"bob@example.org", L"carol@example.org"}, "2026-12-17T08:00:00",
                      "2026-12-17T12:30:00", "Detailed"),
              posted[1].body);
    // The quotation marks are part of the value: SOAP 1.1 wants the action as a quoted URI.
    EXPECT_EQ("\"http://schemas.microsoft.com/exchange/services/2006/messages/GetUserAvailability\"",
              posted[0].Header("SOAPAction").value_or(""));
    EXPECT_EQ("text/xml; charset=utf-8", posted[0].Header("Content-Type").value_or(""));
    // The web services see the application's own name. The browser's name goes to the page and the
    // folders alone, as checked below.
    EXPECT_EQ("VozeRudiv-test/1.0", posted[0].Header("User-Agent").value_or(""));

    Outcome page;
    // The page lists dave with no busy periods, whereas the web services leave him out. Code that
    // reads the map must cope with both an absent mailbox and an empty list.
    auto freeBusy = FreeBusyPage(kColleagues, page);
    ASSERT_TRUE(WaitFor(page));
    EXPECT_EQ(1, page.completions);
    // The store answers dave with "no data" in every slot.
    EXPECT_EQ((Users{{L"bob@example.org", bobMerged}, {L"carol@example.org", zone.carolMerged},
                     {L"dave@example.org", {}}}),
              Describe(freeBusy->GetUsers()));
    const auto fetched = server.RequestsTo("/public/");
    ASSERT_EQ(1u, fetched.size());
    EXPECT_EQ("GET", fetched[0].method);
    // All mailboxes go into one request, each as its own parameter u. The @ is encoded as %40
    // here, while in the path of the folder search it stays as it is.
    EXPECT_EQ("cmd=freebusy&" + zone.pageWindow +
                  "&interval=10&u=SMTP:bob%40example.org&u=SMTP:carol%40example.org&u=SMTP:dave%40example.org",
              fetched[0].query);
    EXPECT_EQ("text/xml", fetched[0].Header("Accept").value_or(""));
    EXPECT_EQ(kBrowser, fetched[0].Header("User-Agent").value_or(""));

    // One search per mailbox. bob's list is the same in both zones, carol's depends on the zone.
    for (const auto& [mailbox, expected] :
         std::map<std::wstring, std::vector<std::wstring>>{{L"bob@example.org", {L"09:00-10:00 1 Meeting",
                                                                                 L"11:00-12:00 1 Meeting"}},
                                                           {L"carol@example.org", zone.carolSearched}}) {
      Outcome searched;
      auto search = Search(mailbox, searched);
      ASSERT_TRUE(WaitFor(searched));
      // WebDAV answers a search with 207 Multi-Status, which must count as success like any status
      // in the 200 range.
      EXPECT_EQ(207, searched.status);
      EXPECT_EQ(expected, Describe(search->GetCalendarItems()));
      const std::string path = "/exchange/" + brisol::WideToUtf8(mailbox) + "/calendar/";
      const auto sent = server.RequestsTo(path);
      ASSERT_EQ(1u, sent.size());
      EXPECT_EQ("SEARCH", sent[0].method);
      // The path in the body's scope must be the very one the request was sent to, and the window
      // is given in UTC: 08:00 in Berlin becomes 07:00.
      EXPECT_EQ(SearchBody(path, zone.searchFrom, zone.searchTo), sent[0].body);
      EXPECT_EQ("text/xml", sent[0].Header("Content-Type").value_or(""));
      EXPECT_EQ(kBrowser, sent[0].Header("User-Agent").value_or(""));
    }
  }
}

// Feeds hand-written answers to the web services' reader and checks what is kept. The requests
// name bob first and carol second and start at 08:00, which is where the slots of a merged string
// begin.
TEST_F(ExchangeRequests, WebServicesAnswersAreReadAsTheyCome) {
  const std::string head =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
      "<m:GetUserAvailabilityResponse xmlns:m=\"http://schemas.microsoft.com/exchange/services/2006/messages\" "
      "xmlns:t=\"http://schemas.microsoft.com/exchange/services/2006/types\"><m:FreeBusyResponseArray>";
  const std::string tail = "</m:FreeBusyResponseArray></m:GetUserAvailabilityResponse></s:Body></s:Envelope>";
  // One mailbox's response with a merged string. It names no mailbox, as the real answers do not.
  const auto merged = [](const std::string& text) {
    return "<m:FreeBusyResponse><m:FreeBusyView><t:MergedFreeBusy>" + text +
           "</t:MergedFreeBusy></m:FreeBusyView></m:FreeBusyResponse>";
  };
  // An event from 09:00 to 09:30 with whatever else the row puts in. An empty argument leaves it
  // without a busy type.
  const auto event = [](const std::string& inner) {
    return "<t:CalendarEvent><t:StartTime>2026-12-17T09:00:00</t:StartTime><t:EndTime>2026-12-17T09:30:00"
           "</t:EndTime>" +
           inner + "</t:CalendarEvent>";
  };
  // One mailbox's response with single events. `extra` goes before the event array, which lets a
  // row give a merged string as well.
  const auto events = [](const std::string& inner, const std::string& extra = "") {
    return "<m:FreeBusyResponse><m:FreeBusyView>" + extra + "<t:CalendarEventArray>" + inner +
           "</t:CalendarEventArray></m:FreeBusyView></m:FreeBusyResponse>";
  };
  const std::string externalFile = (temp.Path() / "busy.txt").string();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // an answer names it. Had the reader fetched the entity, its "2222" would give bob a busy period
  // from 08:00 to 08:40.
  std::ofstream(externalFile) << "2222";
  struct Row {
    const char* name;
    std::string answer;
    // A mailbox with an empty list was answered but is free, while a mailbox missing from the map
    // had nothing that could be read.
    Users users;
  };
  // In "0220" the slots 1 and 2 are busy, counted from 0, which gives 08:10-08:30. "0000" still
  // lists carol, with no periods. A third response has no mailbox to go with and is dropped. Event
  // times are taken as written: 10:00:00.000Z stays 10:00 although Berlin is an hour ahead of UTC.
  // A document that breaks off keeps the responses completed before the break.
  const Row rows[] = {
      {"merged strings, one a mailbox free all the time", head + merged("0220") + merged("0000") + tail,
       {{L"bob@example.org", {L"08:10-08:30 1"}}, {L"carol@example.org", {}}}},
      {"more responses than mailboxes: the extra one is dropped",
       head + merged("2") + merged("0") + merged("2") + tail,
       {{L"bob@example.org", {L"08:00-08:10 1"}}, {L"carol@example.org", {}}}},
      {"an event without its busy type is dropped; unknown types are busy",
       head + events(event("") + event("<t:BusyType>WorkingElsewhere</t:BusyType>")) + tail,
       {{L"bob@example.org", {L"09:00-09:30 1"}}}},
      {"the four busy types, subjects and privacy",
       head + events(event("<t:BusyType>Free</t:BusyType><t:CalendarEventDetails><t:Subject>a &amp; b</t:Subject>"
                           "<t:IsPrivate>false</t:IsPrivate></t:CalendarEventDetails>") +
                     event("<t:BusyType>Tentative</t:BusyType><t:CalendarEventDetails><t:IsPrivate>true"
                           "</t:IsPrivate></t:CalendarEventDetails>") +
                     event("<t:BusyType>OOF</t:BusyType>") + event("<t:BusyType>Busy</t:BusyType>")) +
           tail,
       {{L"bob@example.org", {L"09:00-09:30 0 a & b public", L"09:00-09:30 2 private", L"09:00-09:30 3",
                              L"09:00-09:30 1"}}}},
      {"events win over a merged string", head + events(event("<t:BusyType>OOF</t:BusyType>"),
                                                        "<t:MergedFreeBusy>2222</t:MergedFreeBusy>") + tail,
       {{L"bob@example.org", {L"09:00-09:30 3"}}}},
      {"an empty event array and no merged string: no mailbox", head + events("") + tail, {}},
      {"a time that does not read drops the event",
       head + events("<t:CalendarEvent><t:StartTime>today</t:StartTime><t:EndTime>2026-12-17T09:30:00Z</t:EndTime>"
                     "<t:BusyType>Busy</t:BusyType></t:CalendarEvent>"
                     "<t:CalendarEvent><t:StartTime>2026-12-17T10:00:00.000Z</t:StartTime><t:EndTime>"
                     "2026-12-17T10:30:00Z</t:EndTime><t:BusyType>Busy</t:BusyType></t:CalendarEvent>") +
           tail,
       {{L"bob@example.org", {L"10:00-10:30 1"}}}},
      {"broken off: what came before stays", head + merged("2") + "<m:FreeBusyResponse><m:Free",
       {{L"bob@example.org", {L"08:00-08:10 1"}}}},
      {"elements of another namespace are not read",
       "<Envelope><Body><GetUserAvailabilityResponse><FreeBusyResponseArray>" + merged("2") +
           "</FreeBusyResponseArray></GetUserAvailabilityResponse></Body></Envelope>",
       {}},
      {"an external entity is never read",
       "<!DOCTYPE s:Envelope [<!ENTITY busy SYSTEM \"file://" + externalFile + "\">]>" + head +
           merged("&busy;") + tail,
       {{L"bob@example.org", {}}}},
      {"not XML at all", "Service Unavailable", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server.Script("POST", "/EWS/Exchange.asmx", FakeAnswer(200, row.answer));
    Outcome outcome;
    // The merged view is asked for in every row, even where the answer holds events: what is read
    // depends on the answer, not on the view requested.
    auto request = WebServices({L"bob@example.org", L"carol@example.org"}, true, outcome);
    ASSERT_TRUE(WaitFor(outcome));
    // A body that cannot be read is no failure. The success callback runs with 200, and the
    // missing mailboxes are the one sign of it.
    EXPECT_EQ(200, outcome.status);
    EXPECT_EQ(row.users, Describe(request->GetUsers()));
    // Read again, the same.
    EXPECT_EQ(row.users, Describe(request->GetUsers()));
  }
}

// Runs the same failure through all three requests. Each has to report it once, with the status of
// the answer or, when the connection closes without one, a transfer code and status 0.
TEST_F(ExchangeRequests, FailuresReachTheFailureCallbackOnce) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    int transferCode;
    long status;
  };
  const Row rows[] = {
      {"not found", FakeAnswer(404), 0, 404},
      {"refused", FakeAnswer(403), 0, 403},
      {"unauthorized", FakeAnswer(401), 0, 401},
      {"server error", FakeAnswer(500), 0, 500},
      {"no answer", FakeAnswer::Close(), 52, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The wildcards match any verb and path, so a single script answers the POST, the GET and the
    // SEARCH.
    server.Script("*", "*", row.answer);
    Outcome webServices, page, search;
    auto a = WebServices({L"bob@example.org"}, true, webServices);
    auto b = FreeBusyPage({L"bob@example.org"}, page);
    auto c = Search(L"bob@example.org", search);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return webServices.Told() && page.Told() && search.Told(); }));
    // Lets the loop run on after all three have reported, so that a second callback would be
    // counted below.
    testsupport::RunLoopFor(std::chrono::milliseconds(50));
    for (const Outcome* outcome : {&webServices, &page, &search}) {
      EXPECT_EQ(0, outcome->completions);
      EXPECT_EQ(1, outcome->failures);
      EXPECT_EQ(row.transferCode, outcome->transferCode);
      EXPECT_EQ(row.status, outcome->status);
    }
    // The results can be read after a failure too and are then empty.
    EXPECT_TRUE(a->GetUsers().empty());
    EXPECT_TRUE(b->GetUsers().empty());
    EXPECT_TRUE(c->GetCalendarItems().empty());
  }
}

TEST_F(ExchangeRequests, ARequestReleasedBeforeItsAnswerTellsNothing) {
  // The delay leaves time to delete the requests after the server has received them and before it
  // answers.
  server.Script("*", "*", FakeAnswer(200).Delay(200));
  Outcome webServices, page, search;
  auto a = WebServices({L"bob@example.org"}, true, webServices);
  auto b = FreeBusyPage({L"bob@example.org"}, page);
  auto c = Search(L"bob@example.org", search);
  // Without this wait the requests could be deleted before they were sent, and the test would not
  // show that a transfer under way is withdrawn.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.Requests().size() == 3; }));
  a.reset();
  b.reset();
  c.reset();
  // Longer than the delay of 200 ms, so an answer that was not withdrawn would have arrived. The
  // outcomes still exist here, and a late callback would be seen in them.
  testsupport::RunLoopFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(webServices.Told() || page.Told() || search.Told());
}

// The page names the address in each item, so its entries are matched by that address and not by
// position as with the web services.
TEST_F(ExchangeRequests, TheFreeBusyPageIsReadByItsEmailAddresses) {
  const auto item = [](const std::string& email, const std::string& data) {
    return "<a:item><a:email>" + email + "</a:email><a:fbdata>" + data + "</a:fbdata></a:item>";
  };
  struct Row {
    const char* name;
    std::string answer;
    Users users;
  };
  // The window starts at 08:00 with slots of 10 minutes, so "0022" gives 08:20-08:40. In the row
  // with two items of one address the second would give that period, but 08:00-08:10 from the
  // first is kept. An item without data leaves no entry at all, and elements outside the namespace
  // "WM" are ignored.
  const Row rows[] = {
      {"the address as the server writes it, found in any case",
       "<a:response xmlns:a=\"WM\"><a:recipients>" + item("Bob@Example.ORG", "0022") + "</a:recipients></a:response>",
       {{L"Bob@Example.ORG", {L"08:20-08:40 1"}}}},
      {"two items of one address: the first counts",
       "<a:response xmlns:a=\"WM\"><a:recipients>" + item("bob@example.org", "2") + item("bob@example.org", "0022") +
           "</a:recipients></a:response>",
       {{L"bob@example.org", {L"08:00-08:10 1"}}}},
      {"an item without free/busy data",
       "<a:response xmlns:a=\"WM\"><a:recipients><a:item><a:email>bob@example.org</a:email></a:item>"
       "</a:recipients></a:response>",
       {}},
      {"another namespace", "<response><recipients>" + item("bob@example.org", "2") + "</recipients></response>", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server.Script("GET", "/public/", FakeAnswer(200, row.answer));
    Outcome outcome;
    auto request = FreeBusyPage({L"bob@example.org"}, outcome);
    ASSERT_TRUE(WaitFor(outcome));
    const exchange::MailboxMap users = request->GetUsers();
    // Compares the keys as the server spelled them. The lookup that follows uses the spelling of
    // the request, which has to find the same entry.
    EXPECT_EQ(row.users, Describe(users));
    if (!row.users.empty()) {
      EXPECT_EQ(1u, users.count(L"bob@example.org"));
    }
  }
}

// Every prop is judged by itself: it gives an item when it holds a start, an end and a known busy
// status, and nothing otherwise. The subject may be missing.
TEST_F(ExchangeRequests, TheCalendarSearchReadsEachPropOnItsOwn) {
  testsupport::ScopedTz tz("Europe/Berlin");
  // Binds the prefixes the rows use. The namespace behind f ends in a slash, and the element
  // 0x8506 in it is the flag that marks an appointment as private.
  const std::string head =
      "<a:multistatus xmlns:a=\"DAV:\" xmlns:c=\"urn:schemas:calendar:\" xmlns:d=\"urn:schemas:httpmail:\" "
      "xmlns:f=\"http://schemas.microsoft.com/mapi/id/{00062008-0000-0000-C000-000000000046}/\">";
  // A response with a single prop. The row that spreads its values over two props is written out
  // by hand instead.
  const auto prop = [](const std::string& inner) {
    return "<a:response><a:propstat><a:prop>" + inner + "</a:prop></a:propstat></a:response>";
  };
  // 08:00 to 09:00 UTC, which is 09:00 to 10:00 in Berlin in December. Unlike the web services'
  // event times, these are converted to local time.
  const std::string times = "<c:dtstart>2026-12-17T08:00:00Z</c:dtstart><c:dtend>2026-12-17T09:00:00Z</c:dtend>";
  struct Row {
    const char* name;
    std::string answer;
    std::vector<std::wstring> items;
  };
  // With the flag at 1 the subject "Doctor" is replaced by "Private Appointment"; with 0 "Lunch"
  // stays. The status is compared with its case, so "busy" gives no item. In the last row the name
  // 0x8506 begins with a digit, which XML namespaces do not allow for a local name. Under the
  // prefix f it is read all the same, but under g it ends the reading: the item before it is kept
  // and the one after it is lost.
  const Row rows[] = {
      {"UTC times read as local ones", head + prop(times + "<c:busystatus>OOF</c:busystatus><d:subject>Away"
                                                           "</d:subject>") + "</a:multistatus>",
       {L"09:00-10:00 3 Away"}},
      {"the private flag hides the subject",
       head + prop(times + "<c:busystatus>BUSY</c:busystatus><d:subject>Doctor</d:subject><f:0x8506>1</f:0x8506>") +
           prop(times + "<c:busystatus>FREE</c:busystatus><d:subject>Lunch</d:subject><f:0x8506>0</f:0x8506>") +
           "</a:multistatus>",
       {L"09:00-10:00 1 Private Appointment", L"09:00-10:00 0 Lunch"}},
      {"a status in lower case, or no end: nothing",
       head + prop(times + "<c:busystatus>busy</c:busystatus>") +
           prop("<c:dtstart>2026-12-17T08:00:00Z</c:dtstart><c:busystatus>BUSY</c:busystatus>") + "</a:multistatus>",
       {}},
      {"values of two props are never put together",
       head + "<a:response><a:propstat><a:prop><c:dtstart>2026-12-17T08:00:00Z</c:dtstart></a:prop></a:propstat>"
              "<a:propstat><a:prop><c:dtend>2026-12-17T09:00:00Z</c:dtend><c:busystatus>BUSY</c:busystatus>"
              "</a:prop></a:propstat></a:response></a:multistatus>",
       {}},
      {"times with milliseconds",
       head + prop("<c:dtstart>2026-12-17T08:00:00.000Z</c:dtstart><c:dtend>2026-12-17T08:30:00.000Z</c:dtend>"
                   "<c:busystatus>TENTATIVE</c:busystatus>") +
           "</a:multistatus>",
       {L"09:00-09:30 2"}},
      {"the flag under another prefix breaks the answer off: what came before stays",
       head + prop(times + "<c:busystatus>BUSY</c:busystatus>") +
           "<a:response><a:propstat><a:prop xmlns:g=\"http://schemas.microsoft.com/mapi/id/"
           "{00062008-0000-0000-C000-000000000046}/\"><g:0x8506>1</g:0x8506></a:prop></a:propstat></a:response>" +
           prop(times + "<c:busystatus>BUSY</c:busystatus>") + "</a:multistatus>",
       {L"09:00-10:00 1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The pattern covers the folder of any mailbox, and each row's script takes the place of the
    // one before.
    server.Script("SEARCH", "/exchange/*", FakeAnswer(207, row.answer));
    Outcome outcome;
    auto request = Search(L"bob@example.org", outcome);
    ASSERT_TRUE(WaitFor(outcome));
    // Holds for the broken-off answer too: the search completes with the items it could read.
    EXPECT_EQ(1, outcome.completions);
    EXPECT_EQ(row.items, Describe(request->GetCalendarItems()));
  }
}

// Mailbox and folder are free text that ends up both in the URL's path and inside the quoted scope
// of the SQL. Each must stay one path segment and must not end the quotes around it.
TEST_F(ExchangeRequests, TheCalendarSearchKeepsMailboxAndFolderInTheirPlaces) {
  // In UTC the window in the search body equals the local times, so the rows differ in the path
  // alone.
  testsupport::ScopedTz tz("UTC");
  struct Row {
    const char* name;
    std::wstring mailbox;
    std::wstring folder;
    bool outlook2003;
    std::string path;
  };
  // A blank becomes %20, an apostrophe %27, a quotation mark %22 and a percent sign %25, so the
  // text "%2%" turns into %252%25 and is not taken for a marker when the body is put together. The
  // segment ".." has its dots encoded as %2E%2E. In "../../public" the dots stay, since encoding
  // the slashes as %2F already makes it one harmless name. Other letters go as their UTF-8 bytes:
  // å is %C3%A5.
  const Row rows[] = {
      {"the whole address", L"a.b@example.org", L"calendar", false, "/exchange/a.b@example.org/calendar/"},
      {"Outlook 2003's mailbox name", L"a.b@example.org", L"calendar", true, "/exchange/a.b/calendar/"},
      {"quotes, blanks and markers are encoded, put in once", L"bob@example.org", L"Kalender 'Privat' \"%2%\"",
       false, "/exchange/bob@example.org/Kalender%20%27Privat%27%20%22%252%25%22/"},
      {"no way out of the folder", L"..", L"../../public", false, "/exchange/%2E%2E/..%2F..%2Fpublic/"},
      {"letters of any script", L"åsa@example.org", L"Календарь", false,
       "/exchange/%C3%A5sa@example.org/%D0%9A%D0%B0%D0%BB%D0%B5%D0%BD%D0%B4%D0%B0%D1%80%D1%8C/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server.Reset();
    // Written in both cases, because a setting made by one row would otherwise last into the next.
    settings.SetString(L"/general/outlook-2003-compatibility", row.outlook2003 ? L"1" : L"0");
    // A multistatus without responses is a valid answer with no items, enough to complete a
    // request of which only the sending matters here.
    server.Script("SEARCH", "*", FakeAnswer(207, "<multistatus xmlns=\"DAV:\"/>"));
    Outcome outcome;
    auto request = Search(row.mailbox, outcome, row.folder);
    ASSERT_TRUE(WaitFor(outcome));
    const auto sent = server.Requests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(row.path, sent[0].path);
    // The scope carries the same encoded path as the URL, not the names as they were typed.
    EXPECT_EQ(SearchBody(row.path, "2026-12-17 08:00:00", "2026-12-17 12:30:00"), sent[0].body);
  }
}

// Tries each scheme with a stored name and password and with the desktop login. The server is
// reached over plain HTTP, where Basic is allowed because it runs on this machine.
TEST_F(ExchangeRequests, AuthenticateAsTheUserSaysAndNeverSendThePasswordReadable) {
  struct Row {
    const char* name;
    const char* scheme;
    std::wstring user, password;
    long status;
    const char* authorization;  // how the last request began its Authorization; "" for none
  };
  // The status tells whether the server accepted the login. In the Digest row with "EXAMPLE:asa"
  // the name holds a colon, as does its password, and neither may be split there. With an empty
  // name and password there is nothing to offer to Basic, so the 401 stands, while a server that
  // asks for no login answers 200.
  const Row rows[] = {
      {"Basic", "basic", L"asa", L"secret", 200, "Basic "},
      {"Basic with a wrong password", "basic", L"asa", L"guess", 401, "Basic "},
      {"Digest", "digest", L"asa", L"secret", 200, "Digest "},
      {"Digest with a wrong password", "digest", L"asa", L"guess", 401, "Digest "},
      {"a colon in the name stays in the name", "digest", L"EXAMPLE:asa", L"se:cret", 200, "Digest "},
      {"the desktop login offers no password", "basic", L"", L"", 401, ""},
      {"the desktop login where nobody asks", "none", L"", L"", 200, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server.Reset();
    // Gives the server the row's scheme and the two users it accepts. It has to follow Reset,
    // which would clear it.
    SetExchange(std::string(R"("auth": {"scheme": ")") + row.scheme +
                R"(", "users": {"asa": "secret", "EXAMPLE:asa": "se:cret"}})");
    Outcome outcome;
    exchange::ExchangeWsGetAvailability request(account, Url(), row.user, row.password, At("2026-12-17 08:00:00"),
                                                At("2026-12-17 12:30:00"), {L"bob@example.org"}, true, 600,
                                                outcome.Completed(), outcome.Failed(), timers);
    ASSERT_TRUE(WaitFor(outcome));
    EXPECT_EQ(row.status, outcome.status);
    const auto sent = server.Requests();
    ASSERT_FALSE(sent.empty());
    // A login by challenge can take more than one request, so the last one shows what was finally
    // offered. The start of the header is compared because the rest differs from run to run with
    // Digest.
    const std::string authorization = sent.back().Header("Authorization").value_or("");
    EXPECT_EQ(row.authorization, authorization.substr(0, std::string(row.authorization).size()));
    // Digest proves knowledge of the password by a hash, so its text may not appear in the header
    // of any request of the exchange, including the early ones.
    if (!row.password.empty() && std::string(row.scheme) == "digest") {
      for (const auto& each : sent) {
        EXPECT_EQ(std::string::npos, each.Header("Authorization").value_or("").find(brisol::WideToUtf8(row.password)));
      }
    }
    if (row.status == 200) {
      // The body went again with the answer to the challenge.
      EXPECT_NE(std::string::npos, sent.back().body.find("<Address>bob@example.org</Address>"));
      EXPECT_EQ((Users{{L"bob@example.org", {L"09:00-10:00 1", L"11:00-12:00 1"}}}), Describe(request.GetUsers()));
    }
  }
}

// The desktop login is the user's Kerberos ticket: a realm of the test's
// own, and the fake server taking Negotiate with the web service's key.
TEST_F(ExchangeRequests, TheDesktopLoginIsTheUsersKerberosTicket) {
  // The test needs a key distribution centre it can start itself. On a machine without one it is
  // skipped, not failed.
  if (!testsupport::KerberosRealm::Available()) {
    GTEST_SKIP() << "no Kerberos KDC on this machine (scripts/install-deps.sh installs it)";
  }
  testsupport::KerberosRealm realm(temp.Path() / "kerberos");
  // Started within the realm's environment, where it finds its key.
  boost::filesystem::create_directories(temp.Path() / "kerberized");
  // A server of its own, since the fixture's was started before the realm existed and could not
  // find the service's key.
  testsupport::FakeServer kerberized(temp.Path() / "kerberized");
  // Puts the server on Negotiate with the realm's user as the accepted one and gives it the common
  // calendars, so that a successful login can be told by bob's periods.
  kerberized.SetState(std::string(R"({"exchange": {"auth": {"scheme": "negotiate", "users": {")") +
                      testsupport::KerberosRealm::kUser + R"(": ""}}, "mailboxes": )" + exchangetest::kCalendars +
                      "}}");
  // The service is HTTP/localhost.
  const std::wstring url = L"http://localhost:" + std::to_wstring(kerberized.Port());
  struct Row {
    const char* name;
    bool ticket;
    std::wstring user, password;
    long status;
    const char* authorization;
  };
  // The ticket is used only when name and password are both empty. In the last row a valid ticket
  // is at hand, yet the stored name and password are what counts. They do not fit Negotiate, so
  // the server's 401 is reported.
  const Row rows[] = {
      {"with the user's ticket", true, L"", L"", 200, "Negotiate "},
      {"without a ticket", false, L"", L"", 401, ""},
      {"a stored password is not the desktop login", true, L"alice", L"secret", 401, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Login and logout act on the realm, which all rows share, so every row sets the state it
    // needs.
    if (row.ticket) {
      realm.Login();
    } else {
      realm.Logout();
    }
    Outcome outcome;
    exchange::ExchangeWsGetAvailability request(account, url, row.user, row.password, At("2026-12-17 08:00:00"),
                                                At("2026-12-17 12:30:00"), {L"bob@example.org"}, true, 600,
                                                outcome.Completed(), outcome.Failed(), timers);
    ASSERT_TRUE(WaitFor(outcome));
    EXPECT_EQ(row.status, outcome.status);
    // This server is not reset between the rows. Its list grows, and the last entry belongs to the
    // request just awaited.
    const std::string authorization = kerberized.Requests().back().Header("Authorization").value_or("");
    EXPECT_EQ(row.authorization, authorization.substr(0, std::string(row.authorization).size()));
    if (row.status == 200) {
      EXPECT_EQ((Users{{L"bob@example.org", {L"09:00-10:00 1", L"11:00-12:00 1"}}}), Describe(request.GetUsers()));
    }
  }
}

}  // namespace
