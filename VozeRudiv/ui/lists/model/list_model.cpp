#include "ui/lists/model/list_model.h"

#include <algorithm>

namespace gui::list_model {

Rows MergeSorted(const Rows& current, Rows added, const Less& less) {
  std::stable_sort(added.begin(), added.end(), less);
  Rows merged;
  merged.reserve(current.size() + added.size());
  auto cur = current.begin();
  auto add = added.begin();
  while (cur != current.end() && add != added.end()) {
    if (less(*add, *cur)) {
      merged.push_back(*add++);
    } else {
      merged.push_back(*cur++);
    }
  }
  merged.insert(merged.end(), cur, current.end());
  merged.insert(merged.end(), add, added.end());
  return merged;
}

int IndexOf(const Rows& rows, const IListRow* row) {
  const auto it = std::find(rows.begin(), rows.end(), row);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

namespace {

template <typename Pred>
IListRow* FirstWhere(const Rows& rows, Pred pred) {
  const auto it = std::find_if(rows.begin(), rows.end(), pred);
  return it == rows.end() ? nullptr : *it;
}

}  // namespace

IListRow* FirstFocused(const Rows& rows) {
  return FirstWhere(rows, [](const IListRow* r) { return r->IsFocused(); });
}

IListRow* FirstSelected(const Rows& rows) {
  return FirstWhere(rows, [](const IListRow* r) { return r->IsSelected(); });
}

IListRow* FirstExpanded(const Rows& rows) {
  return FirstWhere(rows, [](const IListRow* r) { return r->IsExpanded(); });
}

std::optional<std::size_t> NextFocusable(const Rows& rows, std::optional<std::size_t> from, bool down) {
  if (down) {
    for (std::size_t i = from ? *from + 1 : 0; i < rows.size(); ++i) {
      if (rows[i]->AcceptsFocus()) return i;
    }
    return std::nullopt;
  }
  if (!from) return std::nullopt;
  for (std::size_t i = *from; i-- > 0;) {
    if (rows[i]->AcceptsFocus()) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> FirstFocusable(const Rows& rows) { return NextFocusable(rows, std::nullopt, true); }

bool Select(const Rows& rows, IListRow* row) {
  if (!row->IsSelectable()) return false;
  IListRow* previous = FirstSelected(rows);
  if (previous == row) {
    if (row->IsExpandable() && !row->IsExpanded()) row->SetExpanded(true);
  } else {
    if (previous) {
      if (previous->IsExpandable()) previous->SetExpanded(false);
      previous->SetSelected(false);
    }
    row->SetSelected(true);
    if (row->IsExpandable()) row->SetExpanded(true);
  }
  if (FirstFocused(rows) != row) row->SetFocused(true);
  return true;
}

void Expand(const Rows& rows, IListRow* row, bool expand) {
  IListRow* expanded = FirstExpanded(rows);
  if (expand) {
    if (expanded && expanded != row && expanded->IsExpandable()) expanded->SetExpanded(false);
    if (row && row->IsExpandable()) row->SetExpanded(true);
  } else if (expanded && expanded->IsExpandable()) {
    expanded->SetExpanded(false);
  }
}

std::vector<std::optional<bool>> ZebraShades(const Rows& rows) {
  std::vector<std::optional<bool>> shades;
  shades.reserve(rows.size());
  bool second = false;
  for (const IListRow* r : rows) {
    if (!r->UsesZebraBackground()) {
      shades.emplace_back();
      continue;
    }
    shades.emplace_back(second);
    second = !second;
  }
  return shades;
}

bool IsPartlyHidden(const RowInView& g) {
  const int top = std::min(g.rowTop, 0);
  const int bottom = std::max(g.rowTop + g.rowHeight - 1, g.viewHeight - 1);
  return bottom - top + 1 != g.viewHeight;
}

int UnitsToShow(const RowInView& g, int unit) {
  if (unit <= 0 || !IsPartlyHidden(g)) return 0;
  if (g.rowTop < 0) return (g.rowTop - unit + 1) / unit;
  const int below = g.rowTop + g.rowHeight - g.viewHeight;
  if (below < 1) return 0;
  return (below + unit - 1) / unit;
}

int FocusStepDownPosition(int rowTopInList, int unit) {
  if (unit <= 0) return 0;
  return std::max(rowTopInList, 0) / unit;
}

int FocusStepUpPosition(int rowTopInList, int rowHeight, int viewHeight, int unit) {
  if (unit <= 0) return 0;
  const int below = rowTopInList + rowHeight - viewHeight;
  return below < 1 ? 0 : (below + unit - 1) / unit;
}

}  // namespace gui::list_model
