/*
 * Checks the height sums and the state of a virtual list as plain data, without windows.
 * RowHeights is compared with a slow walk over a vector that gets the same changes. The
 * VirtualRows tests use lists whose offsets can be added up by hand, and follow heights, selection
 * and scrolling through changes of the rows. Rows are named by key when they are measured,
 * selected or expanded, but by index when a height or an offset is asked for.
 */
#include "ui/lists/model/virtual_rows.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ui/lists/model/row_heights.h"

namespace lm = gui::list_model;

namespace {

// The sums the tree must give, the plain way.
std::int64_t NaiveTop(const std::vector<int>& heights, std::size_t index) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < index; ++i) sum += heights[i];
  return sum;
}

// Finds the first row that ends past `y`. A row of height 0 ends where it begins and is passed
// over: heights 10, 0, 20 give row 0 for y = 9 and row 2 for y = 10.
std::size_t NaiveRowAt(const std::vector<int>& heights, std::int64_t y) {
  if (y < 0) return 0;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    if (y < NaiveTop(heights, i + 1)) return i;
  }
  return heights.size();
}

TEST(RowHeights, SumsAndRowsAtOffsetsAgreeWithAPlainWalkAfterChanges) {
  // A fixed seed, so a failure comes back on the next run.
  std::mt19937 random(7);
  for (const std::size_t count : {0u, 1u, 2u, 7u, 64u, 1000u}) {
    std::vector<int> heights(count);
    // Zero heights among them: such rows cover no offset.
    for (int& h : heights) h = static_cast<int>(random() % 4 == 0 ? 0 : 10 + random() % 40);
    lm::RowHeights tree;
    tree.Assign(heights);
    // `count > 0` keeps the empty list from a modulo by zero below.
    for (int change = 0; change < 50 && count > 0; ++change) {
      const std::size_t at = random() % count;
      heights[at] = static_cast<int>(random() % 60);
      tree.Set(at, heights[at]);
    }
    ASSERT_EQ(tree.Total(), NaiveTop(heights, count)) << count;
    // At most about 50 steps, because the plain walk starts from the top for each. Below 50 rows
    // the division gives 0, and without the raise to 1 the loop would not end.
    for (std::size_t i = 0; i <= count; i += std::max<std::size_t>(1, count / 50)) {
      ASSERT_EQ(tree.Top(i), NaiveTop(heights, i)) << count << " rows, top of " << i;
    }
    for (std::int64_t y = -3; y < tree.Total() + 5; y += 7) {
      ASSERT_EQ(tree.RowAt(y), NaiveRowAt(heights, y)) << count << " rows, offset " << y;
    }
  }
}

std::vector<lm::VirtualRows::Row> Keys(std::initializer_list<lm::VirtualRows::Key> keys, int kind = 0) {
  std::vector<lm::VirtualRows::Row> rows;
  for (auto k : keys) rows.push_back({k, kind});
  return rows;
}

TEST(VirtualRows, ANewOrderKeepsTheMeasuredHeightsAndStateOfRowsStillListed) {
  lm::VirtualRows rows;
  rows.SetKindHeight(0, 30);
  rows.SetRows(Keys({1, 2, 3, 4}));
  rows.SetMeasuredHeight(3, 90);
  ASSERT_TRUE(rows.Select(3));
  rows.SetFocused(2);
  // New rows on top, 2 gone, 3 moved down: its height and state go with it.
  rows.SetRows(Keys({9, 8, 1, 3, 4}));
  EXPECT_EQ(rows.IndexOf(3), 3u);
  EXPECT_EQ(rows.Height(3), 90);
  EXPECT_EQ(rows.Top(4), 30 * 3 + 90);
  // Selected and Expanded return keys; that row 3 also sits at index 3 is a coincidence of this
  // list.
  EXPECT_EQ(rows.Selected(), 3u);
  EXPECT_EQ(rows.Expanded(), 3u);
  EXPECT_FALSE(rows.Focused()) << "the focused row is gone";
  // Gone and back: measured again, not the old height.
  rows.SetRows(Keys({1, 4}));
  rows.SetRows(Keys({1, 3, 4}));
  EXPECT_EQ(rows.Height(1), 30);
  EXPECT_FALSE(rows.Selected());
  // A key listed twice keeps its first place.
  rows.SetRows(Keys({5, 6, 5, 7}));
  EXPECT_EQ(rows.Size(), 3u);
  EXPECT_EQ(rows.IndexOf(7), 2u);
}

