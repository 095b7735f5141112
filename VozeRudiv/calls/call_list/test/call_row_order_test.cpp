/*
 * Checks the order of the call list's rows on plain values, without windows. A table compares
 * pairs in both directions, and a stable sort then shows that rows with and without usable queue
 * times form one consistent order.
 */
#include "calls/call_list/call_row_order.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using gui::CallRowBefore;
using gui::CallRowOrder;

// Sort key 7 is larger than the group keys 0 and 3 used below, so a remote row comes after those
// groups.
CallRowOrder Remote(const std::wstring& service, const std::wstring& timestamp) {
  CallRowOrder row;
  row.sortKey = 7;
  row.remote = true;
  row.mediaService = service;
  row.queuedTimestamp = timestamp;
  return row;
}

CallRowOrder Group(int key) {
  CallRowOrder row;
  row.sortKey = key;
  return row;
}

TEST(CallRowOrder, PairsCompareAsTheListNeeds) {
  struct Case {
    const char* what;
    CallRowOrder a;
    CallRowOrder b;
    bool aBeforeB;
    bool bBeforeA;
  };
  const std::vector<Case> cases = {
      {"conference heading before local calls", Group(0), Group(3), true, false},
      {"one group keeps its order of arrival", Group(3), Group(3), false, false},
      {"local call before a remote one", Group(3), Remote(L"", L""), true, false},
      {"queued before not queued", Remote(L"queued", L"9"), Remote(L"", L"1"), true, false},
      {"queued earlier first", Remote(L"queued", L"5"), Remote(L"queued", L"7"), true, false},
      {"negative times are numbers", Remote(L"queued", L"-5"), Remote(L"queued", L"3"), true, false},
      {"a number before no number", Remote(L"queued", L"5"), Remote(L"queued", L"junk"), true, false},
      {"a number before an empty time", Remote(L"", L"5"), Remote(L"", L""), true, false},
      {"two times that are no numbers tie", Remote(L"", L"x"), Remote(L"", L""), false, false},
      {"trailing text is no number", Remote(L"", L"5x"), Remote(L"", L"7"), false, true},
      {"a time beyond 64 bits is no number", Remote(L"", L"99999999999999999999"), Remote(L"", L"7"), false, true},
  };
  for (const Case& c : cases) {
    // Both directions are checked because a tie must give false twice. A comparator that is true
    // both ways is no strict weak ordering, which std::stable_sort requires.
    EXPECT_EQ(CallRowBefore(c.a, c.b), c.aBeforeB) << c.what;
    EXPECT_EQ(CallRowBefore(c.b, c.a), c.bBeforeA) << c.what << " (reversed)";
  }
}

TEST(CallRowOrder, RowsWithAndWithoutQueueTimesSortStably) {
  // 5, junk, 3 once made an order that was no order: 3 < 5 yet both tied
  // with junk.
  std::vector<std::pair<CallRowOrder, int>> rows = {
      {Remote(L"queued", L"5"), 0}, {Remote(L"queued", L"junk"), 1}, {Remote(L"queued", L"3"), 2},
      {Remote(L"queued", L""), 3},  {Remote(L"queued", L"4"), 4},
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return CallRowBefore(a.first, b.first); });
  std::vector<int> order;
  for (const auto& row : rows) order.push_back(row.second);
  // The times 3, 4 and 5 come first, carried by rows 2, 4 and 0. The rows with "junk" and an empty
  // time tie and keep their order of arrival, 1 and then 3.
  EXPECT_EQ(order, (std::vector<int>{2, 4, 0, 1, 3}));
}

}  // namespace
