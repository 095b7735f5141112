/*
 * Tests the call-log reader on literal documents and the manager against a fake HTTP server. The
 * reader tests call Read directly and compare flags and ids. The manager tests share Rig, which
 * points the account at the server, records each signal as a short text and replaces the timer
 * source by a manual one. The network runs on the real main loop, but a queued follow-up update
 * starts when a test advances the manual timers, as Drain does. That lets a test look at the state
 * between two updates.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/doubles/rest_account_double.h"
#include "engine/eventlog/event_log_manager.h"
#include "engine/eventlog/event_log_request.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace event_log_test {

using namespace std::chrono_literals;
using testsupport::FakeAnswer;

// Joins the ids in list order, as in "3,12,7"; an empty list gives an empty text, so order and
// count are checked in one comparison.
std::string Ids(const mdl::LogEventList& events) {
  std::string text;
  for (const auto& event : events) text += (text.empty() ? "" : ",") + brisol::WideToUtf8(event.id);
  return text;
}

struct ReadCase {
  const char* what;
  std::string body;
  // Expected independently of read: the log that is cut short is complete by its root attribute
  // and yet not read.
  bool complete;
  bool read;
  std::string ids;
};

// Which call logs are whole, which entries they give, and when a document
// counts as read.
TEST(EventLogRequestTest, ReadsTheCallLogsEntriesAndWhetherItIsWhole) {
  // Shared by the cases that differ in the root element alone, so a difference in their results
  // comes from the root.
  const std::string two = "<log><id>1</id></log><log><id>2</id></log>";
  const std::vector<ReadCase> cases = {
      {"a whole log", "<calllog partial=\"false\">" + two + "</calllog>", true, true, "1,2"},
      {"a partial log", "<calllog partial=\"true\">" + two + "</calllog>", false, true, "1,2"},
      {"no partial attribute", "<calllog>" + two + "</calllog>", false, true, "1,2"},
      {"False is not false", "<calllog partial=\"False\">" + two + "</calllog>", false, true, "1,2"},
      {"another root", "<history partial=\"false\">" + two + "</history>", false, false, ""},
      {"entries only inside the log",
       "<calllog partial=\"false\"><log><id>1</id><log><id>9</id></log></log><x><log><id>8</id></log></x></calllog>",
       true, true, "1"},
      {"a log cut short keeps the entries before", "<calllog partial=\"false\"><log><id>1</id></log><log><id>2", true,
       false, "1"},
      {"an empty answer", "", false, false, ""},
  };
  for (const ReadCase& c : cases) {
    eventlog::LogEvents result;
    eventlog::EventLogRequest::Read(c.body, result);
    EXPECT_EQ(result.complete, c.complete) << c.what;
    EXPECT_EQ(result.read, c.read) << c.what;
    EXPECT_EQ(Ids(result.events), c.ids) << c.what;
  }
}

// The first entry mixes in traps: an escaped ampersand, blanks around texts, a repeated id, a
// "uri" outside "remote-party" and a "name" inside it. The other three hold spellings of isRead
// that must not count as true.
TEST(EventLogRequestTest, ReadsTheTextsOfAnEntryExactly) {
  eventlog::LogEvents result;
  eventlog::EventLogRequest::Read(
      "<calllog partial=\"false\"><log date=\"2024-05-02\" time=\"\"><type>missed</type><name>Bob &amp; Co</name>"
      "<destination>alice</destination><duration> 0 </duration><id>1</id><id>7</id><isRead> true </isRead>"
      "<uri>sip:direct@x</uri><remote-party><uri>sip:bob@127.0.0.1</uri><name>no</name></remote-party></log>"
      "<log><isRead>TRUE</isRead></log><log><isRead>1</isRead></log><log><isRead/></log></calllog>",
      result);
  ASSERT_EQ(result.events.size(), 4u);
  const mdl::LogEvent& first = result.events.front();
  // The second of the two id elements replaces the first.
  EXPECT_EQ(first.id, L"7");
  EXPECT_EQ(first.type, L"missed");
  EXPECT_EQ(first.date, L"2024-05-02");
  EXPECT_EQ(first.time, L"");
  EXPECT_EQ(first.name, L"Bob & Co");
  EXPECT_EQ(first.destination, L"alice");
  // The document has " 0 "; the blanks are gone by the time the text reaches the token.
  EXPECT_EQ(first.duration, L"0");
  // Neither the "uri" directly under "log" nor the "name" beside this one may leak into the
  // entry's fields.
  EXPECT_EQ(first.remotePartyUri, L"sip:bob@127.0.0.1");
  EXPECT_TRUE(first.isRead);
  for (auto it = std::next(result.events.begin()); it != result.events.end(); ++it) EXPECT_FALSE(it->isRead);
  // Read again, nothing is there twice.
  eventlog::EventLogRequest::Read("<calllog><log><id>1</id></log></calllog>", result);
  EXPECT_EQ(Ids(result.events), "1");
}

// The last two parts match the user key "example.org/alice" in the state that Serve sets.
const char kPath[] = "/api/calllog/example.org/alice";

// One manager, started and connected to a fake server. Each signal adds one text to seen: "+" and
// the ids for added events, "-" and the ids for removed ones, so the order between the two signals
// is recorded as well.
struct Rig {
  Rig() {
    // The address has to be configured before the first Update, which would otherwise be dropped.
    rest.Configure("<history-url>" + server.Url(kPath) + "</history-url>");
    added = manager.ConnectOnEventsAdded([this](mdl::LogEventList events) { seen.push_back("+" + Ids(events)); });
    removed = manager.ConnectOnEventsRemoved([this](mdl::LogEventList events) { seen.push_back("-" + Ids(events)); });
    manager.Start();
  }
  // Takes the entries as JSON objects joined by commas; an empty text gives a user with an empty
  // log.
  void Serve(const std::string& events) {
    server.SetState(R"({"callLog": {"users": {"example.org/alice": [)" + events + "]}}}");
  }
  // The query strings in the order the server received them, which shows both what was sent and
  // when the next update started.
  std::vector<std::string> Queries() const {
    std::vector<std::string> queries;
    for (const auto& request : server.RequestsTo(kPath)) queries.push_back(request.query);
    return queries;
  }
  // Advances the manual timers by 0 ms before each check, so the 0 ms timer between two updates
  // fires. A plain RunLoopUntil leaves that timer pending.
  bool Drain(const std::function<bool()>& done) {
    return testsupport::RunLoopUntil([&] {
      timers.Advance(0);
      return done();
    }, 10s);
  }

  // The order of these members matters: the server is built from temp's path, and the manager
  // keeps references to the account and the timers, so those must be built before it and destroyed
  // after it.
  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  doubles::RestAccountDouble rest;
  testsupport::ManualTimerSource timers;
  mdl::EventLogManager manager{rest.account, timers};
  std::vector<std::string> seen;
  mdl::IEventLogManager::EventsSignal::Connection added, removed;
};

// One entry of the server's state as JSON; more, when given, has to begin with a comma.
std::string Event(int id, const std::string& more = "") {
  return "{\"id\": \"" + std::to_string(id) + "\", \"type\": \"missed\"" + more + "}";
}

// The queries of each kind of update, each sent after the one before was
// answered (and with the newest id that answer gave), from the timer.
TEST(EventLogManagerTest, UpdatesGoOneAfterTheOtherWithTheNewestId) {
  Rig r;
  // The highest id stands in the middle, so a manager that took the first or the last entry as the
  // newest would send 3 or 7 instead of 12.
  r.Serve(Event(3) + "," + Event(12) + "," + Event(7));
  // This one is sent at once; the three after it are queued and return true without a request.
  EXPECT_TRUE(r.manager.Update(mdl::IEventLogManager::UpdateNewer));
  EXPECT_TRUE(r.manager.Update(mdl::IEventLogManager::UpdateNewer));
  EXPECT_TRUE(r.manager.Update(mdl::IEventLogManager::UpdateRead));
  EXPECT_TRUE(r.manager.Update(mdl::IEventLogManager::UpdateRemoved));
  // Waits without touching the timers, so the second update stays queued although the first has
  // been answered.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !r.seen.empty(); }));
  // Gives a request that was wrongly sent early the time to reach the server and be counted.
  testsupport::RunLoopFor(50ms);
  EXPECT_EQ(r.Queries().size(), 1u) << "the next waits for the timer";
  // The fourth query alone is not enough, since its answer may still be on the way; the empty list
  // shows that it was handled.
  ASSERT_TRUE(r.Drain([&] { return r.Queries().size() == 4 && r.timers.Pending() == 0 && r.manager.GetEventCount() == 0; }));
  EXPECT_EQ(r.Queries(), (std::vector<std::string>{"update_type=UPDATE_TYPE_GET_AFTER",
                                                   "update_type=UPDATE_TYPE_GET_AFTER&id=12",
                                                   "update_type=UPDATE_TYPE_READ&id=12",
                                                   "update_type=UPDATE_TYPE_REMOVED&id=12"}));
  EXPECT_EQ(r.server.RequestsTo(kPath).at(0).Header("Accept"), "text/xml");
  // The whole log, read, and then removed: the entries as read replace those
  // held, and the last whole log is empty.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"+3,12,7", "-3,12,7", "+3,12,7", "-3,12,7"}));
}

// Without a held id, the read and removed updates still carry an "id" parameter with no value,
// while the update for newer events leaves it out.
TEST(EventLogManagerTest, WithNothingHeldReadAndRemovedSendAnEmptyId) {
  Rig r;
  r.Serve("");
  r.manager.Update(mdl::IEventLogManager::UpdateRead);
  r.manager.Update(mdl::IEventLogManager::UpdateRemoved);
  r.manager.Update(mdl::IEventLogManager::UpdateNewer);
  ASSERT_TRUE(r.Drain([&] { return r.Queries().size() == 3 && r.timers.Pending() == 0; }));
  // The last query has been received but perhaps not answered; the wait lets a wrong signal show
  // up before seen is checked.
  testsupport::RunLoopFor(50ms);
  EXPECT_EQ(r.Queries(), (std::vector<std::string>{"update_type=UPDATE_TYPE_READ&id=",
                                                   "update_type=UPDATE_TYPE_REMOVED&id=",
                                                   "update_type=UPDATE_TYPE_GET_AFTER"}));
  EXPECT_TRUE(r.seen.empty());
}

struct DiffCase {
  const char* what;
  FakeAnswer answer;
  // The signals expected from the second answer alone, in order; empty when the log must stay as
  // it was.
  std::vector<std::string> seen;
  // The ids expected in the manager afterwards, in list order.
  std::string held;
};

// What a second answer does to the log held from a whole first one.
TEST(EventLogManagerTest, AnswersChangeTheLogByWhatTheySay) {
  const std::string whole = "<calllog partial=\"false\"><log><id>1</id></log><log><id>2</id></log></calllog>";
  const std::vector<DiffCase> cases = {
      {"the same whole log", FakeAnswer(200, whole), {}, "1,2"},
      {"one new, one gone",
       FakeAnswer(200, "<calllog partial=\"false\"><log><id>2</id></log><log><id>3</id></log></calllog>"),
       {"-1", "+3"}, "2,3"},
      {"a partial log repeating what is held",
       FakeAnswer(200, "<calllog partial=\"true\"><log><id>2</id></log><log><id>4</id></log></calllog>"), {"+4"},
       "1,2,4"},
      {"a partial log with a changed entry",
       FakeAnswer(200, "<calllog partial=\"true\"><log><id>2</id><isRead>true</isRead></log></calllog>"),
       {"-2", "+2"}, "1,2"},
      {"a broken whole log", FakeAnswer(200, "<calllog partial=\"false\"><log><id>2</id></log><log>"), {}, "1,2"},
      {"no call log at all", FakeAnswer(200, "<html/>"), {}, "1,2"},
      {"a failed download", FakeAnswer(500, whole), {}, "1,2"},
  };
  for (const DiffCase& c : cases) {
    Rig r;
    // The first request gets the whole log, the second the answer under test. Each case has its
    // own Rig, so nothing is carried over.
    r.server.Script("GET", kPath, {FakeAnswer(200, whole), c.answer});
    r.manager.Update(mdl::IEventLogManager::UpdateAll);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.seen.size() == 1; })) << c.what;
    // Drops the "+1,2" of the first answer.
    r.seen.clear();
    // The queue is empty again by now, so this is sent directly and the manual timers need no
    // advance.
    r.manager.Update(mdl::IEventLogManager::UpdateNewer);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.Queries().size() == 2; })) << c.what;
    // Several cases expect no signal at all, so there is no event to wait for; a fixed time lets
    // the answer be handled.
    testsupport::RunLoopFor(100ms);
    EXPECT_EQ(r.seen, c.seen) << c.what;
    EXPECT_EQ(Ids(r.manager.GetEvents()), c.held) << c.what;
  }
}

// Without a call-log address an update is dropped, so the next ones are
// not held behind it; a stop cancels the download under way.
TEST(EventLogManagerTest, AnUnsendableUpdateIsDroppedAndStopCancelsTheDownload) {
  Rig r;
  // Takes away the address that Rig configured.
  r.rest.Configure("");
  EXPECT_FALSE(r.manager.Update(mdl::IEventLogManager::UpdateAll));
  r.rest.Configure("<history-url>" + r.server.Url(kPath) + "</history-url>");
  r.Serve(Event(1));
  // Returning true is not enough to show that the dropped update is gone, since a queued one
  // returns true as well. The signal awaited next proves that this one was really sent.
  EXPECT_TRUE(r.manager.Update(mdl::IEventLogManager::UpdateAll));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.seen.size() == 1; }));

  // The delay keeps the download open, so that Stop comes after the server has the request and
  // before the answer.
  r.server.Script("GET", kPath, FakeAnswer(200, "<calllog partial=\"false\"><log><id>5</id></log></calllog>").Delay(300));
  r.manager.Update(mdl::IEventLogManager::UpdateAll);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.Queries().size() == 2; }));
  r.seen.clear();
  r.manager.Stop();
  // Stopping reports the held event as removed; event 5 of the pending answer must not appear.
  EXPECT_EQ(r.seen, std::vector<std::string>{"-1"});
  // Refused because the service no longer runs, although the address is still configured.
  EXPECT_FALSE(r.manager.Update(mdl::IEventLogManager::UpdateAll));
  // Longer than the 300 of the delayed answer, so a download that survived the stop would have
  // shown itself.
  testsupport::RunLoopFor(600ms);
  EXPECT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.manager.GetEventCount(), 0u);
}

}  // namespace event_log_test
