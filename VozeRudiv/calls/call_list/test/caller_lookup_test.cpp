/*
 * Drives the reverse lookup with a manual clock and a contact search that the test answers by
 * hand. A test asks for numbers, advances the clock to let a search start, then fires the search's
 * result or failure signal and compares what was searched, what the requesters heard and what
 * stayed cached. The returned connections are kept in variables, because a requester is
 * disconnected once its connection is released.
 */
#include "calls/call_list/caller_lookup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/manual_timer_source.h"

namespace {

// A contact search the test answers by hand; it records what it was asked.
struct SearchDouble : mdl::IContactSearch {
  void Search(const std::wstring& text) override { searched.push_back(text); }
  UpdatedSignal::Connection ConnectOnSearchUpdated(const UpdatedSignal::Slot& slot) override {
    return updated.Connect(slot);
  }
  ResultSignal::Connection ConnectOnSearchResult(const ResultSignal::Slot& slot) override {
    return failed.Connect(slot);
  }
  // Reports one contact as found. Its key is built from the name, so "Anna Berg" is stored under
  // "key-Anna Berg" and a test can tell the contact's key from the number searched.
  void Find(const std::wstring& query, const std::wstring& name) {
    Results results;
    mdl::ContactInfo& found = results[L"key-" + name];
    found.displayName = name;
    found.entryId = L"key-" + name;
    updated(query, 1, results);
  }
  void FindNothing(const std::wstring& query) { updated(query, 0, {}); }

