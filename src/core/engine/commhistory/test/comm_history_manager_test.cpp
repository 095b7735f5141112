/*
 * Tests CommHistoryManager in two ways: by merging parsed listings straight into it, and by full
 * exchanges with a fake HTTP server while the main loop runs. Rig ties server, account, timers and
 * manager together and writes each signal as a short text into updates or errors, which the tests
 * compare. Queued actions start from a timer that moves only when a test advances it, so a test
 * with follow-up requests has to use Drain or advance the timers itself, besides running the loop.
 */
#include "engine/commhistory/comm_history_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "brisolutils/text_conversions.h"
#include "support/doubles/rest_account_double.h"
#include "engine/commhistory/comm_history_request.h"
#include "engine/vcardcache/vcard_cache.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace comm_history_manager_test {

using namespace std::chrono_literals;
using mdl::CommHistoryManager;
using mdl::ICommHistoryManager;
using mdl::commhist::HistoryItems;
using testsupport::FakeAnswer;

// Only the part up to /api/commlog is configured in Rig; the manager adds the domain and the user,
// which match the "example.org/alice" key in Serve.
const char kLog[] = "/api/commlog/example.org/alice";

std::string IdsOf(const HistoryItems& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ",") + std::to_string(item->itemId);
  return text;
}

// A listing item of the fake server's state.
std::string Item(int id, const std::string& type, const std::string& more = "") {
  // The extra fields go in right after the type, so `more` has to start with its own comma.
  return "{\"itemId\": " + std::to_string(id) + ", \"itemType\": \"" + type + "\"" + more + "}";
}

struct Rig {
  Rig() {
    rest.Configure("<comm-log-url>" + server.Url("/api/commlog") + "</comm-log-url>");
    updated = manager.ConnectOnHistoryItemsUpdated(
        [this](const HistoryItems& added, const HistoryItems& removed, const HistoryItems& changed) {
          // A merge that adds 4, drops 1 and 3 and changes 2 is written "+4 -1,3 ~2"; an update
          // with nothing in it is "+ - ~".
          updates.push_back("+" + IdsOf(added) + " -" + IdsOf(removed) + " ~" + IdsOf(changed));
        });
    failed = manager.ConnectOnActionError(
        [this](ICommHistoryManager::Action action, long status) {
          // The action is written as its number: a refresh answered with 503 gives "0 503", a
          // failed clear with 500 gives "3 500".
          errors.push_back(std::to_string(action) + " " + std::to_string(status));
        });
  }
  void Serve(const std::vector<std::string>& items, bool flush = false) {
    std::string list;
    for (const auto& item : items) list += (list.empty() ? "" : ",") + item;
    // Replaces the server's whole state. TICKET2 is the ticket the manager's requests are expected
    // to carry in the queries below.
    server.SetState(std::string(R"({"commLog": {"tickets": ["TICKET2"], "flushCache": )") +
                    (flush ? "true" : "false") + R"(, "users": {"example.org/alice": [)" + list + "]}}}");
  }
  // Until the server has had `count` requests of the log and the manager
  // has dealt with the answers.
  bool WaitFor(std::size_t updatesCount, std::size_t errorsCount = 0) {
    // The counts are totals since the vectors were last cleared, not new arrivals: with one update
    // already there, waiting for the next takes WaitFor(2). The timers stand still meanwhile, so
    // an action waiting for its timer stays queued.
    return testsupport::RunLoopUntil(
        [&] { return updates.size() >= updatesCount && errors.size() >= errorsCount; }, 10s);
  }
  std::vector<testsupport::RecordedRequest> LogRequests() const { return server.RequestsTo(kLog); }
  // Runs the loop, and the manager's timers as they fall due, until `done`.
  bool Drain(const std::function<bool()>& done) {
    return testsupport::RunLoopUntil([&] {
      // Advancing by 0 runs what is due now without moving the clock. It is repeated on each check
      // because the answer to one request is what sets the timer for the next.
      timers.Advance(0);
      return done();
    }, 10s);
  }

