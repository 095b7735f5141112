#include "ui/lists/model/row_heights.h"

#include <algorithm>

namespace gui::list_model {

namespace {

std::size_t LowBit(std::size_t i) { return i & (~i + 1); }

}  // namespace

void RowHeights::Assign(std::vector<int> heights) {
  heights_ = std::move(heights);
  for (int& h : heights_) h = std::max(h, 0);
  tree_.assign(heights_.size() + 1, 0);
  for (std::size_t i = 1; i <= heights_.size(); ++i) {
    tree_[i] += heights_[i - 1];
    const std::size_t parent = i + LowBit(i);
    if (parent <= heights_.size()) tree_[parent] += tree_[i];
  }
}

void RowHeights::Set(std::size_t index, int height) {
  height = std::max(height, 0);
  const std::int64_t delta = static_cast<std::int64_t>(height) - heights_[index];
  if (delta == 0) return;
  heights_[index] = height;
  for (std::size_t i = index + 1; i < tree_.size(); i += LowBit(i)) tree_[i] += delta;
}

std::int64_t RowHeights::Top(std::size_t index) const {
  std::int64_t sum = 0;
  for (std::size_t i = std::min(index, heights_.size()); i > 0; i -= LowBit(i)) sum += tree_[i];
  return sum;
}

std::size_t RowHeights::RowAt(std::int64_t y) const {
  if (y < 0) return 0;
  // The largest prefix whose sum stays at or below y: the row after it
  // covers y.
  std::size_t position = 0;
  std::size_t step = 1;
  while (step * 2 <= heights_.size()) step *= 2;
  for (; step > 0; step /= 2) {
    const std::size_t next = position + step;
    if (next <= heights_.size() && tree_[next] <= y) {
      position = next;
      y -= tree_[next];
    }
  }
  return position;
}

}  // namespace gui::list_model