  std::vector<std::wstring> searched;
  UpdatedSignal updated;
  ResultSignal failed;
};

// Writes down who heard what, for example "rowA:100=Anna Berg". The callback reads the first
// contact without checking, which relies on the lookup calling requesters for non-empty results
// alone. It also points to this object, which must outlive the calls.
struct Answers {
  gui::CallerLookup::Callback Record(const std::wstring& who) {
    return [this, who](const std::wstring& number, unsigned, const gui::CallerLookup::Results& results) {
      heard.push_back(who + L":" + number + L"=" + results.begin()->second.displayName);
    };
  }
  std::vector<std::wstring> heard;
};

class CallerLookupTest : public ::testing::Test {
 protected:
  testsupport::ManualTimerSource clock;
  SearchDouble search;
  // Declared after the clock and the search it refers to, so it is destroyed before them.
  gui::CallerLookup lookup{&search, clock};
  Answers answers;
};

TEST_F(CallerLookupTest, ABurstIsSearchedOneNumberAfterAnotherEachTenMillisecondsAfterThePreviousEnded) {
  auto a = lookup.ReverseLookup(L"100", answers.Record(L"rowA"));
  auto b = lookup.ReverseLookup(L"200", answers.Record(L"rowB"));
  auto c = lookup.ReverseLookup(L"300", answers.Record(L"rowC"));
  clock.Advance(9);
  // At 9 ms all three numbers are queued and none is searched. The tenth millisecond starts the
  // first one, and the others wait for its answer.
  EXPECT_TRUE(search.searched.empty());
  clock.Advance(1);
  ASSERT_EQ(search.searched, std::vector<std::wstring>{L"100"});

  search.Find(L"100", L"Anna Berg");
  clock.Advance(9);
  EXPECT_EQ(search.searched.size(), 1u) << "the next search waits 10 ms";
  clock.Advance(1);
  // An empty result calls nobody, so rowB is missing from the answers below, but it still takes
  // 200 off the queue and lets 300 follow.
  search.FindNothing(L"200");
  clock.Advance(10);
  search.Find(L"300", L"Carl Dahl");

  EXPECT_EQ(search.searched, (std::vector<std::wstring>{L"100", L"200", L"300"}));
  EXPECT_EQ(answers.heard, (std::vector<std::wstring>{L"rowA:100=Anna Berg", L"rowC:300=Carl Dahl"}));
  EXPECT_TRUE(lookup.Queue().empty());
  // With the queue empty no further timer may be left armed.
  EXPECT_EQ(clock.Pending(), 0u);
}

TEST_F(CallerLookupTest, EveryRowThatAskedForANumberHearsTheResult) {
  // Two calls from one number: both rows learn the caller's name.
  auto first = lookup.ReverseLookup(L"100", answers.Record(L"first"));
  // The second request finds 100 already queued and joins its notifier. As 100 is alone in the
  // queue, the timer starts again, still at time 0.
  auto second = lookup.ReverseLookup(L"100", answers.Record(L"second"));
  clock.Advance(10);
  search.Find(L"100", L"Anna Berg");
  EXPECT_EQ(answers.heard, (std::vector<std::wstring>{L"first:100=Anna Berg", L"second:100=Anna Berg"}));
}

TEST_F(CallerLookupTest, AReleasedConnectionHearsNothingButTheCacheIsFilled) {
  auto gone = lookup.ReverseLookup(L"100", answers.Record(L"gone"));
  clock.Advance(10);
  // Releasing the connection does not cancel the search under way. Its result goes to the cache
  // and to no requester.
  gone.reset();
  search.Find(L"100", L"Anna Berg");
  EXPECT_TRUE(answers.heard.empty());
  const auto cached = lookup.GetLocalName(L"100");
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_EQ(cached.begin()->first, L"key-Anna Berg");
  EXPECT_EQ(cached.begin()->second.displayName, L"Anna Berg");
}

TEST_F(CallerLookupTest, ANumberFoundOnceIsAnsweredFromTheCacheAndAnEmptyResultKeepsIt) {
  auto first = lookup.ReverseLookup(L"100", answers.Record(L"first"));
  clock.Advance(10);
  search.Find(L"100", L"Anna Berg");
  EXPECT_TRUE(lookup.GetLocalName(L"200").empty());

  auto again = lookup.ReverseLookup(L"100", answers.Record(L"again"));
  clock.Advance(10);
  // The cache does not answer a request: ReverseLookup queues the number again, and cached names
  // are read through GetLocalName.
  EXPECT_EQ(search.searched.size(), 2u) << "a new request still searches";
  search.FindNothing(L"100");
  EXPECT_EQ(answers.heard.size(), 1u) << "an empty result answers nobody";
  EXPECT_EQ(lookup.GetLocalName(L"100").begin()->second.displayName, L"Anna Berg");
}

TEST_F(CallerLookupTest, AFailureDropsItsNumberAndAFailureWithoutQueryDropsEveryLookup) {
  auto a = lookup.ReverseLookup(L"100", answers.Record(L"rowA"));
  auto b = lookup.ReverseLookup(L"200", answers.Record(L"rowB"));
  auto c = lookup.ReverseLookup(L"300", answers.Record(L"rowC"));
  clock.Advance(10);
  search.failed(L"100", L"refused", 1);
  // The failed number leaves the queue and 200 moves to the front, to be searched after another 10
  // ms.
  EXPECT_EQ(lookup.Queue(), (std::vector<std::wstring>{L"200", L"300"}));
  clock.Advance(10);
  // An empty query names no number, so 200, which is being searched, and 300, which is waiting,
  // are dropped together.
  search.failed(L"", L"store gone", 2);
  EXPECT_TRUE(lookup.Queue().empty());
  EXPECT_EQ(clock.Pending(), 0u);
  // A late result for a dropped number reaches nobody; a new request starts afresh.
  search.Find(L"300", L"Carl Dahl");
  EXPECT_TRUE(answers.heard.empty());
  auto d = lookup.ReverseLookup(L"400", answers.Record(L"rowD"));
  clock.Advance(10);
  EXPECT_EQ(search.searched.back(), L"400");
}

TEST_F(CallerLookupTest, AResultForANumberNotQueuedStartsTheNextSearch) {
  auto a = lookup.ReverseLookup(L"100", answers.Record(L"rowA"));
  auto b = lookup.ReverseLookup(L"200", answers.Record(L"rowB"));
  clock.Advance(10);
  // Nobody asked for 999, but its contact is cached all the same. The queue still holds 100 and
  // 200, so the next search is for 100 a second time.
  search.Find(L"999", L"Somebody");
  EXPECT_EQ(lookup.GetLocalName(L"999").size(), 1u);
  clock.Advance(10);
  EXPECT_EQ(search.searched, (std::vector<std::wstring>{L"100", L"100"}));
}

TEST(CallerLookupWithoutSearch, FindsNothingAndNeverFails) {
  testsupport::ManualTimerSource clock;
  gui::CallerLookup lookup(nullptr, clock);
  auto connection = lookup.ReverseLookup(L"100", [](const std::wstring&, unsigned, const gui::CallerLookup::Results&) {
    ADD_FAILURE() << "nothing can be found";
  });
  // The timer fires as usual, but there is no search to call, so nothing is reported or cached.
  clock.Advance(100);
  EXPECT_TRUE(lookup.GetLocalName(L"100").empty());
}

TEST(CallerLookupLifetime, APendingSearchNeverRunsOnceTheLookupIsGone) {
  testsupport::ManualTimerSource clock;
  SearchDouble search;
  {
    // The inner scope ends the lookup while its 10 ms timer is pending. Advancing the clock
    // afterwards shows that the timer went with it and that its signal connections were released.
    gui::CallerLookup lookup(&search, clock);
    auto connection = lookup.ReverseLookup(L"100", {});
  }
  clock.Advance(100);
  EXPECT_TRUE(search.searched.empty());
  EXPECT_FALSE(search.updated.HasConnections());
}

}  // namespace
