// The presence schedule: its documents and its requests to the server (the
// fake server).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "engine/http/http_manager.h"
#include "engine/presence/presence_document.h"
#include "engine/presence/presence_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "presence_account.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using boost::posix_time::time_from_string;
using mdl::presence::Presence;
using mdl::presence::PresenceDocument;
using mdl::presence::Recurrence;
using testsupport::FakeAnswer;

// The serialized document starts with exactly this text. As an array its size includes the closing
// null character, which is why one is subtracted wherever it is cut off.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// Serializes a document with a single presence and drops the declaration, so the expected texts
// below can start at the presence element, which is the root here.
std::string Written(const Presence& presence) {
  auto document = boost::make_shared<PresenceDocument>();
  document->presences.push_back(boost::make_shared<Presence>(presence));
  return mdl::presence::SerializePresenceDocument(document).substr(sizeof kDeclaration - 1);
}

TEST(PresenceDocumentTest, WritesWhatIsGivenInItsOrder) {
  // A presence with nothing set still writes its name, though empty, and its source; the other
  // fields leave no element.
  Presence bare;
  EXPECT_EQ(Written(bare), "<presence><name></name><source>INTERNAL</source></presence>");

  Presence full;
  full.name = L"Trip <Berlin> & back";
  full.priority = 7;
  full.modifiable = false;
  full.activity = L"away";
  full.role = L"sales";
  full.start = time_from_string("2024-02-05 08:00:00");
  full.end = time_from_string("2024-02-05 17:00:00");
  full.note = L"n";
  full.tzid = L"Europe/Berlin";
  full.recurrence->frequency = Recurrence::Weekly;
  full.recurrence->until = time_from_string("2024-03-01 00:00:00");
  full.recurrence->count = 4;
  // Each bit is a weekday: bit 1 is written as MO and bit 5 as FR.
  full.recurrence->byDay = (1u << 1) | (1u << 5);
  // A priority of 7 is written as true, so the number itself is lost. The count of 4 is left out
  // because the rule also has an end date.
  EXPECT_EQ(Written(full),
            "<presence><name>Trip &lt;Berlin&gt; &amp; back</name><priority>true</priority><source>INTERNAL</source>"
            "<modifiable>false</modifiable><activity>away</activity><role>sales</role>"
            "<dt-start>2024-02-05T08:00:00Z</dt-start><dt-end>2024-02-05T17:00:00Z</dt-end><note>n</note>"
            "<tzid>Europe/Berlin</tzid><recur><freq>WEEKLY</freq><until>2024-03-01T00:00:00Z</until>"
            "<byday>MO,FR</byday></recur></presence>");

  Presence daily;
  daily.source = Presence::Calendar;
  daily.recurrence->frequency = Recurrence::Daily;
  daily.recurrence->count = 3;
  // The day is set to show that it is not written for a daily rule. The count does appear this
  // time, as there is no end date.
  daily.recurrence->byDay = 1u;
  EXPECT_EQ(Written(daily),
            "<presence><name></name><source>CALENDAR</source><recur><freq>DAILY</freq><count>3</count></recur>"
            "</presence>");
}

