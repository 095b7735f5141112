/*
 * Checks the rules of a list over plain row pointers, with no window or event loop. `Rows` builds
 * rows from a layout string and owns them, so the store has to outlive the pointers it gives out.
 * The row tests set flags on the fakes through `F`, call into `lm`, then read back the flags or
 * what was returned; the placeholder and scrolling tests need only numbers. Tables of cases run
 * through one loop, and the streamed text tells which case failed.
 */
#include "ui/lists/model/list_model.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace lm = gui::list_model;

namespace {

// Public flags answer the questions of the row interface, so a test puts a row in a state by plain
// assignment. A new row permits everything and is neither selected, expanded nor focused.
struct FakeRow : gui::IListRow {
  int key = 0;
  char name = '?';
  bool selectable = true, expandable = true, focusable = true, hover = true;
  bool selected = false, expanded = false, focused = false;
  int focusRequests = 0;

  bool IsSelectable() const override { return selectable; }
  bool IsExpandable() const override { return expandable; }
  bool IsSelected() const override { return selected; }
  bool IsExpanded() const override { return expanded; }
  bool IsFocused() const override { return focused; }
  bool AcceptsFocus() const override { return focusable; }
  bool UsesHoverHighlight() const override { return hover; }
  void SetSelected(bool v) override { selected = v; }
  void SetExpanded(bool v) override { expanded = v; }
  // Stands in for the window's focus events: one row holds the focus.
  void SetFocused(bool v) override {
    // Counts before `v` is looked at, so a test can tell a repeated request from none at all. A
    // request with false leaves `focused` as it is.
    ++focusRequests;
    if (v) focused = true;
  }
};

class Rows {
 public:
  // "a1 b2 c1": rows named a, b, c with sort keys 1, 2, 1.
  lm::Rows Make(const std::string& layout) {
    lm::Rows rows;
    // Three characters a row: name, one-digit key, space. The last row has no space after it,
    // hence `i + 1`: "a1 b3" has 5 characters and `i` takes 0 and 3. Written as a sum, the
    // condition also holds for an empty layout, where `size() - 1` would wrap around.
    for (std::size_t i = 0; i + 1 < layout.size(); i += 3) {
      auto r = std::make_unique<FakeRow>();
      r->name = layout[i];
      r->key = layout[i + 1] - '0';
      rows.push_back(r.get());
      // The vector may move its pointers as it grows, but the rows stay where they are, so the
      // result of an earlier Make remains valid after the next one.
      owned_.push_back(std::move(r));
    }
    return rows;
  }