  // The order of these members matters: each is built from ones above it (server from temp,
  // manager from the account and the timers), and they are destroyed in reverse.
  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  doubles::RestAccountDouble rest;
  testsupport::ManualTimerSource timers;
  CommHistoryManager manager{rest.account, timers};
  std::vector<std::string> updates, errors;
  ICommHistoryManager::ItemsUpdatedSignal::Connection updated;
  ICommHistoryManager::ActionErrorSignal::Connection failed;
};

// A listing merged into what is held: which entries are added, dropped and
// changed, by filter, by where the query started and by the server's flag.
TEST(CommHistoryMergeTest, PrunesOnlyWhenTheListingIsWholeForTheFilter) {
  // `since` is the id the query started from, 0 for a whole listing. `total` counts the held
  // entries of every type, whether the filter shows them or not.
  struct Case {
    const char* what;
    ICommHistoryManager::FilterState filter;
    std::int64_t since;
    bool flush;
    std::string listing;
    std::string update;
    std::size_t total;
  };
  const std::string held = "<historyItem><itemId>1</itemId><itemType>MISSED_CALL</itemType></historyItem>"
                           "<historyItem><itemId>2</itemId><itemType>INCOMING_CALL</itemType></historyItem>"
                           "<historyItem><itemId>3</itemId><itemType>VOICEMAIL</itemType></historyItem>";
  const std::string listing = "<historyItem><itemId>2</itemId><itemType>INCOMING_CALL</itemType></historyItem>"
                              "<historyItem><itemId>4</itemId><itemType>MISSED_CALL</itemType></historyItem>";
  // The listing names 2 and 4 while 1, 2 and 3 are held. Where it counts as whole, 1 and 3 go and
  // two entries remain; otherwise 4 is just added, which makes four. Added and changed entries are
  // reported only if they pass the filter, removed ones regardless: the last case reports 1 and 3
  // as gone although the inbox shows neither.
  const std::vector<Case> cases = {
      {"all types from the start", ICommHistoryManager::FilterAllTypes, 0, false, listing, "+4 -1,3 ~2", 2},
      {"the log from the start", ICommHistoryManager::FilterLog, 0, false, listing, "+4 -1,3 ~2", 2},
      {"missed calls are never the whole list", ICommHistoryManager::FilterMissedCalls, 0, false, listing, "+4 - ~",
       4},
      {"the inbox neither", ICommHistoryManager::FilterInbox, 0, false, listing, "+ - ~", 4},
      {"newer entries only", ICommHistoryManager::FilterAllTypes, 3, false, listing, "+4 - ~2", 4},
      {"unless the server says so", ICommHistoryManager::FilterInbox, 3, true, listing, "+ -1,3 ~", 2},
  };
  for (const Case& c : cases) {
    Rig r;
    r.manager.SetFilter(c.filter, false);
    mdl::commhist::HistoryDocument document;
    ASSERT_TRUE(mdl::CommHistoryRequest::ParseDocument("<communicationLog><historyItems>" + held +
                                                           "</historyItems></communicationLog>",
                                                       document));
    r.manager.MergeDocument(document, 0);
    // Setting the filter and the first merge have left their own texts, which the comparison below
    // must not see.
    r.updates.clear();
    mdl::commhist::HistoryDocument next;
    ASSERT_TRUE(mdl::CommHistoryRequest::ParseDocument(
        "<communicationLog><flushCache>" + std::string(c.flush ? "true" : "false") + "</flushCache><historyItems>" +
            c.listing + "</historyItems></communicationLog>",
        next));
    r.manager.MergeDocument(next, c.since);
    // Comparing the whole vector also checks that one merge sends exactly one update, even one
    // with nothing in it.
    EXPECT_EQ(r.updates, std::vector<std::string>{c.update}) << c.what;
    EXPECT_EQ(r.manager.GetTotalCount(), c.total) << c.what;
    // The last id is taken over all held entries: it is 4 under the inbox filter too, which does
    // not show that missed call.
    EXPECT_EQ(r.manager.GetLastItemId(), 4) << c.what;
  }
}