TEST(VirtualRows, AKindsHeightReachesEveryUnmeasuredRowOfTheKindOnly) {
  lm::VirtualRows rows;
  std::vector<lm::VirtualRows::Row> listed = {{1, 0}, {2, 1}, {3, 0}, {4, 1}};
  rows.SetRows(listed);
  // Measured before its kind has a height, so the calls below must reach the rows already listed
  // and yet leave this one at 55.
  rows.SetMeasuredHeight(3, 55);
  rows.SetKindHeight(0, 40);
  rows.SetKindHeight(1, 20);
  EXPECT_EQ(rows.Height(0), 40);
  EXPECT_EQ(rows.Height(1), 20);
  EXPECT_EQ(rows.Height(2), 55);
  EXPECT_EQ(rows.Total(), 40 + 20 + 55 + 20);
  rows.ForgetMeasuredHeight(3);
  EXPECT_EQ(rows.Height(2), 40);
}

TEST(VirtualRows, TheRowsInViewAndTheOffsetsThatShowARow) {
  lm::VirtualRows rows;
  rows.SetKindHeight(0, 10);
  std::vector<lm::VirtualRows::Row> hundred;
  // Key and index are equal here. Rows 0 to 50 begin at ten times their index, and the 200 of row
  // 50 bring the total to 1190.
  for (lm::VirtualRows::Key k = 0; k < 100; ++k) hundred.push_back({k, 0});
  rows.SetRows(hundred);
  rows.SetMeasuredHeight(50, 200);  // taller than the view

  const auto top = rows.InView(0, 45);
  EXPECT_EQ(top.first, 0u);
  EXPECT_EQ(top.last, 5u);
  // The view covers 95 to 114, which is rows 9 to 11, so the range is 9 to 12 with its end
  // excluded; two more on each side make it 7 to 14.
  const auto extra = rows.InView(95, 20, 2);
  EXPECT_EQ(extra.first, 7u);
  EXPECT_EQ(extra.last, 14u);
  EXPECT_EQ(rows.Clamp(-5, 45), 0);
  EXPECT_EQ(rows.Clamp(1000000, 45), rows.Total() - 45);
  EXPECT_EQ(rows.Clamp(30, 5000), 0) << "all fits";

  struct Case {
    const char* what;
    std::size_t row;
    std::int64_t offset;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"in view stays", 3, 0, 0},
      {"above the view: its top at the top", 2, 40, 20},
      {"below the view: its bottom at the bottom", 9, 0, 100 - 45},
      {"partly below", 4, 0, 50 - 45},
      {"taller than the view: its top", 50, 0, 500},
      {"taller and already at its top", 50, 500, 500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows.OffsetShowing(c.row, c.offset, 45), c.expected) << c.what;
  }
  EXPECT_TRUE(rows.InView(0, 0).first == rows.InView(0, 0).last) << "no view, no rows";
}

TEST(VirtualRows, SelectingCollapsesThePreviousRowAndExpandingFalseCollapsesAny) {
  lm::VirtualRows rows;
  rows.SetRows(Keys({1, 2, 3}));
  EXPECT_FALSE(rows.Select(9));
  ASSERT_TRUE(rows.Select(1));
  EXPECT_EQ(rows.Expanded(), 1u);
  // Expanding does not move the selection: from here row 1 is selected while row 2 is expanded,
  // and the next Select has to bring both to row 3.
  rows.Expand(2, true);
  EXPECT_EQ(rows.Expanded(), 2u) << "one row expanded at a time";
  EXPECT_EQ(rows.Selected(), 1u);
  ASSERT_TRUE(rows.Select(3));
  EXPECT_EQ(rows.Expanded(), 3u);
  EXPECT_EQ(rows.Selected(), 3u);
  rows.Expand(1, false);
  EXPECT_FALSE(rows.Expanded());
  ASSERT_TRUE(rows.Select(3));
  EXPECT_EQ(rows.Expanded(), 3u) << "selecting the selected row expands it again";
}

}  // namespace