TEST(PresenceDocumentTest, ReadsTheServersAnswerAndItsOccurrences) {
  // Well-formed parts are mixed with values that do not read: a date "soon", a priority "true", a
  // source "OTHER", a weekday "XX" and an instance without times. Each of them has to be handled
  // without losing the rest of the document.
  const std::string answer =
      "<presences xmlns=\"urn:x\" calendar-sync-status=\"calendar-sync-failed\" "
      "calendar-sync-end-date=\"2024-02-01T00:00:00Z\" external-sync-enddate=\"soon\">"
      "<presence presenceId=\"1\"><name>Daily</name><priority>true</priority><source>OTHER</source>"
      "<recur><freq>DAILY</freq></recur><instances><instance instanceId=\"a\"><dt-start>2024-02-01T08:00:00Z"
      "</dt-start><dt-end>2024-02-01T09:00:00Z</dt-end></instance><instance instanceId=\"b\"/></instances>"
      "<dt-start>2024-02-01T08:00:00Z</dt-start><private>yes</private></presence>"
      "<presence presenceId=\"2\"><priority>-3</priority><instances/><recur><freq>WEEKLY</freq>"
      "<byday>MO,XX,SA</byday><count>9</count></recur></presence>"
      "<presence presenceId=\"3\"><source>CALENDAR</source><busyType>OOF</busyType></presence></presences>";
  PresenceDocument document;
  // The result is false although all three presences are read below, so false does not mean that
  // the document was left empty.
  EXPECT_FALSE(mdl::presence::ReadPresenceDocument(answer, document));
  EXPECT_EQ(document.calendarSyncStatus, std::optional<int>(PresenceDocument::Failed));
  EXPECT_EQ(document.calendarSyncEndDate, time_from_string("2024-02-01 00:00:00"));
  // A date that cannot be read becomes not-a-date-time; it neither throws nor stops the reading.
  EXPECT_TRUE(document.externalSyncEndDate.is_not_a_date_time());
  ASSERT_EQ(document.presences.size(), 3u);
  const Presence& daily = *document.presences[0];
  // "true" is not a number, so the priority stays unset, while the -3 of the second presence is
  // read. A source that is not known falls back to Internal.
  EXPECT_FALSE(daily.priority.has_value());
  EXPECT_EQ(daily.source, Presence::Internal);
  EXPECT_EQ(daily.recurrence->frequency, Recurrence::None) << "a rule before the instances is lost";
  // "yes" does not count as true, but the element was there, so the value is set to false and not
  // left empty.
  EXPECT_EQ(daily.isPrivate, std::optional<bool>(false));
  const Presence& weekly = *document.presences[1];
  EXPECT_EQ(weekly.priority, std::optional<int>(-3));
  // The unknown day XX is skipped and the days around it are kept: MO is bit 1 and SA is bit 6.
  EXPECT_EQ(weekly.recurrence->byDay, std::optional<unsigned>((1u << 1) | (1u << 6)));
  EXPECT_FALSE(weekly.recurrence->count.has_value());
  EXPECT_EQ(document.presences[2]->source, Presence::Calendar);
  EXPECT_EQ(document.presences[2]->busyType, std::optional<std::wstring>(L"OOF"));

  // The instances count when the presence repeats.
  document.presences[0]->recurrence->frequency = Recurrence::Daily;
  // Worked through: the daily presence gives its instances a and b, the weekly one has an empty
  // list and gives none, and the third does not repeat and counts once itself, so 2 + 0 + 1 = 3.
  const auto occurrences = document.GetAllOccurrences();
  ASSERT_EQ(occurrences.size(), 3u) << "two instances, none of the weekly one, and the calendar entry";
  EXPECT_EQ(occurrences[0]->instanceId, std::optional<std::wstring>(L"a"));
  EXPECT_EQ(occurrences[0]->seriesStart, time_from_string("2024-02-01 08:00:00"));
  // The daily presence has no end of its own, so this value comes from the instance.
  EXPECT_EQ(occurrences[0]->end, time_from_string("2024-02-01 09:00:00"));
  // Instance b has no times, yet it is still listed, with a start that is not a date.
  EXPECT_TRUE(occurrences[1]->start.is_not_a_date_time());
}

class PresenceManagerTest : public testing::Test {
 protected:
  // The domain is example.org here, not the helper's default. Together with the configured base
  // /schedule it makes up the path that the tests script.
  PresenceManagerTest() {
    settings_.values[L"/server/user-name"] = L"alice";
    settings_.values[L"/server/user-pwd"] = L"secret";
    account_.Configure(presencetest::UserInfo(
        "", "<presence-uri>" + server_.Url("/schedule") + "</presence-uri>", "example.org"));
  }

  struct Result {
    // Empty until the slot has run. Zero is a status that can really be reported, so it could not
    // stand for "no answer yet".
    std::optional<long> status;
    boost::shared_ptr<PresenceDocument> document;
  };
  // The slot writes through a reference, so the result must outlive the connection. The tests
  // declare the result first and the connection after it, which destroys them in the right order.
  mdl::presence::IPresenceManager::ResultSignal::Slot Into(Result& result) {
    return [&result](long status, boost::shared_ptr<PresenceDocument> document) {
      result.status = status;
      result.document = document;
    };
  }
  // Returns at once if the result already has a status, so each request that is waited for needs a
  // result of its own.
  bool Wait(const Result& result) {
    return testsupport::RunLoopUntil([&] { return result.status.has_value(); }, 10s);
  }

  // The account refers to the engine and the settings, and the server to the temporary directory,
  // so these come first. The managers are local to the tests and are gone before any of these
  // members.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine_{http_};
  httptest::FakeSettings settings_;
  presencetest::PresenceAccount account_{engine_, settings_};
};