// An entry listed again is the object the views hold, with the server's
// new fields; a voicemail listed after its call is linked to the held call.
TEST(CommHistoryMergeTest, AnEntryListedAgainTakesTheNewFieldsAndLinksAcrossListings) {
  Rig r;
  mdl::commhist::HistoryDocument first, second;
  ASSERT_TRUE(mdl::CommHistoryRequest::ParseDocument(
      "<communicationLog><historyItems><historyItem><itemId>10</itemId><itemType>MISSED_CALL</itemType>"
      "<isSeen>false</isSeen><duration>0</duration></historyItem></historyItems></communicationLog>",
      first));
  r.manager.MergeDocument(first, 0);
  // Taken before the second merge, so that the comparison below can tell an updated object from a
  // replaced one.
  const auto call = r.manager.GetHistoryItem(10);
  ASSERT_TRUE(call);
  ASSERT_TRUE(mdl::CommHistoryRequest::ParseDocument(
      "<communicationLog><historyItems><historyItem><itemId>10</itemId><itemType>MISSED_CALL</itemType>"
      "<isSeen>true</isSeen><duration>3</duration></historyItem><historyItem><itemId>11</itemId>"
      "<itemType>VOICEMAIL</itemType><callItemId>10</callItemId></historyItem></historyItems></communicationLog>",
      second));
  // A query from id 10 is not a whole listing, so this merge can add and change but not prune.
  r.manager.MergeDocument(second, 10);
  EXPECT_EQ(r.updates.back(), "+11 - ~10");
  EXPECT_EQ(r.manager.GetHistoryItem(10), call);
  EXPECT_TRUE(call->isSeen);
  EXPECT_EQ(call->duration, 3);
  EXPECT_TRUE(call->linked);
  // The parser linked voicemail 11 to the second document's own entry 10, which is a different
  // object from the held call. After the merge the links must lead to the held one in both
  // directions, each exactly once.
  ASSERT_EQ(call->relatedItems.size(), 1u);
  EXPECT_EQ(call->relatedItems[0].lock(), r.manager.GetHistoryItem(11));
  ASSERT_EQ(r.manager.GetHistoryItem(11)->relatedItems.size(), 1u);
  EXPECT_EQ(r.manager.GetHistoryItem(11)->relatedItems[0].lock(), call);
}

// A full listing: the request the server gets, word for word, and the
// entries it brings; a new filter shows its part of them at once and lists
// its own types.
TEST(CommHistoryManagerTest, RefreshListsTheFiltersTypesWithTheTicket) {
  Rig r;
  r.Serve({Item(1, "INCOMING_CALL"), Item(2, "VOICEMAIL"), Item(3, "IM")});
  // A refused refresh is not kept for later either: after Start the server sees one request, not
  // two.
  EXPECT_FALSE(r.manager.Refresh(0)) << "not started";
  r.manager.Start();
  EXPECT_TRUE(r.manager.Refresh(0));
  ASSERT_TRUE(r.WaitFor(1));
  // The listing asks for no instant messages.
  EXPECT_EQ(r.updates, std::vector<std::string>{"+1,2 - ~"});
  const auto requests = r.LogRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // The types come in enum order with the ticket last, and IM is left out, which is why entry 3 of
  // the server never arrives.
  EXPECT_EQ(requests[0].query,
            "itemType=INCOMING_CALL&itemType=OUTGOING_CALL&itemType=MISSED_CALL&itemType=VOICEMAIL&itemType=FAX&"
            "itemType=RECORDING&t=TICKET2");
  EXPECT_EQ(requests[0].Header("Accept"), "application/xml; charset=utf-8");

  r.manager.SetFilter(ICommHistoryManager::FilterVoicemail, true);
  // The loop has not run since SetFilter, so this update comes from the entries already held: 1
  // leaves the view, and 2, which stays, is reported as changed.
  EXPECT_EQ(r.updates.back(), "+ -1 ~2");
  // The three updates are the first listing, the filter change and the filtered listing.
  ASSERT_TRUE(r.WaitFor(3));
  EXPECT_EQ(r.LogRequests().back().query, "itemType=VOICEMAIL&t=TICKET2");
  r.updates.clear();
  // Setting the filter already in force does nothing, even with a refresh asked for.
  r.manager.SetFilter(ICommHistoryManager::FilterVoicemail, true);
  EXPECT_TRUE(r.updates.empty());
  EXPECT_EQ(r.LogRequests().size(), 2u);
}

