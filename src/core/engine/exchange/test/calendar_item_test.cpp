// Free/busy strings into busy periods, and mailboxes looked up whatever
// their letter case.
#include <gtest/gtest.h>

#include "engine/exchange/calendar_item.h"
#include "exchange_rig.h"

namespace {

using exchangetest::At;
using exchangetest::Describe;

// Each character is one slot, counted from the start time. A run of equal busy characters becomes
// one period, and a change of character begins another.
TEST(FreeBusyDecoding, RunsOfOneBusyCharacterBecomeBusyPeriods) {
  struct Row {
    const char* name;
    std::wstring freeBusy;
    int slotMinutes;
    std::vector<std::wstring> items;
  };
  // In the first row the slots are 10 minutes from 10:00: characters 2 and 3, counted from 0, give
  // 10:20-10:40, and 6 to 8 give 11:00-11:30. The type is 1 whichever busy character was read.
  const Row rows[] = {
      {"two runs", L"0022001110", 10, {L"10:20-10:40 1", L"11:00-11:30 1"}},
      {"busy, then tentative: two periods", L"21", 10, {L"10:00-10:10 1", L"10:10-10:20 1"}},
      {"out of office, and an open run at the end", L"0332", 30, {L"10:30-11:30 1", L"11:30-12:00 1"}},
      {"no data", L"4444", 10, {}},
      {"nothing", L"", 10, {}},
      {"unknown characters are free", L"x2-", 10, {L"10:10-10:20 1"}},
      {"a slot under a minute", L"22", 0, {L"10:00-10:00 1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.items, Describe(exchange::DecodeFreeBusy(row.freeBusy, At("2026-12-17 10:00:00"), row.slotMinutes)));
  }
}

TEST(MailboxMap, FindsAMailboxWhateverItsLetterCaseAndKeepsTheFirstList) {
  exchange::MailboxMap users;
  users.emplace(L"Bob@Example.org", exchange::DecodeFreeBusy(L"2", At("2026-12-17 10:00:00"), 10));
  // emplace leaves an existing key alone, so this empty list is dropped and the one period stored
  // under the first spelling stays.
  users.emplace(L"bob@example.org", exchange::CalendarItems());
  users.emplace(L"ÅSA@example.org", exchange::CalendarItems());
  ASSERT_EQ(2u, users.size());
  ASSERT_EQ(1u, users.count(L"BOB@EXAMPLE.ORG"));
  EXPECT_EQ(1u, users.find(L"bob@example.org")->second.size());
  EXPECT_EQ(1u, users.count(L"åsa@example.org"));
  EXPECT_EQ(0u, users.count(L"bob@example"));
}

}  // namespace