const char kPresences[] = "/schedule/example.org/bob@example.org/presence";

TEST_F(PresenceManagerTest, AsksForAPeriodOrAMonthWithTheUsersContactTicket) {
  server_.Script("GET", kPresences, FakeAnswer(200, "<presences><presence presenceId=\"7\"/></presences>"));
  auto manager = std::make_unique<mdl::presence::PresenceManager>(account_);
  Result period;
  // The request made with 3 as its last argument carries eventType=PRESENCE in its query; the one
  // for a month, which passes no such argument, has no eventType.
  auto c1 = manager->GetPresences(L"bob@example.org", time_from_string("2024-02-01 10:00:00"),
                                  time_from_string("2024-02-02 10:00:00"), Into(period), 3);
  ASSERT_TRUE(Wait(period));
  EXPECT_EQ(*period.status, 200);
  ASSERT_EQ(period.document->presences.size(), 1u);
  EXPECT_EQ(period.document->presences[0]->presenceId, L"7");
  Result month;
  auto c2 = manager->GetPresencesOfMonth(L"bob@example.org", 2024, 2, Into(month));
  ASSERT_TRUE(Wait(month));
  const auto asked = server_.RequestsTo(kPresences);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].query,
            "t=TICKET3&startDate=2024-02-01T10:00:00Z&endDate=2024-02-02T10:00:00Z&expandRecurrence=true"
            "&eventType=PRESENCE");
  // The month runs from its first second to its last. February 2024 is in a leap year, so the end
  // is 23:59:59 on the 29th.
  EXPECT_EQ(asked[1].query,
            "t=TICKET3&startDate=2024-02-01T00:00:00Z&endDate=2024-02-29T23:59:59Z&expandRecurrence=true");
  // A month of 13 is refused by an exception inside the call, not by a status given to the slot.
  EXPECT_THROW(manager->GetPresencesOfMonth(L"bob", 2024, 13, Into(month)), std::out_of_range);
}

// A new presence is created (POST), a known one changed (PUT), a calendar
// one deleted with its start; an answer that does not read is a 500.
TEST_F(PresenceManagerTest, SavesCreatesOrChangesAndDeletesWithTheStartOfACalendarEntry) {
  server_.Script("POST", kPresences, FakeAnswer(201, "<presences><presence presenceId=\"42\"/></presences>"));
  // The body breaks off in the middle of a tag, although the status is 200.
  server_.Script("PUT", std::string(kPresences) + "/42", FakeAnswer(200, "<presences><presence"));
  server_.Script("DELETE", std::string(kPresences) + "/42", FakeAnswer(200));
  auto manager = std::make_unique<mdl::presence::PresenceManager>(account_);
  auto document = boost::make_shared<PresenceDocument>();
  document->presences.push_back(boost::make_shared<Presence>());
  document->presences[0]->name = L"Lunch";
  Result created;
  auto c1 = manager->SavePresence(L"bob@example.org", document, Into(created));
  ASSERT_TRUE(Wait(created));
  EXPECT_EQ(*created.status, 201);
  EXPECT_EQ(created.document->presences.at(0)->presenceId, L"42");
  EXPECT_EQ(server_.RequestsTo(kPresences).at(0).body, mdl::presence::SerializePresenceDocument(document));

  // The identifier makes the difference between the two saves: the same document now goes as a PUT
  // to the path that ends in /42.
  document->presences[0]->presenceId = L"42";
  Result changed;
  auto c2 = manager->SavePresence(L"bob@example.org", document, Into(changed));
  ASSERT_TRUE(Wait(changed));
  // The server said 200, but its body could not be read, so the caller is told 500 in its place.
  EXPECT_EQ(*changed.status, 500);

  // The deletion names the start because the source is Calendar, so both fields are set before the
  // call.
  document->presences[0]->source = Presence::Calendar;
  document->presences[0]->start = time_from_string("2024-02-01 12:00:00");
  Result deleted;
  auto c3 = manager->DeletePresence(L"bob@example.org", document->presences[0], Into(deleted));
  ASSERT_TRUE(Wait(deleted));
  EXPECT_EQ(*deleted.status, 200);
  // An answer without a body still gives the caller a document, one with no presences in it.
  EXPECT_TRUE(deleted.document->presences.empty());
  // The changed and the deleted presence share this path, so the PUT comes first in the list and
  // the DELETE second.
  const auto gone = server_.RequestsTo(std::string(kPresences) + "/42");
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[1].query, "t=TICKET3&startDate=2024-02-01T12:00:00Z");
  // A document without a presence has nothing to save and is refused by an exception inside the
  // call.
  EXPECT_THROW(manager->SavePresence(L"bob", boost::make_shared<PresenceDocument>(), Into(deleted)), std::out_of_range);
}

