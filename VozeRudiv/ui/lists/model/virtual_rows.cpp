/*
 * Holds the rows of a virtual list with their heights and states, and leaves the offset sums to
 * RowHeights. `rows_`, `index_` and `heights_` share one order and must change together; the
 * height stored at an index equals what HeightOf gives for that row. Measured heights and states
 * are held by key, which lets them survive a new order.
 */
#include "ui/lists/model/virtual_rows.h"

#include <algorithm>

namespace gui::list_model {

// Reads the maps and not `heights_`, so a caller changes the maps first and then stores the
// result.
int VirtualRows::HeightOf(const Row& row) const {
  const auto measured = measured_.find(row.key);
  if (measured != measured_.end()) return measured->second;
  const auto kind = kindHeights_.find(row.kind);
  return kind == kindHeights_.end() ? 0 : kind->second;
}

void VirtualRows::SetRows(const std::vector<Row>& rows) {
  std::vector<Row> kept;
  kept.reserve(rows.size());
  std::unordered_map<Key, std::size_t> index;
  index.reserve(rows.size());
  for (const Row& row : rows) {
    // emplace refuses a key it already has, so 5, 6, 5, 7 becomes 5, 6, 7 with 7 at index 2.
    if (index.emplace(row.key, kept.size()).second) kept.push_back(row);
  }
  rows_ = std::move(kept);
  index_ = std::move(index);
  for (auto it = measured_.begin(); it != measured_.end();) {
    it = index_.count(it->first) ? std::next(it) : measured_.erase(it);
  }
  for (std::optional<Key>* state : {&selected_, &expanded_, &focused_}) {
    if (*state && !index_.count(**state)) state->reset();
  }
  std::vector<int> heights;
  heights.reserve(rows_.size());
  for (const Row& row : rows_) heights.push_back(HeightOf(row));
  heights_.Assign(std::move(heights));
}

std::optional<std::size_t> VirtualRows::IndexOf(Key key) const {
  const auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

void VirtualRows::SetKindHeight(int kind, int height) {
  kindHeights_[kind] = std::max(height, 0);
  std::vector<int> heights;
  heights.reserve(rows_.size());
  for (const Row& row : rows_) heights.push_back(HeightOf(row));
  heights_.Assign(std::move(heights));
}

std::optional<int> VirtualRows::KindHeight(int kind) const {
  const auto it = kindHeights_.find(kind);
  if (it == kindHeights_.end()) return std::nullopt;
  return it->second;
}

void VirtualRows::SetMeasuredHeight(Key key, int height) {
  const auto index = IndexOf(key);
  if (!index) return;
  // Raised to 0 as RowHeights::Set does, so the map and the sums agree.
  measured_[key] = std::max(height, 0);
  heights_.Set(*index, height);
}

void VirtualRows::ForgetMeasuredHeight(Key key) {
  const auto index = IndexOf(key);
  if (!index || !measured_.erase(key)) return;
  heights_.Set(*index, HeightOf(rows_[*index]));
}

void VirtualRows::ForgetHeights() {
  measured_.clear();
  kindHeights_.clear();
  heights_.Assign(std::vector<int>(rows_.size(), 0));
}

std::int64_t VirtualRows::Clamp(std::int64_t offset, int viewHeight) const {
  // Never below 0, since std::clamp needs its bounds in order.
  const std::int64_t most = std::max<std::int64_t>(0, Total() - std::max(viewHeight, 0));
  return std::clamp<std::int64_t>(offset, 0, most);
}

VirtualRows::Range VirtualRows::InView(std::int64_t offset, int viewHeight, std::size_t extra) const {
  Range range;
  if (rows_.empty() || viewHeight <= 0) return range;
  range.first = std::min(heights_.RowAt(offset), rows_.size());
  // The view's end is excluded, hence the - 1: offset 0 and height 45 with rows of 10 ask for 44,
  // row 4, and the range ends at 5.
  range.last = std::min(heights_.RowAt(offset + viewHeight - 1) + 1, rows_.size());
  // Compared first because an unsigned difference would wrap around.
  range.first = range.first > extra ? range.first - extra : 0;
  range.last = std::min(range.last + extra, rows_.size());
  return range;
}

std::int64_t VirtualRows::OffsetShowing(std::size_t index, std::int64_t offset, int viewHeight) const {
  if (index >= rows_.size()) return offset;
  const std::int64_t top = Top(index);
  const std::int64_t bottom = top + Height(index);
  // A row taller than the view must be caught before its bottom is tested, or its end would be
  // shown instead of its top.
  if (top < offset || bottom - top > viewHeight) return top;
  if (bottom > offset + viewHeight) return bottom - viewHeight;
  return offset;
}

bool VirtualRows::Select(Key key) {
  if (!Contains(key)) return false;
  if (selected_ && *selected_ != key && expanded_ == selected_) expanded_.reset();
  selected_ = key;
  // Also set when the key was already selected, which expands a collapsed row again.
  expanded_ = key;
  return true;
}

void VirtualRows::Expand(Key key, bool expand) {
  if (!expand) {
    expanded_.reset();
    return;
  }
  if (Contains(key)) expanded_ = key;
}

}  // namespace gui::list_model