 private:
  std::vector<std::unique_ptr<FakeRow>> owned_;
};

// The cast is unchecked; it holds because the rows in these tests come from `Rows::Make`, which
// creates nothing but FakeRows.
FakeRow* F(gui::IListRow* r) { return static_cast<FakeRow*>(r); }

std::string Names(const lm::Rows& rows) {
  std::string s;
  for (auto* r : rows) s += F(r)->name;
  return s;
}

// Strictly less, so of two rows with equal keys neither goes first, and their order in the result
// is the doing of MergeSorted alone.
bool ByKey(const gui::IListRow* a, const gui::IListRow* b) {
  return static_cast<const FakeRow*>(a)->key < static_cast<const FakeRow*>(b)->key;
}

TEST(ListModelMerge, KeepsListedRowsBeforeEqualNewOnesAndNewOnesInGivenOrder) {
  struct Case {
    const char* current;
    const char* added;
    const char* expected;
  } cases[] = {
      {"", "a3 b1 c2", "bca"},
      {"a1 b3", "c2", "acb"},
      {"a1 b2", "c1 d1", "acdb"},        // equal keys: listed rows first, new ones in order
      {"a2 b2", "c2 d1 e2", "dabce"},    // the new rows are sorted stably among themselves
      {"a1 b2", "", "ab"},
      {"a5", "b1 c9", "bac"},
  };
  for (const auto& c : cases) {
    Rows store;
    // Both calls may run in either order, since each returns its own list. For "a2 b2" + "c2 d1
    // e2" the new rows sort to d, c, e; d goes before a, and c and e follow the listed rows of the
    // same key: "dabce".
    const auto merged = lm::MergeSorted(store.Make(c.current), store.Make(c.added), ByKey);
    EXPECT_EQ(Names(merged), c.expected) << c.current << " + " << c.added;
  }
}

TEST(ListModelSelect, OneRowSelectedAndExpandedAtATime) {
  Rows store;
  auto rows = store.Make("a0 b0 c0");
  ASSERT_TRUE(lm::Select(rows, rows[0]));
  EXPECT_TRUE(F(rows[0])->selected && F(rows[0])->expanded && F(rows[0])->focused);

  // The fake does not lose the focus by itself when another row gets it, so the test takes it away
  // here.
  F(rows[0])->focused = false;
  ASSERT_TRUE(lm::Select(rows, rows[2]));
  EXPECT_FALSE(F(rows[0])->selected);
  EXPECT_FALSE(F(rows[0])->expanded);
  EXPECT_TRUE(F(rows[2])->selected && F(rows[2])->expanded && F(rows[2])->focused);
  EXPECT_EQ(lm::FirstSelected(rows), rows[2]);
}

TEST(ListModelSelect, SelectingTheSelectedRowKeepsItAndExpandsItAgain) {
  Rows store;
  auto rows = store.Make("a0 b0");
  lm::Select(rows, rows[1]);
  // Collapsed by hand while still selected and focused, so that expanding is all the second Select
  // has left to do.
  F(rows[1])->expanded = false;
  const int requests = F(rows[1])->focusRequests;
  EXPECT_TRUE(lm::Select(rows, rows[1]));
  EXPECT_TRUE(F(rows[1])->selected);
  EXPECT_TRUE(F(rows[1])->expanded);
  EXPECT_EQ(F(rows[1])->focusRequests, requests) << "already focused: no new focus request";
}

TEST(ListModelSelect, RowsThatCannotBeSelectedOrExpandedAreLeftAlone) {
  Rows store;
  auto rows = store.Make("a0 b0 c0");
  lm::Select(rows, rows[0]);
  F(rows[1])->selectable = false;
  EXPECT_FALSE(lm::Select(rows, rows[1]));
  EXPECT_TRUE(F(rows[0])->selected) << "a refused selection changes nothing";
  EXPECT_EQ(F(rows[1])->focusRequests, 0);

  // c can be selected but not expanded. The selection still moves to it and a still collapses,
  // which leaves no row expanded.
  F(rows[2])->expandable = false;
  EXPECT_TRUE(lm::Select(rows, rows[2]));
  EXPECT_TRUE(F(rows[2])->selected);
  EXPECT_FALSE(F(rows[2])->expanded);
  EXPECT_FALSE(F(rows[0])->expanded);
}

TEST(ListModelExpand, CollapsesThePreviousAndCollapsingNeedsNoRow) {
  Rows store;
  auto rows = store.Make("a0 b0");
  lm::Expand(rows, rows[0], true);
  lm::Expand(rows, rows[1], true);
  EXPECT_FALSE(F(rows[0])->expanded);
  EXPECT_TRUE(F(rows[1])->expanded);
  lm::Expand(rows, rows[0], false);  // collapses whichever row is expanded
  EXPECT_FALSE(F(rows[1])->expanded);
  lm::Expand(rows, nullptr, false);  // nothing expanded: nothing happens
  EXPECT_EQ(lm::FirstExpanded(rows), nullptr);
}

TEST(ListModelFocus, StepsOverRowsThatRefuseFocusWithoutWrapping) {
  Rows store;
  auto rows = store.Make("a0 b0 c0 d0");
  F(rows[1])->focusable = false;
  struct Case {
    // Here nullopt means that no row has the focus; in `expected` it means that there is no row to
    // move it to.
    std::optional<std::size_t> from;
    bool down;
    std::optional<std::size_t> expected;
  } cases[] = {
      {std::nullopt, true, 0},             // Down with nothing focused: the first row
      {std::nullopt, false, std::nullopt},  // Up with nothing focused: nothing
      {0, true, 2},                         // b refuses the focus
      {2, false, 0},
      {3, true, std::nullopt},              // last row: no wrap-around
      {0, false, std::nullopt},             // first row: no wrap-around
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lm::NextFocusable(rows, c.from, c.down), c.expected)
        << (c.from ? static_cast<int>(*c.from) : -1) << (c.down ? " down" : " up");
  }
  // a and b both refuse now, so the first row to accept is c.
  F(rows[0])->focusable = false;
  EXPECT_EQ(lm::FirstFocusable(rows), 2u);
}