// A presence in a time zone comes with the zone's wall-clock times made UTC
// by the machine's offset; before it is saved the zone's offset takes the
// place of the machine's.
struct ZoneRow {
  const char* name;
  bool service;  // false: the account has no zone service to ask
  long status;
  // The zone's distance from UTC in milliseconds, positive to the east: 3600000 is one hour ahead.
  long offsetMs;
  // The machine's distance from UTC in minutes with the opposite sign: -60 is a machine one hour
  // east of UTC.
  int biasMinutes;
  const char* savedStart;  // nullptr: not saved
  // The status of the POST when the presence was saved, otherwise that of the zone service, or 0
  // when there is none to ask.
  long reported;
};

class ZoneTest : public PresenceManagerTest, public testing::WithParamInterface<ZoneRow> {};

TEST_P(ZoneTest, MovesAZonesPresenceBeforeSavingIt) {
  const ZoneRow& row = GetParam();
  // Scripted for every row, so a save that should not happen is answered and then found among the
  // requests.
  server_.Script("POST", kPresences, FakeAnswer(201));
  std::vector<std::wstring> asked;
  mdl::presence::PresenceManager manager(
      account_,
      [&](const std::wstring& zone, const boost::posix_time::ptime&, const std::function<void(long, long)>& done) {
        // Noted before the service is looked at, so the row without a service also shows that the
        // zone was asked for once.
        asked.push_back(zone);
        // The empty answer is the only sign that there is no service. The callback is not called
        // in this case, so the manager has to report the outcome itself.
        if (!row.service) return mdl::presence::PresenceManager::ZoneAnswer();
        // The offset is delivered before this function returns, so the manager has to cope with an
        // answer that comes before it holds the connection.
        done(row.status, row.offsetMs);
        return boost::make_shared<boost::signals2::scoped_connection>();
      },
      [&] { return row.biasMinutes; });
  auto document = boost::make_shared<PresenceDocument>();
  document->presences.push_back(boost::make_shared<Presence>());
  document->presences[0]->tzid = L"Europe/Berlin";
  document->presences[0]->start = time_from_string("2024-02-01 12:00:00");
  Result saved;
  auto connection = manager.SavePresence(L"bob@example.org", document, Into(saved));
  ASSERT_TRUE(Wait(saved));
  EXPECT_EQ(*saved.status, row.reported);
  EXPECT_EQ(asked, std::vector<std::wstring>{L"Europe/Berlin"});
  const auto posted = server_.RequestsTo(kPresences);
  // When the offset is not known the presence must not be saved with a time that may be wrong, so
  // no request may reach the server.
  if (!row.savedStart) {
    EXPECT_TRUE(posted.empty());
    return;
  }
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_NE(posted[0].body.find(std::string("<dt-start>") + row.savedStart + "</dt-start>"), std::string::npos)
      << posted[0].body;
}

// The saved start is 12:00 plus the machine's offset minus the zone's. With a bias of -60 and a
// zone at +1 hour that is 12 + 1 - 1 = 12:00, with a bias of 0 it is 12 + 0 - 1 = 11:00, and with
// a zone at -1 hour and a bias of -60 it is 12 + 1 + 1 = 14:00.
INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneTest,
    testing::Values(ZoneRow{"same as the machine", true, 200, 3600000, -60, "2024-02-01T12:00:00Z", 201},
                    ZoneRow{"an hour east of the machine", true, 200, 3600000, 0, "2024-02-01T11:00:00Z", 201},
                    ZoneRow{"two hours west of the machine", true, 200, -3600000, -60, "2024-02-01T14:00:00Z", 201},
                    ZoneRow{"zone service failed", true, 503, 0, 0, nullptr, 503},
                    ZoneRow{"no zone service", false, 0, 0, 0, nullptr, 0}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a test name, so the spaces have
      // to be replaced.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(PresenceManagerTest, WithoutAZoneServiceAZonesPresenceIsNotSavedAndItsCallerHearsSo) {
  // Made without a zone function or a bias, unlike the manager in the zone tests, so it depends on
  // what the account offers.
  auto manager = std::make_unique<mdl::presence::PresenceManager>(account_);
  auto document = boost::make_shared<PresenceDocument>();
  document->presences.push_back(boost::make_shared<Presence>());
  document->presences[0]->tzid = L"Europe/Berlin";
  Result saved;
  auto connection = manager->SavePresence(L"bob@example.org", document, Into(saved));
  // The outcome is known early, but it is told from the loop and not from inside the call, so the
  // caller already has its connection when the slot runs.
  EXPECT_FALSE(saved.status.has_value()) << "answered inside the call";
  ASSERT_TRUE(Wait(saved));
  EXPECT_EQ(*saved.status, 0);
  EXPECT_TRUE(server_.Requests().empty());
}