// A listing that fails, or that is no readable document, leaves the
// history as it was: the views hear of the error only.
TEST(CommHistoryManagerTest, AFailedOrUnreadableListingKeepsTheHistory) {
  struct Case {
    const char* what;
    FakeAnswer answer;
    std::string error;
  };
  // An answer of 200 whose body cannot be read as a listing is reported as 500. The broken
  // document breaks off after entry 9 has begun, and that entry must not reach the history.
  const std::vector<Case> cases = {
      {"a server error", FakeAnswer(503, "busy"), "0 503"},
      {"a broken document", FakeAnswer(200, "<communicationLog><historyItems><historyItem><itemId>9"), "0 500"},
      {"an empty answer", FakeAnswer(200, ""), "0 500"},
      {"an answer that is no listing", FakeAnswer(200, "<html><body>maintenance</body></html>"), "0 500"},
  };
  for (const Case& c : cases) {
    Rig r;
    r.Serve({Item(1, "INCOMING_CALL"), Item(2, "MISSED_CALL")});
    r.manager.Start();
    r.manager.Refresh(0);
    ASSERT_TRUE(r.WaitFor(1)) << c.what;
    // Scripted only after the first listing has arrived, so the manager has two entries to lose
    // when the second one fails.
    r.server.Script("GET", kLog, c.answer);
    r.manager.Refresh(0);
    ASSERT_TRUE(r.WaitFor(1, 1)) << c.what;
    EXPECT_EQ(r.errors, std::vector<std::string>{c.error}) << c.what;
    // Still the one update of the first listing: a failure sends no empty update along with the
    // error.
    EXPECT_EQ(r.updates.size(), 1u) << c.what;
    EXPECT_EQ(r.manager.GetFilteredCount(), 2u) << c.what;
  }
}

// The second request goes to the server only once the first has been
// answered, and then from the timer, not inside the first's completion.
TEST(CommHistoryManagerTest, ActionsWaitTheirTurnAndStartFromTheTimer) {
  Rig r;
  r.Serve({Item(1, "MISSED_CALL")});
  r.manager.Start();
  r.manager.Refresh(0);
  // Accepted although no entry is held yet, because it waits behind the refresh. What it acts on
  // is settled when its turn comes: the untilItemId=1 checked below is an id that only the refresh
  // brings.
  EXPECT_TRUE(r.manager.MarkAllAsSeen());
  ASSERT_TRUE(r.WaitFor(1));
  // The loop runs on with the timers standing still. The first request is answered by now, so the
  // single pending timer is what holds the second one back.
  testsupport::RunLoopFor(100ms);
  EXPECT_EQ(r.LogRequests().size(), 1u);
  EXPECT_EQ(r.timers.Pending(), 1u);
  r.timers.Advance(0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.LogRequests().size() == 2; }));
  const auto seen = r.LogRequests().back();
  EXPECT_EQ(seen.method, "PUT");
  // Voicemail is missing from the types although the filter shows all of them, so this request
  // does not name it.
  EXPECT_EQ(seen.query,
            "isSeen=true&updateCallItem=true&itemType=INCOMING_CALL&itemType=OUTGOING_CALL&itemType=MISSED_CALL&"
            "itemType=FAX&itemType=RECORDING&untilItemId=1&t=TICKET2");
}

