#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "engine/commhistory/history_item.h"

namespace mdl {
namespace commhist {

// History entries in the order they were added, each id at most once, found
// by id in constant time. GUI thread.
class HistoryItemSet {
 public:
  typedef HistoryItemList::const_iterator const_iterator;

  // False, and nothing added, when an entry with that id is held.
  bool Append(const HistoryItemPtr& item);
  // Null when none is held.
  HistoryItemPtr Find(std::int64_t id) const;
  bool Contains(std::int64_t id) const { return index_.count(id) != 0; }
  bool Erase(std::int64_t id);
  void Clear();
  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }

  // In the order added.
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const HistoryItemList& InOrder() const { return items_; }
  // Sorted by ascending id.
  std::vector<HistoryItemPtr> ByAscendingId() const;

 private:
  HistoryItemList items_;
  std::unordered_map<std::int64_t, HistoryItemList::iterator> index_;
};

}  // namespace commhist
}  // namespace mdl