// Presences unlike each other in every field the server gives back: what
// a save posts, served back as the server's answer, reads into a presence
// that writes the same bytes again. (A priority is written as true or
// false and a count never read: neither can come back as it went.)
TEST_F(PresenceManagerTest, WhatASavePostsComesBackFromTheServerByteForByte) {
  std::vector<Presence> rows(3);
  // Characters that need two and three bytes in UTF-8 stand next to ones that XML has to escape,
  // so a mistake in either step changes the bytes.
  rows[0].name = L"D\u00e9jeuner \u00e0 l'\u00e9tage & <caf\u00e9> \u2615";
  rows[0].activity = L"lunch";
  rows[0].start = time_from_string("2024-02-05 11:30:00");
  rows[0].end = time_from_string("2024-02-05 12:30:00");
  // An empty note is not the same as no note: it has to come back as an empty element. The last
  // row leaves its note unset.
  rows[0].note = L"";
  rows[1].name = L"Weekly sync";
  rows[1].source = Presence::Calendar;
  rows[1].modifiable = false;
  rows[1].deleted = true;
  rows[1].role = L"sales \"east\"";
  rows[1].start = time_from_string("2024-12-31 23:00:00");
  rows[1].note = L"line one\nline two";
  rows[1].recurrence->frequency = Recurrence::Weekly;
  rows[1].recurrence->until = time_from_string("2025-06-30 00:00:00");
  // The first and last bits are included, so a shift by one day in either direction would show.
  rows[1].recurrence->byDay = (1u << 0) | (1u << 3) | (1u << 6);
  rows[2].name = L"";
  rows[2].modifiable = true;
  // An end without a start, to show that the two are written and read independently.
  rows[2].end = time_from_string("2024-02-29 00:00:00");
  rows[2].recurrence->frequency = Recurrence::Yearly;
  auto manager = std::make_unique<mdl::presence::PresenceManager>(account_);
  for (std::size_t n = 0; n < rows.size(); ++n) {
    SCOPED_TRACE(n);
    // The first POST recorded is read below, so the requests of the previous row have to be
    // cleared away.
    server_.Reset();
    server_.Script("POST", kPresences, FakeAnswer(201));
    auto document = boost::make_shared<PresenceDocument>();
    document->presences.push_back(boost::make_shared<Presence>(rows[n]));
    Result saved;
    auto c1 = manager->SavePresence(L"bob@example.org", document, Into(saved));
    ASSERT_TRUE(Wait(saved));
    ASSERT_EQ(*saved.status, 201);
    const std::string posted = server_.RequestsTo(kPresences).at(0).body;
    // The declaration and the bare opening tag are cut off and a tag with an identifier is put in
    // their place. The closing tag still comes from the posted text.
    server_.Script("GET", kPresences,
                   FakeAnswer(200, "<presences><presence presenceId=\"p1\">" +
                                       posted.substr(sizeof kDeclaration - 1 + std::string("<presence>").size()) +
                                       "</presences>"));
    Result read;
    auto c2 = manager->GetPresences(L"bob@example.org", time_from_string("2024-01-01 00:00:00"),
                                    time_from_string("2026-01-01 00:00:00"), Into(read), 0);
    ASSERT_TRUE(Wait(read));
    ASSERT_EQ(*read.status, 200);
    ASSERT_EQ(read.document->presences.size(), 1u);
    EXPECT_EQ(read.document->presences[0]->presenceId, L"p1");
    // The presence that was read carries the identifier p1, which the posted one did not have.
    // That the bytes are still equal shows that the identifier is not written into the body.
    EXPECT_EQ(mdl::presence::SerializePresenceDocument(read.document), posted);
  }
}

}  // namespace