// Deleting a call deletes its voicemail in the same request, and both leave
// the views at once; a failed clear-all deletes nothing and says so.
TEST(CommHistoryManagerTest, ClearingTakesLinkedEntriesAndAFailedClearAllOnlyReportsTheError) {
  Rig r;
  // 11 names 10 as its call and has to go with it; 12 is linked to neither and has to stay.
  r.Serve({Item(10, "MISSED_CALL", ", \"startTime\": \"2024-05-02T10:00:00Z\""),
           Item(11, "VOICEMAIL", ", \"callItemId\": 10, \"startTime\": \"2024-05-02T10:00:05Z\""),
           Item(12, "INCOMING_CALL")});
  r.manager.Start();
  r.manager.Refresh(0);
  ASSERT_TRUE(r.WaitFor(1));
  r.updates.clear();
  r.manager.ClearItem(10);
  // Checked before the loop runs again: ClearItem takes the entries out of the view without
  // waiting for the server.
  EXPECT_EQ(r.updates, std::vector<std::string>{"+ -10,11 ~"});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.LogRequests().size() == 2; }));
  EXPECT_EQ(r.LogRequests().back().method, "DELETE");
  EXPECT_EQ(r.LogRequests().back().query, "itemId=10&itemId=11&updateCallItem=true&t=TICKET2");
  // The two refreshes that follow: from the earliest entry gone, then whole.
  ASSERT_TRUE(r.Drain([&] { return r.LogRequests().size() == 4 && r.updates.size() == 3; }));
  // Nine characters take in the "&", so that an id such as 100 would not pass for 10.
  EXPECT_EQ(r.LogRequests()[2].query.substr(0, 9), "since=10&");
  EXPECT_EQ(r.manager.GetTotalCount(), 1u);

  r.server.Script("DELETE", kLog, FakeAnswer(500, "no"));
  r.updates.clear();
  // True means only that the request was accepted; its failure arrives later through the error
  // signal.
  EXPECT_TRUE(r.manager.ClearAll());
  ASSERT_TRUE(r.Drain([&] { return r.errors.size() == 1; }));
  EXPECT_EQ(r.errors, std::vector<std::string>{"3 500"});
  // Unlike ClearItem, ClearAll leaves the entries in place until the server has agreed, so after a
  // failure there is nothing to put back.
  EXPECT_TRUE(r.updates.empty());
  EXPECT_EQ(r.manager.GetFilteredCount(), 1u);
}

// Nothing to clear sends nothing; the missed calls are cleared without
// touching the calls they belong to.
TEST(CommHistoryManagerTest, ClearAllNeedsEntriesAndKeepsOtherFilters) {
  Rig r;
  r.Serve({Item(1, "MISSED_CALL"), Item(2, "INCOMING_CALL")});
  r.manager.Start();
  r.manager.SetFilter(ICommHistoryManager::FilterMissedCalls, false);
  // The manager runs and nothing is queued ahead, so the empty view alone makes this false.
  EXPECT_FALSE(r.manager.ClearAll());
  EXPECT_TRUE(r.LogRequests().empty());
  r.manager.SetFilter(ICommHistoryManager::FilterAllTypes, true);
  // Both filter changes send an update even with no entries held; the third is the listing.
  ASSERT_TRUE(r.WaitFor(3));
  // No refresh is asked for, so the clear below has no new listing ahead of it in the queue.
  r.manager.SetFilter(ICommHistoryManager::FilterMissedCalls, false);
  r.updates.clear();
  EXPECT_TRUE(r.manager.ClearAll());
  ASSERT_TRUE(r.WaitFor(1));
  // The limit is 2, the highest id held, although that entry is an incoming call. It is the
  // itemType that confines the delete to missed calls, and entry 2 survives.
  EXPECT_EQ(r.LogRequests().back().query, "itemType=MISSED_CALL&untilItemId=2&t=TICKET2");
  EXPECT_EQ(r.updates, std::vector<std::string>{"+ -1 ~"});
  EXPECT_EQ(r.manager.GetTotalCount(), 1u);
}

// Played entries change at once in the objects the views hold.
TEST(CommHistoryManagerTest, MarkingPlayedChangesTheHeldEntry) {
  Rig r;
  r.Serve({Item(5, "VOICEMAIL")});
  r.manager.Start();
  r.manager.Refresh(0);
  ASSERT_TRUE(r.WaitFor(1));
  r.manager.MarkAsPlayed(5);
  // The listing's update counts as the first, so the second is the one for the played entry.
  ASSERT_TRUE(r.WaitFor(2));
  EXPECT_EQ(r.LogRequests().back().query, "isPlayed=true&itemId=5&updateCallItem=true&t=TICKET2");
  EXPECT_EQ(r.updates.back(), "+ - ~5");
  EXPECT_TRUE(r.manager.GetHistoryItem(5)->isPlayed);
}

