/*
 * Runs contact searches, a typed number entry and the cache of subscribing contacts against a
 * store that answers only on demand. A search or query adds a look-up to the store's list; the
 * test then answers or fails it by its index and checks what the signals delivered. The fixture
 * registers the store before a test body runs, so a search built there finds it. Times are moved
 * by hand as well, so no test waits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "contact_rig.h"
#include "engine/contact/contact_number_search.h"
#include "engine/contact/contact_search.h"
#include "engine/contact/direct_entry_list_contact.h"
#include "engine/contact/subscribe_cache.h"
#include "engine/contact/individual_contact.h"
#include "fake_contact_store.h"
#include "resip/data.h"
#include "support/manual_timer_source.h"

namespace {

using contacttest::FakeContactStore;

class ContactSearchTest : public ::testing::Test {
 protected:
  httptest::FakeEngine engine_{nullptr};
  contacttest::Settings settings_;
  // Takes references to the engine and the settings, so it is declared after both: members are
  // built in this order and destroyed in reverse.
  contacttest::Account account_{engine_, settings_};
  contacttest::ScopedContactStore desktop_;
  FakeContactStore& store_ = desktop_.store;
};

// A new search takes the place of the one before it, so the answer to `an`, which arrives first,
// must not reach the listener. Only `ann` is reported.
TEST_F(ContactSearchTest, OnlyTheLatestLookUpReportsItsRecordsByEntryId) {
  mdl::ContactSearch search(account_, L"");
  std::vector<std::wstring> queries;
  std::vector<unsigned> counts;
  mdl::ContactSearch::Results last;
  const auto connection = search.ConnectOnSearchResult(
      [&](const std::wstring& query, unsigned count, const mdl::ContactSearch::Results& results) {
        queries.push_back(query);
        counts.push_back(count);
        last = results;
      });
  search.SearchByName(L"an");
  search.SearchByName(L"ann");
  ASSERT_EQ(store_.lookups.size(), 2u);
  EXPECT_TRUE(store_.lookups[1].byName);
  store_.Answer(0, {FakeContactStore::Record(L"1", L"Anders")});  // superseded
  // Four records go in. The one without an id is left out of both the count and the results; the
  // second of id 2 is counted but does not replace Anna. That makes a count of 3 and two results.
  store_.Answer(1, {FakeContactStore::Record(L"2", L"Anna"), FakeContactStore::Record(L"", L"No id"),
                    FakeContactStore::Record(L"2", L"Anna again"), FakeContactStore::Record(L"1", L"Annika")});
  EXPECT_EQ(queries, std::vector<std::wstring>{L"ann"});
  EXPECT_EQ(counts, std::vector<unsigned>{3});  // two of id 2, one of id 1
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last.at(L"2").displayName, L"Anna");
  // The results are sorted by id: the answer had id 2 first.
  EXPECT_EQ(last.begin()->first, L"1");

  // A look-up the store could not run is an answer without records.
  search.SearchByNumber(L"+4611");
  EXPECT_FALSE(store_.lookups[2].byName);
  store_.Answer(2, {});
  EXPECT_EQ(counts.back(), 0u);
  EXPECT_TRUE(last.empty());

  // Switched off: nothing is asked.
  store_.enabled = false;
  search.SearchByNumber(L"+4622");
  // Still the look-ups of `an`, `ann` and `+4611`.
  EXPECT_EQ(store_.lookups.size(), 3u);
  EXPECT_EQ(search.GetName(), L"Test contacts");
}

// The lent records: the first of each id in the store's order, with the
// same count, beside the copied ones of the same answer.
TEST_F(ContactSearchTest, TheLentRecordsAreTheFirstOfEachIdInTheStoresOrder) {
  mdl::ContactSearch search(account_, L"");
  std::vector<std::wstring> names;
  unsigned lentCount = 0;
  mdl::ContactSearch::Results copied;
  const auto lent = search.ConnectOnSearchRecords(
      [&](const std::wstring&, unsigned count, const std::vector<const Contact*>& records) {
        lentCount = count;
        // The names are copied out while the slot runs: the vector handed to Answer is gone once
        // that statement ends, so the pointers must not be kept for the checks below.
        for (const Contact* record : records) names.push_back(record->fullName);
      });
  const auto copies = search.ConnectOnSearchResult(
      [&](const std::wstring&, unsigned, const mdl::ContactSearch::Results& results) { copied = results; });
  search.SearchByName(L"an");
  // Of five records the one without an id falls out, which leaves a count of 4. The repeated id 9
  // is not lent again, so three remain in the order 9, 2, 1, where sorting by id would give 1, 2,
  // 9.
  store_.Answer(0, {FakeContactStore::Record(L"9", L"Anton"), FakeContactStore::Record(L"2", L"Anna"),
                    FakeContactStore::Record(L"", L"No id"), FakeContactStore::Record(L"9", L"Anton again"),
                    FakeContactStore::Record(L"1", L"Annika")});
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Anton", L"Anna", L"Annika"}));
  EXPECT_EQ(lentCount, 4u);
  ASSERT_EQ(copied.size(), 3u);
  EXPECT_EQ(copied.at(L"9").displayName, L"Anton");
}

// A store that tells failures apart: each look-up ends once, as its records
// or as its failure; the call lists' number search ends every search, also
// with the store switched off.
TEST_F(ContactSearchTest, AFailedLookUpEndsOnceAsAFailure) {
  mdl::ContactNumberSearch search(account_);
  std::vector<std::wstring> found;
  std::vector<std::wstring> ended;
  const auto a = search.ConnectOnSearchUpdated(
      [&](const std::wstring& query, unsigned, const mdl::IContactSearch::Results&) { found.push_back(query); });
  const auto b = search.ConnectOnSearchResult(
      [&](const std::wstring& query, const std::wstring& message, int) { ended.push_back(query + L": " + message); });
  search.Search(L"+4611");
  // Fail sends the failure and then an empty answer for the same look-up. One entry in `ended` and
  // none in `found` show that the empty answer is not reported as a second end.
  store_.Fail(0, L"The address book did not answer within 10 s");
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(ended, std::vector<std::wstring>{L"+4611: The address book did not answer within 10 s"});

  search.Search(L"+4622");
  ASSERT_EQ(store_.lookups.size(), 2u);
  EXPECT_FALSE(store_.lookups[1].byName);
  store_.Answer(1, {FakeContactStore::Record(L"9", L"Gustav", L"+4622")});
  EXPECT_EQ(found, std::vector<std::wstring>{L"+4622"});

  // The look-up count stays at two, so the message that ends this search comes from the search and
  // not from the store.
  store_.enabled = false;
  search.Search(L"+4633");
  EXPECT_EQ(store_.lookups.size(), 2u);
  EXPECT_EQ(ended.back(), L"+4633: No desktop contact store");
}

TEST_F(ContactSearchTest, TheExtendedSearchSettingIsOnlyOnAtOne) {
  mdl::ContactSearch search(account_, L"");
  // -1 leaves the key unset, so GetInt hands back the caller's default. It has to come first,
  // because a value once put in `ints` stays there.
  for (const int value : {-1, 0, 1, 2}) {
    if (value >= 0) settings_.ints[L"/general/contactstore-extendedsearch"] = value;
    search.SearchByName(L"x");
  }
  // Four entries for four searches by one object: the setting is read again each time, and 2
  // counts as off just as 0 does.
  EXPECT_EQ(store_.extendedSearch, (std::vector<bool>{false, false, true, false}));
}

TEST_F(ContactSearchTest, WithoutAStoreNothingIsSearched) {
  // Takes away the maker the fixture set, and does so before the search is built. The fixture
  // clears it again at the end, which changes nothing.
  mdl::SetContactStoreMaker(nullptr);
  mdl::ContactSearch search(account_, L"");
  search.SearchByName(L"x");
  EXPECT_FALSE(search.IsInstalled());
  EXPECT_FALSE(search.IsEnabled());
  EXPECT_FALSE(search.SetEnabled(true));
  EXPECT_EQ(search.GetName(), L"");
}

TEST_F(ContactSearchTest, ADirectEntryLooksItsNumberUpOnceItIsLongEnough) {
  const resip::NameAddr typed(resip::Data("\"0812345\" <sip:0812345@example.org;user=phone>"));
  mdl::DirectEntryListContact entry(&account_, mdl::RemoteId(typed, false));
  EXPECT_EQ(entry.GetId(), L"directentry-id");
  int changes = 0;
  const auto connection = entry.ConnectOnChanged([&changes] { ++changes; });

  // Five characters are too few: no look-up and no change signal. From the sixth on, each of the
  // queries below starts its own look-up and signals a change before any answer is there.
  entry.SetQuery(L"08123");
  EXPECT_TRUE(store_.lookups.empty());
  EXPECT_EQ(changes, 0);
  entry.SetQuery(L"081234");
  entry.SetQuery(L"0812345");
  ASSERT_EQ(store_.lookups.size(), 2u);
  EXPECT_FALSE(store_.lookups[1].byName);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(entry.GetContactInfo(mdl::Contact::Full), nullptr);

  // Index 1 belongs to the latest query, `0812345`. Its record raises the third change and gives
  // the entry its contact and display name.
  store_.Answer(1, {FakeContactStore::Record(L"9", L"Gustav", L"0812345")});
  EXPECT_EQ(changes, 3);
  ASSERT_NE(entry.GetContactInfo(mdl::Contact::Full), nullptr);
  EXPECT_EQ(entry.GetDisplayName(), L"Gustav");

  entry.SetNameAddr(resip::NameAddr(resip::Data("<sip:0899@example.org;user=phone>")));
  EXPECT_EQ(entry.GetPhoneNumber(), L"0899");
  // An address without content is refused by an exception, and the number set before it stays.
  EXPECT_THROW(entry.SetNameAddr(resip::NameAddr()), std::invalid_argument);
  EXPECT_EQ(entry.GetPhoneNumber(), L"0899");
}

TEST_F(ContactSearchTest, SubscribingContactsAreSharedAndKeptAMinuteAfterTheirLastUser) {
  testsupport::ManualTimerSource timers;
  auto cache = std::make_unique<mdl::SubscribeCacheImpl>(timers, [] { return 60000u; });
  const resip::NameAddr address(resip::Data("sip:+4611@example.org;user=phone"));
  const mdl::RemoteId anna(L"+4611", L"", L"Anna", L"", false);
  const mdl::RemoteId annaRenamed(L"+4611", L"", L"Anna B", L"", false);
  const mdl::RemoteId bo(L"", L"bo@example.org", L"Bo", L"", false);

  auto held = cache->GetContact(&account_, address, anna);
  // All three calls pass the same address, so the remote id decides: Anna's two ids share a number
  // though their names differ, while Bo's id gets a contact of its own.
  EXPECT_EQ(cache->GetContact(&account_, address, annaRenamed), held);  // same number, same contact
  EXPECT_NE(cache->GetContact(&account_, address, bo), held);
  // Watches the contact without counting as a user of it.
  boost::weak_ptr<mdl::SubscribingIndividualContact> watched = held;
  timers.Advance(300000);  // held all the while
  EXPECT_FALSE(watched.expired());

  held.reset();
  timers.Advance(30000);
  held = cache->GetContact(&account_, address, anna);  // still cached: the same one, a new minute
  EXPECT_EQ(held, watched.lock());
  held.reset();
  // By now 89999 ms have passed since the first release at the 30000 ms step before. The contact
  // is still there because fetching it again began a new minute, which the next millisecond ends.
  timers.Advance(59999);
  EXPECT_FALSE(watched.expired());
  timers.Advance(1);
  EXPECT_TRUE(watched.expired());
  EXPECT_NE(cache->GetContact(&account_, address, anna), nullptr);

  // The cache going leaves the contacts its users hold.
  held = cache->GetContact(&account_, address, bo);
  cache.reset();
  EXPECT_EQ(held->GetDisplayName(), L"Bo");
}

}  // namespace
