/*
 * Keeps the entries in a list for their order and a hash index of list iterators for lookup by id,
 * changed together by each method that adds or removes. List iterators stay valid while other
 * elements come and go, which lets the index hold them.
 */
#include "engine/commhistory/history_item_set.h"

#include <algorithm>

namespace mdl {
namespace commhist {

bool HistoryItemSet::Append(const HistoryItemPtr& item) {
  if (index_.count(item->itemId)) return false;
  items_.push_back(item);
  index_.emplace(item->itemId, std::prev(items_.end()));
  return true;
}

HistoryItemPtr HistoryItemSet::Find(std::int64_t id) const {
  const auto found = index_.find(id);
  return found == index_.end() ? HistoryItemPtr() : *found->second;
}

bool HistoryItemSet::Erase(std::int64_t id) {
  const auto found = index_.find(id);
  if (found == index_.end()) return false;
  // The list node goes first, since its iterator is read from the index entry erased next.
  items_.erase(found->second);
  index_.erase(found);
  return true;
}

void HistoryItemSet::Clear() {
  index_.clear();
  items_.clear();
}

std::vector<HistoryItemPtr> HistoryItemSet::ByAscendingId() const {
  std::vector<HistoryItemPtr> sorted(items_.begin(), items_.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const HistoryItemPtr& a, const HistoryItemPtr& b) { return a->itemId < b->itemId; });
  return sorted;
}

}  // namespace commhist
}  // namespace mdl