// Stopping cancels the request under way: its late answer changes nothing.
TEST(CommHistoryManagerTest, StopCancelsTheRequestUnderWay) {
  Rig r;
  r.Serve({Item(1, "MISSED_CALL")});
  r.manager.Start();
  r.manager.Refresh(0);
  ASSERT_TRUE(r.WaitFor(1));
  // The delay leaves time to stop the manager after the server has the request but before it
  // answers. Entry 2 is new, so a late merge would show up.
  r.server.Script("GET", kLog, FakeAnswer(200,
                                            "<communicationLog><historyItems><historyItem><itemId>2</itemId>"
                                            "<itemType>IM</itemType></historyItem></historyItems></communicationLog>")
                                     .Delay(300));
  r.manager.Refresh(0);
  // Stopping before the request has reached the server would not test the late answer.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return r.LogRequests().size() == 2; }));
  r.updates.clear();
  r.manager.Stop();
  // Stopping also empties the history and tells the views which entries went.
  EXPECT_EQ(r.updates, std::vector<std::string>{"+ -1 ~"});
  // Twice the server's delay, so an answer that was still being listened for would have arrived by
  // now.
  testsupport::RunLoopFor(600ms);
  EXPECT_EQ(r.updates.size(), 1u);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.manager.GetTotalCount(), 0u);
}

