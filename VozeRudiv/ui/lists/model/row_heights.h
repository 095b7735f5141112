#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gui::list_model {

// The heights of a list's rows in display order, with the offset of any row
// from the top and the row at any offset in O(log N) (a Fenwick tree), so a
// list of many rows finds what is in view without walking the rows above it.
class RowHeights {
 public:
  // O(N).
  void Assign(std::vector<int> heights);
  std::size_t Size() const { return heights_.size(); }
  int Height(std::size_t index) const { return heights_[index]; }
  // O(log N); a negative height counts as 0.
  void Set(std::size_t index, int height);
  // The sum of the heights of the rows before `index` (index may be Size()).
  std::int64_t Top(std::size_t index) const;
  std::int64_t Total() const { return Top(heights_.size()); }
  // The row that covers offset `y` from the top of the first row: 0 for
  // y < 0, Size() for y >= Total(). Rows of height 0 cover nothing.
  std::size_t RowAt(std::int64_t y) const;

 private:
  std::vector<int> heights_;
  // tree_[i] holds the sum of heights_[i - lowbit(i), i) for i >= 1.
  std::vector<std::int64_t> tree_;
};

}  // namespace gui::list_model