TEST(ListModelZebra, RowsWithoutHoverHighlightKeepTheirColourAndDoNotBreakTheAlternation) {
  Rows store;
  auto rows = store.Make("a0 s0 b0 c0 t0 u0 d0");
  // These are s, t and u. The shades alternate over a, b, c, d alone, so b is shaded although it
  // is third in the list, and the two skipped rows between c and d count for nothing.
  for (int i : {1, 4, 5}) F(rows[i])->hover = false;
  const auto shades = lm::ZebraShades(rows);
  const std::vector<std::optional<bool>> expected = {false, std::nullopt, true, false, std::nullopt, std::nullopt, true};
  EXPECT_EQ(shades, expected);
}

TEST(ListModelPlaceholder, ShowsOnlyForAnEmptyListWithAText) {
  EXPECT_TRUE(lm::WantsPlaceholder(0, false));
  EXPECT_FALSE(lm::WantsPlaceholder(0, true));
  EXPECT_FALSE(lm::WantsPlaceholder(1, false));
}

TEST(ListModelScroll, SmallestWholeNumberOfUnitsThatShowsTheRow) {
  struct Case {
    // Top of the row measured from the top of the view, height of the row, height of the view.
    // With units of 25, {101, 25, 100} ends at 126, 26 pixels too low, which takes 2 units; {-10,
    // 150, 100} sticks out at both ends and its top decides, so 1 unit up.
    lm::RowInView g;
    bool hidden;
    int units;
  } cases[] = {
      {{0, 25, 100}, false, 0},    // first visible row
      {{75, 25, 100}, false, 0},   // last visible row, flush with the bottom
      {{-1, 25, 100}, true, -1},   // one pixel above: one unit up
      {{-25, 25, 100}, true, -1},
      {{-26, 25, 100}, true, -2},  // rounded away from zero
      {{80, 25, 100}, true, 1},    // 5 pixels below: one unit down
      {{100, 25, 100}, true, 1},
      {{101, 25, 100}, true, 2},
      {{-10, 150, 100}, true, -1}, // taller than the view: show its top
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lm::IsPartlyHidden(c.g), c.hidden) << c.g.rowTop;
    EXPECT_EQ(lm::UnitsToShow(c.g, 25), c.units) << c.g.rowTop;
  }
}

TEST(ListModelScroll, AFocusStepPutsTheRowAtTheTopGoingDownAndAtTheBottomGoingUp) {
  // Rows 25 pixels high, a view of 4 rows.
  EXPECT_EQ(lm::FocusStepDownPosition(5 * 25, 25), 5);
  // Row 5 ends at 150, so a view of 100 that ends with it begins at 50, which is unit 2.
  EXPECT_EQ(lm::FocusStepUpPosition(5 * 25, 25, 100, 25), 2);  // rows 2..5 shown
  // Row 2 ends at 75, less than one view from the start; the view would begin at -25 and is held
  // at 0.
  EXPECT_EQ(lm::FocusStepUpPosition(2 * 25, 25, 100, 25), 0);  // near the start: clamped
}

}  // namespace
