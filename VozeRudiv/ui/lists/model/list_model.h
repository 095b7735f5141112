#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "ui/lists/model/ilist_row.h"

namespace gui::list_model {

using Rows = std::vector<IListRow*>;
// True when the first row must come before the second (a strict order).
using Less = std::function<bool(const IListRow*, const IListRow*)>;

// The new rows sorted stably among themselves and merged into the current
// (already sorted) rows: a new row goes before a current row only when it
// comes strictly before it, so among equal rows the ones already listed stay
// first and new ones keep the order they were given in.
Rows MergeSorted(const Rows& current, Rows added, const Less& less);

// Index of the row, or -1.
int IndexOf(const Rows& rows, const IListRow* row);

IListRow* FirstFocused(const Rows& rows);
IListRow* FirstSelected(const Rows& rows);
IListRow* FirstExpanded(const Rows& rows);

// The next row that can take the focus, going down from the row after
// `from` (from the first row when nothing is focused) or up from the row
// before it (nothing when nothing is focused). No wrap-around.
std::optional<std::size_t> NextFocusable(const Rows& rows, std::optional<std::size_t> from, bool down);
// The first row that can take the focus.
std::optional<std::size_t> FirstFocusable(const Rows& rows);

// Selects the row as a click or the space bar does: the previously selected
// row is collapsed and deselected, the row selected, expanded and focused.
// Selecting the selected row again expands it if it is collapsed. False,
// with nothing changed, for a row that cannot be selected; true otherwise
// (the list then reports the selection, also a repeated one).
bool Select(const Rows& rows, IListRow* row);

// Expands the row, collapsing the one expanded before; with false collapses
// whichever row is expanded (the row argument is not needed then).
void Expand(const Rows& rows, IListRow* row, bool expand);

// The zebra shade of each row in display order: nothing for a row that does
// not use the hover highlight (it keeps its colours and is not counted),
// false for the 1st, 3rd ... counted row, true for the 2nd, 4th ...
std::vector<std::optional<bool>> ZebraShades(const Rows& rows);

// The placeholder row shows exactly while the list is empty and has a text.
inline bool WantsPlaceholder(std::size_t rowCount, bool emptyTextIsEmpty) {
  return rowCount == 0 && !emptyTextIsEmpty;
}

// Vertical geometry of a row against the visible part of the list, in
// pixels; `rowTop` is relative to the top of the view.
struct RowInView {
  int rowTop;
  int rowHeight;
  int viewHeight;
};

// Whether part of the row lies above or below the view.
bool IsPartlyHidden(const RowInView& g);

// The smallest whole number of scroll units (negative: up) that brings a
// row partly above the view's top, or partly below its bottom, into view;
// 0 when it is visible. `unit` is the scroll unit in pixels.
int UnitsToShow(const RowInView& g, int unit);

// Where a focus step puts the view when the newly focused row is partly
// hidden, in scroll units from the top of the list (`rowTopInList` is the
// row's top in the whole list): moving down the row becomes the top row of
// the view, moving up the bottom one; the window clamps to its range.
int FocusStepDownPosition(int rowTopInList, int unit);
int FocusStepUpPosition(int rowTopInList, int rowHeight, int viewHeight, int unit);

}  // namespace gui::list_model