// Media downloads: what is stored and what the views are told.
TEST(CommHistoryManagerTest, MediaDownloadsStoreWhatTheServerSentOrReportTheFailure) {
  struct Case {
    const char* what;
    std::string type;
    std::string url;
    std::string media;  // state of /api/commlog/media/alice/<file>
    bool writable;
    std::string outcome;  // "code status" or "none"
    std::string stored;
  };
  // The last two cases are turned away before a request is made. With no media state the server
  // has no such file and answers 404. An empty file comes back as a 200 without a body, and the
  // report turns that into -1, the same as for a file that cannot be written.
  const std::vector<Case> cases = {
      {"a voicemail", "VOICEMAIL", "/api/commlog/media/alice/v.wav", R"({"hex": "52494646"})", true, "0 200", "RIFF"},
      {"a recording", "RECORDING", "/api/commlog/media/alice/v.wav", R"({"hex": "52494646"})", true, "0 200", "RIFF"},
      {"a fax", "FAX", "/api/commlog/media/alice/f.pdf", R"({"hex": "25504446"})", true, "0 200", "%PDF"},
      {"a missing file", "VOICEMAIL", "/api/commlog/media/alice/gone.wav", "", true, "0 404", ""},
      {"an empty file", "VOICEMAIL", "/api/commlog/media/alice/v.wav", R"({"hex": ""})", true, "0 -1", ""},
      {"a voicemail that cannot be written", "VOICEMAIL", "/api/commlog/media/alice/v.wav", R"({"hex": "52494646"})",
       false, "0 -1", ""},
      {"a fax that cannot be written", "FAX", "/api/commlog/media/alice/f.pdf", R"({"hex": "25504446"})", false,
       "0 -1", ""},
      {"a missed call has no media", "MISSED_CALL", "/api/commlog/media/alice/v.wav", "", true, "none", ""},
      {"an address that is no web address", "VOICEMAIL", "file:///etc/passwd", "", true, "none", ""},
  };
  for (const Case& c : cases) {
    Rig r;
    struct Data : httptest::FakeSettings {
      std::wstring folder;
      std::wstring GetDataDirectory(bool) const override { return folder; }
    } data;
    testsupport::TempDir home;
    data.folder = brisol::Utf8ToWide((home.Path() / (c.writable ? "data" : "file")).string());
    // A plain file stands where the cache expects its folder, so nothing can be created below it,
    // whatever rights the tests run with.
    if (!c.writable) std::ofstream((home.Path() / "file").string()) << "a file where the folder should be";
    httptest::FakeAccount owner(r.rest.engine, data);
    mdl::VcardCache cache(owner, r.timers);
    r.rest.account.cache = &cache;
    const std::string file = c.url.substr(c.url.rfind('/') + 1);
    r.server.SetState(R"({"commLog": {"tickets": ["TICKET2"], "media": {)" +
                      (c.media.empty() ? std::string() : "\"alice/" + file + "\": " + c.media) + "}}}");
    // The entry is not in the manager's history, and the manager is not started: a download needs
    // neither.
    auto item = boost::make_shared<mdl::commhist::HistoryItem>();
    item->itemId = 7;
    item->itemType = c.type == "FAX" ? mdl::commhist::FAX
                     : c.type == "RECORDING" ? mdl::commhist::RECORDING
                     : c.type == "MISSED_CALL" ? mdl::commhist::MISSED_CALL
                                               : mdl::commhist::VOICEMAIL;
    // Paths on the fake server get its address in front; the file address goes in unchanged, since
    // it is the scheme that must be refused.
    item->url = brisol::Utf8ToWide(c.url.rfind("/api", 0) == 0 ? r.server.Url(c.url) : c.url);
    std::vector<std::string> outcomes;
    auto downloaded = r.manager.ConnectOnItemDataDownloaded([&](const mdl::commhist::HistoryItemPtr& done, int code,
                                                                 long status) {
      EXPECT_EQ(done, item);
      outcomes.push_back(std::to_string(code) + " " + std::to_string(status));
    });
    r.manager.DownloadItemData(item);
    if (c.outcome == "none") {
      EXPECT_FALSE(r.manager.IsDownloading(7)) << c.what;
      testsupport::RunLoopFor(100ms);
      EXPECT_TRUE(outcomes.empty()) << c.what;
      // Looks at requests to any path, so a ticket sent elsewhere on this server would be noticed
      // too.
      EXPECT_TRUE(r.server.Requests().empty()) << c.what;
      continue;
    }
    EXPECT_TRUE(r.manager.IsDownloading(7)) << c.what;
    // Asked again while the first download runs; the single request counted below shows that the
    // second call was ignored.
    r.manager.DownloadItemData(item);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !outcomes.empty(); })) << c.what;
    EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome}) << c.what;
    EXPECT_FALSE(r.manager.IsDownloading(7)) << c.what;
    EXPECT_EQ(r.server.RequestsTo("/api/commlog/media/alice/" + file).size(), 1u) << c.what;
    EXPECT_EQ(r.server.RequestsTo("/api/commlog/media/alice/" + file).at(0).QueryValue("t"), "TICKET2") << c.what;
    // Recordings are looked up under the voicemail path, where the fetcher stores them.
    const std::wstring path = c.type == "FAX" ? cache.GetFaxPath(7) : cache.GetVoicemailPath(7);
    std::ifstream in(brisol::WideToUtf8(path), std::ios::binary);
    std::stringstream bytes;
    // When the file does not exist the stream stays empty, which matches the empty `stored` of the
    // failing cases.
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), c.stored) << c.what;
  }
}

// A media address that carries its own ticket keeps it.
TEST(CommHistoryManagerTest, AMediaAddressWithItsOwnTicketKeepsIt) {
  Rig r;
  // No ticket is listed in this state, and the address brings its own.
  r.server.SetState(R"({"commLog": {"media": {"alice/v.wav": {"hex": "00"}}}})");
  auto item = boost::make_shared<mdl::commhist::HistoryItem>();
  item->itemId = 3;
  item->itemType = mdl::commhist::VOICEMAIL;
  item->url = brisol::Utf8ToWide(r.server.Url("/api/commlog/media/alice/v.wav?t=own"));
  int done = 0;
  auto downloaded = r.manager.ConnectOnItemDataDownloaded([&](const mdl::commhist::HistoryItemPtr&, int, long) { ++done; });
  r.manager.DownloadItemData(item);
  // Only the end of the download matters here, not its outcome; by then the server has recorded
  // the request.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return done == 1; }));
  // The whole query is compared, so a second t parameter added behind the first would fail as well
  // as a replaced one.
  EXPECT_EQ(r.server.RequestsTo("/api/commlog/media/alice/v.wav").at(0).query, "t=own");
}

}  // namespace comm_history_manager_test
