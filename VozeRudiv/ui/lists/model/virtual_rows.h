#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ui/lists/model/row_heights.h"

namespace gui::list_model {

// The rows of a virtual list as data: a key and a kind per row in display
// order, the height of each (the kind's height until a row of its own was
// measured), the selected, expanded and focused rows by key, and the
// scrolling sums. A virtual list window makes windows only for the rows this
// says are in view. Keys are the list owner's and unique within the list.
class VirtualRows {
 public:
  using Key = std::uint64_t;
  struct Row {
    Key key = 0;
    int kind = 0;
  };
  // First row and one past the last row to show.
  struct Range {
    std::size_t first = 0;
    std::size_t last = 0;
    bool Contains(std::size_t index) const { return index >= first && index < last; }
  };

  // Replaces the rows (O(N)). A row still listed keeps its measured height
  // and its selected, expanded and focused state; the state of a row that
  // is gone is dropped. Rows given twice keep only their first place.
  void SetRows(const std::vector<Row>& rows);
  std::size_t Size() const { return rows_.size(); }
  const Row& At(std::size_t index) const { return rows_[index]; }
  std::optional<std::size_t> IndexOf(Key key) const;
  bool Contains(Key key) const { return index_.count(key) != 0; }

  // The height rows of the kind have until one is measured; the rows of the
  // kind take it at once (0 before the first call for a kind).
  void SetKindHeight(int kind, int height);
  std::optional<int> KindHeight(int kind) const;
  // What a row's window measured; kept while the row is listed.
  void SetMeasuredHeight(Key key, int height);
  // Back to the kind's height (a row whose look changed while it had no
  // window to measure).
  void ForgetMeasuredHeight(Key key);
  // Every row back to no height, the kinds' too (every row's look changed:
  // the owner measures them again).
  void ForgetHeights();
  int Height(std::size_t index) const { return heights_.Height(index); }
  std::int64_t Top(std::size_t index) const { return heights_.Top(index); }
  std::int64_t Total() const { return heights_.Total(); }

  // The scroll offset brought into [0, Total() - viewHeight] (0 when all fits).
  std::int64_t Clamp(std::int64_t offset, int viewHeight) const;
  // The rows that cover [offset, offset + viewHeight), with `extra` rows more
  // on each side.
  Range InView(std::int64_t offset, int viewHeight, std::size_t extra = 0) const;
  // The smallest change of the offset that shows the whole row (its top when
  // it is taller than the view).
  std::int64_t OffsetShowing(std::size_t index, std::int64_t offset, int viewHeight) const;

  // Selects as a click or the space bar does: the row selected before is
  // deselected and collapsed, this one selected and expanded. False, with
  // nothing changed, for a key not listed.
  bool Select(Key key);
  // Expands the row (collapsing the one expanded before); with false
  // collapses the expanded row whichever it is.
  void Expand(Key key, bool expand);
  void SetFocused(std::optional<Key> key) { focused_ = key; }
  std::optional<Key> Selected() const { return selected_; }
  std::optional<Key> Expanded() const { return expanded_; }
  std::optional<Key> Focused() const { return focused_; }

  // The zebra shade of the row at `index`: false for the 1st, 3rd ... row.
  static bool Shaded(std::size_t index) { return index % 2 == 1; }

 private:
  int HeightOf(const Row& row) const;

  std::vector<Row> rows_;
  std::unordered_map<Key, std::size_t> index_;
  std::unordered_map<Key, int> measured_;
  std::map<int, int> kindHeights_;
  RowHeights heights_;
  std::optional<Key> selected_;
  std::optional<Key> expanded_;
  std::optional<Key> focused_;
};

}  // namespace gui::list_model
