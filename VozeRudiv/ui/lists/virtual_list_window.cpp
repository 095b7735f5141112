/*
 * Shows a long list of rows with windows only for those in view, a few beyond it and the focused
 * one, taken from pools kept by kind. Order, heights, selection, expansion and focus live by key
 * in rows_, so they outlast the window that shows a row. A change of rows, offset, size or state
 * ends in UpdateView, which gives windows of rows gone from view back to the pool, binds and
 * measures new ones through the source, then places them. bound_ and keyOf_ mirror each other (key
 * to window and back) and must change together; a window in neither is pooled or being measured.
 */
#include "ui/lists/virtual_list_window.h"

#include <algorithm>
#include <optional>
#include <set>

#include <wx/settings.h>
#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/window_freeze_locker.h"
#include "ui/lists/empty_list_item.h"
#include "ui/lists/list_window.h"

namespace gui {

namespace {

// A row window's shade as the list last set it.
constexpr int kShadeNone = -1;

// Whether `window` is `ancestor` or lies inside it.
bool Within(const wxWindow* window, const wxWindow* ancestor) {
  // A null window, as FindFocus returns when no window of the program has the focus, lies inside
  // nothing and gives false.
  for (; window; window = window->GetParent()) {
    if (window == ancestor) return true;
  }
  return false;
}

}  // namespace

// The source is held by reference and must outlive its use by the list. None of its methods is
// called from here, so an owner may pass itself while it is still being constructed.
VirtualListWindow::VirtualListWindow(wxWindow* parent, IVirtualListSource& source, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name)
    : wxWindow(parent, id, pos, size, style | wxVSCROLL | wxTAB_TRAVERSAL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE,
               name),
      source_(source) {
  SetAccessibleRole(*this, AccessibleRole::List);
  SetBackgroundColour(GetPaletteWhite());
  // Always there, so that the rows' width does not change with their count.
  SetScrollbar(wxVERTICAL, 0, 1, 1);
  Bind(wxEVT_SIZE, &VirtualListWindow::OnSize, this);
  Bind(wxEVT_SCROLLWIN_TOP, &VirtualListWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_BOTTOM, &VirtualListWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_LINEUP, &VirtualListWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_LINEDOWN, &VirtualListWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEUP, &VirtualListWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEDOWN, &VirtualListWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_THUMBTRACK, &VirtualListWindow::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &VirtualListWindow::OnScroll, this);
  Bind(wxEVT_MOUSEWHEEL, &VirtualListWindow::OnMouseWheel, this);
  Bind(wxEVT_CHILD_FOCUS, &VirtualListWindow::OnChildFocus, this);
  Bind(wxEVT_NAVIGATION_KEY, &VirtualListWindow::OnNavigationKey, this);
}

VirtualListWindow::~VirtualListWindow() {
  // The windows go with the list (they are its children); the owner hears
  // of none of them any more.
  bound_.clear();
  keyOf_.clear();
}

int VirtualListWindow::ViewHeight() const { return std::max(0, GetClientSize().GetHeight()); }

void VirtualListWindow::SetRows(const std::vector<Row>& rows) {
  // The first row in view keeps its place on the screen unless the list
  // shows its top (new rows on top are then seen).
  std::optional<Key> anchor;
  std::int64_t anchorDelta = 0;
  // At offset 0 no anchor is taken. Otherwise the distance into the first visible row is kept: at
  // offset 130 with that row's top at 100 the delta is 30, and when new rows push its top to 180
  // the offset becomes 210.
  if (offset_ > 0 && rows_.Size() > 0) {
    const auto range = rows_.InView(offset_, ViewHeight());
    if (range.first < range.last) {
      anchor = rows_.At(range.first).key;
      anchorDelta = offset_ - rows_.Top(range.first);
    }
  }
  rows_.SetRows(rows);
  std::set<int> kinds;
  for (std::size_t i = 0; i < rows_.Size(); ++i) kinds.insert(rows_.At(i).kind);
  kindsListed_.assign(kinds.begin(), kinds.end());
  // Rows whose key is still listed keep their windows, wherever they moved. The key is copied
  // before the erase, which destroys the map entry that UnbindRow would otherwise need.
  for (auto it = bound_.begin(); it != bound_.end();) {
    ListItem* row = it->second;
    if (rows_.Contains(it->first)) {
      ++it;
      continue;
    }
    const Key key = it->first;
    it = bound_.erase(it);
    keyOf_.erase(row);
    source_.UnbindRow(*row, key);
    row->Hide();
    pool_[windows_[row]].push_back(row);
  }
  if (anchor) {
    // If the anchor row itself is gone, the old offset stays and UpdateView clamps it to the new
    // total.
    if (const auto index = rows_.IndexOf(*anchor)) offset_ = rows_.Top(*index) + anchorDelta;
  }
  UpdateView();
}

// Finds a height for each kind that has none by binding the first row of that kind to a window
// just long enough to measure it. That window enters neither bound_ nor keyOf_, so it counts as no
// row's window meanwhile.
void VirtualListWindow::MeasureKinds() {
  for (int kind : kindsListed_) {
    if (rows_.KindHeight(kind)) continue;
    for (std::size_t i = 0; i < rows_.Size(); ++i) {
      if (rows_.At(i).kind != kind) continue;
      ListItem* row = Acquire(kind);
      const Key key = rows_.At(i).key;
      source_.BindRow(*row, key);
      // The width comes first because the best height can depend on it; -1 leaves the present
      // height alone.
      row->SetSize(wxSize(std::max(1, GetClientSize().GetWidth()), -1));
      row->InvalidateBestSize();
      rows_.SetKindHeight(kind, std::max(1, row->GetBestSize().GetHeight()));
      source_.UnbindRow(*row, key);
      Release(row);
      break;
    }
  }
}

// Takes a window of the kind from the pool, or has the source create one. It comes back hidden and
// unbound; the caller binds it, or hands it to Release.
ListItem* VirtualListWindow::Acquire(int kind, std::optional<std::size_t> index) {
  std::vector<ListItem*>& free = pool_[kind];
  if (!free.empty()) {
    // A window already in the row's zebra shade, when one is free: a new
    // shade restyles every child of the row, the most of a scroll step.
    if (index && zebra_) {
      const int shade = list_model::VirtualRows::Shaded(*index) ? 1 : 0;
      // The search runs from the back and swaps its find there, so removal stays a pop_back. With
      // free shades 1, 0, 0 and shade 1 wanted, the first and last change places and the first is
      // taken. Without a match the last one is used and ApplyShade recolours it.
      const auto same = std::find_if(free.rbegin(), free.rend(), [&](ListItem* r) { return shade_[r] == shade; });
      if (same != free.rend()) std::iter_swap(same, free.rbegin());
    }
    ListItem* row = free.back();
    free.pop_back();
    return row;
  }
  ListItem* row = source_.CreateRow(*this, kind);
  row->Hide();
  // Release looks the kind up here to find the right pool, so the entry stays for as long as the
  // window is in use.
  windows_[row] = kind;
  shade_[row] = kShadeNone;
  return row;
}

void VirtualListWindow::Release(ListItem* row) {
  row->Hide();
  pool_[windows_[row]].push_back(row);
}

// Both maps are filled before the source is called, so GetRowKey already answers for this window
// while BindRow runs.
void VirtualListWindow::BindWindow(ListItem& row, std::size_t index) {
  const Key key = rows_.At(index).key;
  bound_[key] = &row;
  keyOf_[&row] = key;
  source_.BindRow(row, key);
  ApplyState(row, key);
}

// A pooled window still carries the state of the row it showed last, so this clears as well as
// sets. With nothing selected or expanded the empty optional equals no key, and both become false.
void VirtualListWindow::ApplyState(ListItem& row, Key key) {
  const bool selected = rows_.Selected() == key;
  const bool expanded = rows_.Expanded() == key;
  if (row.IsSelected() != selected) row.SetSelected(selected);
  if (row.IsExpanded() != expanded) row.SetExpanded(expanded);
}

void VirtualListWindow::ApplyShade(ListItem& row, std::size_t index) {
  if (!zebra_ || !row.UsesZebraBackground()) return;
  const int shade = list_model::VirtualRows::Shaded(index) ? 1 : 0;
  if (shade_[&row] == shade) return;
  shade_[&row] = shade;
  const wxColour colour = shade ? GetPaletteLightGrey() : GetPaletteWhite();
  row.SetNormalBackgroundColour(colour);
  // A hovered row keeps the colour it shows now; only its normal colour changes.
  if (!row.IsHovered()) row.SetBackgroundColour(colour);
}

// Returns true only when the height differs from the one rows_ held, which means that rows below
// have moved and the caller must update the view. An unknown key gives false.
bool VirtualListWindow::Measure(ListItem& row, Key key) {
  const auto index = rows_.IndexOf(key);
  if (!index) return false;
  const int width = std::max(1, GetClientSize().GetWidth());
  if (row.GetSize().GetWidth() != width) row.SetSize(wxSize(width, row.GetSize().GetHeight()));
  // The best size is cached by the toolkit, so without this a row with new content would report
  // its old height.
  row.InvalidateBestSize();
  const int height = std::max(1, row.GetBestSize().GetHeight());
  if (height == rows_.Height(*index)) return false;
  rows_.SetMeasuredHeight(key, height);
  return true;
}

void VirtualListWindow::UpdateView() {
  // Binding and resizing rows can call back into the list; the flag keeps such a call from
  // changing bound_ under the loops below.
  if (updating_) return;
  updating_ = true;
  WindowFreezeLocker freeze(this);
  MeasureKinds();
  const int view = ViewHeight();
  const int width = std::max(1, GetClientSize().GetWidth());
  // The focused row keeps its window while it is out of view, as long as
  // the focus is still in it.
  const std::optional<Key> focused = rows_.Focused();
  ListItem* pinned = nullptr;
  if (focused) {
    const auto it = bound_.find(*focused);
    if (it != bound_.end() && Within(wxWindow::FindFocus(), it->second)) {
      pinned = it->second;
    } else if (it != bound_.end()) {
      // The row has a window but the focus has left it, so the row is no longer the focused one
      // and its window may be pooled. A focused key without a window is left as it is.
      rows_.SetFocused(std::nullopt);
    }
  }
  list_model::VirtualRows::Range range;
  // Measuring what came into view may change what is in view: a few rounds
  // settle it (rows of a kind are mostly of one height).
  for (int round = 0; round < 4; ++round) {
    offset_ = rows_.Clamp(offset_, view);
    range = rows_.InView(offset_, view, kExtraRows);
    // Releasing comes before acquiring, so a scroll by one row can reuse the window that left at
    // one end for the row that enters at the other.
    for (auto it = bound_.begin(); it != bound_.end();) {
      const auto index = rows_.IndexOf(it->first);
      if ((index && range.Contains(*index)) || it->second == pinned) {
        ++it;
        continue;
      }
      ListItem* row = it->second;
      const Key key = it->first;
      it = bound_.erase(it);
      keyOf_.erase(row);
      source_.UnbindRow(*row, key);
      Release(row);
    }
    bool changed = false;
    for (std::size_t i = range.first; i < range.last; ++i) {
      const Row& entry = rows_.At(i);
      auto it = bound_.find(entry.key);
      ListItem* row = it != bound_.end() ? it->second : nullptr;
      if (!row) {
        row = Acquire(entry.kind, i);
        BindWindow(*row, i);
        // Measure stands on the left of the || so that it runs for each newly bound row, even when
        // an earlier one already changed.
        changed = Measure(*row, entry.key) || changed;
      }
    }
    if (!changed) break;
  }
  // Where the pointer is among the rows: a window moved away from under it
  // kept its hover look until the pointer's leave came, and then showed
  // its new row's shade wrong (two rows of one stripe) meanwhile.
  // (Not before the toolkit made the list's own window.) Asked of the X
  // server (two round trips) only once a row moved: an update that moves
  // none (a contact's presence changed) asks nothing.
  std::optional<wxPoint> pointer;
  const auto pointerIn = [&](const wxRect& place) {
    if (!pointer) {
      const bool onScreen = IsShownOnScreen() && GTKGetDrawingWindow() != nullptr;
      pointer = onScreen ? ScreenToClient(wxGetMousePosition()) : wxPoint(-1, -1);
      // Every place starts at x 0, so a pointer at x -1 is in no row, not even in the extra rows
      // above the view with their negative y. The check against the client area keeps a pointer
      // outside the list from hovering an extra row.
      if (!onScreen || !GetClientRect().Contains(*pointer)) pointer = wxPoint(-1, -1);
    }
    return place.Contains(*pointer);
  };
  for (std::size_t i = range.first; i < range.last; ++i) {
    // The last round gave every row of the range a window, so this lookup inserts nothing.
    ListItem* row = bound_[rows_.At(i).key];
    ApplyShade(*row, i);
    // The subtraction is done in 64 bits and only the small result is narrowed: a top of 500 at
    // offset 480 gives y 20.
    const wxRect place(0, static_cast<int>(rows_.Top(i) - offset_), width, rows_.Height(i));
    bool placed = false;
    if (row->GetRect() != place) {
      row->SetSize(place);
      if (row->UsesHoverHighlight()) row->SetPointerOver(pointerIn(place));
      placed = true;
    }
    // Shown only after it has its place, so a reused window does not appear where its former row
    // was.
    if (!row->IsShown()) {
      row->Show();
      placed = true;
    }
    if (placed) row->Placed();
  }
  if (pinned) {
    const auto index = rows_.IndexOf(*focused);
    // A row 40 high is put at y -140 and ends at -100, clear of the view's top edge.
    if (index && !range.Contains(*index)) {
      // Out of sight above the view, still shown, so it keeps the focus.
      pinned->SetSize(wxRect(0, -rows_.Height(*index) - 100, width, rows_.Height(*index)));
    }
  }
  const std::int64_t total = rows_.Total();
  // The scroll bar counts in pixels: position, view height and total height. Thumb and range are
  // at least 1, also for an empty list.
  SetScrollbar(wxVERTICAL, static_cast<int>(offset_), std::max(1, view), static_cast<int>(std::max<std::int64_t>(total, 1)));
  UpdatePlaceholder();
  // Cleared before the source is told, so a change to the list made from ViewChanged gets an
  // update of its own. That update calls ViewChanged again, so the source must come to rest.
  updating_ = false;
  source_.ViewChanged();
}

// The placeholder exists only while there are no rows and a text is set; it is created when first
// needed and destroyed once either condition ends.
void VirtualListWindow::UpdatePlaceholder() {
  if (rows_.Size() == 0 && !emptyText_.empty()) {
    if (!empty_) empty_ = new EmptyListItem(this, this, emptyText_.ToStdWstring());
    empty_->SetSize(0, 0, std::max(1, GetClientSize().GetWidth()), empty_->GetBestSize().GetHeight());
    empty_->Show();
  } else if (empty_) {
    empty_->Destroy();
    empty_ = nullptr;
  }
}

void VirtualListWindow::SetEmptyText(const wxString& text) {
  if (text == emptyText_) return;
  emptyText_ = text;
  // The item gets its text when constructed, so a new text needs a new item.
  if (empty_) {
    empty_->Destroy();
    empty_ = nullptr;
  }
  UpdatePlaceholder();
}

void VirtualListWindow::SetZebraMode(bool zebra) {
  zebra_ = zebra;
  UpdateView();
}

// Binds the row again without an UnbindRow in between, so BindRow must accept a key it has already
// bound to that window. A row without a window needs nothing here, as it is bound afresh when it
// comes into view.
void VirtualListWindow::RefreshRow(Key key) {
  const auto it = bound_.find(key);
  if (it == bound_.end()) return;
  ListItem& row = *it->second;
  source_.BindRow(row, key);
  ApplyState(row, key);
  if (Measure(row, key)) {
    UpdateView();
  } else {
    row.Layout();
    row.Refresh();
  }
}

void VirtualListWindow::RefreshVisibleRows() {
  bool changed = false;
  {
    WindowFreezeLocker freeze(this);
    for (const auto& [key, row] : bound_) {
      source_.BindRow(*row, key);
      ApplyState(*row, key);
      changed = Measure(*row, key) || changed;
      row->Layout();
      row->Refresh();
    }
  }
  // Left until the loop is over, because UpdateView erases from bound_.
  if (changed) UpdateView();
}

void VirtualListWindow::RemeasureRows() {
  rows_.ForgetHeights();
  RefreshVisibleRows();
  // RefreshVisibleRows updates the view only if a bound row's height differed, so it is done here
  // in any case, also when no row has a window.
  UpdateView();
}

void VirtualListWindow::RowSizeChanged(ListItem& row) {
  // During an update the call is ignored: UpdateView measures a row itself right after binding it
  // and applying its state.
  if (updating_) return;
  const auto it = keyOf_.find(&row);
  if (it == keyOf_.end()) return;
  if (Measure(row, it->second)) {
    UpdateView();
  } else {
    row.Layout();
  }
}

ListItem* VirtualListWindow::GetRowWindow(Key key) const {
  const auto it = bound_.find(key);
  return it == bound_.end() ? nullptr : it->second;
}

// Counts without the extra rows, so a row can have a window and still not be in view.
bool VirtualListWindow::IsRowInView(Key key) const {
  const auto index = rows_.IndexOf(key);
  return index && rows_.InView(offset_, ViewHeight()).Contains(*index);
}

std::optional<VirtualListWindow::Key> VirtualListWindow::GetRowKey(const ListItem& row) const {
  const auto it = keyOf_.find(const_cast<ListItem*>(&row));
  if (it == keyOf_.end()) return std::nullopt;
  return it->second;
}

std::vector<ListItem*> VirtualListWindow::GetVisibleRowWindows() const {
  std::vector<ListItem*> rows;
  const auto range = rows_.InView(offset_, ViewHeight());
  // Going by index gives the order on the screen, which the keys in bound_ need not follow.
  for (std::size_t i = range.first; i < range.last; ++i) {
    if (ListItem* row = GetRowWindow(rows_.At(i).key)) rows.push_back(row);
  }
  return rows;
}

// A row without a window cannot be measured now. If it was 60 high expanded and collapses out of
// sight, the 60 is dropped, and UpdateView measures it when it next gets a window.
void VirtualListWindow::ForgetHeightIfUnbound(std::optional<Key> key) {
  if (key && !bound_.count(*key)) rows_.ForgetMeasuredHeight(*key);
}

void VirtualListWindow::ApplyStateToBoundRows() {
  for (const auto& [key, row] : bound_) ApplyState(*row, key);
}

void VirtualListWindow::SelectRow(Key key) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Select row";
  // Read before Select, which can move the expansion as well; the row that lost it must not keep
  // its expanded height.
  const std::optional<Key> expandedBefore = rows_.Expanded();
  if (!rows_.Select(key)) return;
  if (expandedBefore != rows_.Expanded()) ForgetHeightIfUnbound(expandedBefore);
  {
    WindowFreezeLocker freeze(this);
    ApplyStateToBoundRows();
    UpdateView();
    FocusRow(key);
  }
  // Sent after the freeze has ended, with state, layout and focus already settled, so slots see
  // the finished result and may call the list.
  selectionChanged_(key);
}

void VirtualListWindow::ExpandRow(Key key, bool expand) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Expand row " << expand;
  const std::optional<Key> expandedBefore = rows_.Expanded();
  rows_.Expand(key, expand);
  if (expandedBefore == rows_.Expanded()) return;
  ForgetHeightIfUnbound(expandedBefore);
  WindowFreezeLocker freeze(this);
  ApplyStateToBoundRows();
  UpdateView();
  // Scrolled after the update, when a row that has a window is known at its expanded height;
  // otherwise its new lower part could stay below the edge.
  if (expand) ScrollToRow(key);
}

void VirtualListWindow::ScrollToRow(Key key) {
  const auto index = rows_.IndexOf(key);
  if (!index) return;
  const std::int64_t offset = rows_.OffsetShowing(*index, offset_, ViewHeight());
  if (offset != offset_) ScrollToOffset(offset);
}

void VirtualListWindow::ScrollToOffset(std::int64_t offset) {
  // Clamped before the comparison, so a scroll past either end equals the present offset and costs
  // no update.
  offset = rows_.Clamp(offset, ViewHeight());
  if (offset == offset_) return;
  offset_ = offset;
  UpdateView();
}

void VirtualListWindow::FocusRow(Key key) {
  if (!rows_.Contains(key)) return;
  ScrollToRow(key);
  if (!bound_.count(key)) UpdateView();
  // Set only after the updates above: UpdateView forgets a focused key whose window does not hold
  // the focus, which is still so for this row. Until then the former row stays pinned and keeps
  // the focus.
  rows_.SetFocused(key);
  if (ListItem* row = GetRowWindow(key)) {
    // A focus already on a child of the row, such as its button, is left there.
    if (!Within(wxWindow::FindFocus(), row)) row->SetFocused(true);
  }
}

// Moves by a number of rows and stops at the ends: in a list of 10, from index 8 a step of 4 gives
// 12 and lands on 9. The sum is signed, as Up from index 0 gives -1.
void VirtualListWindow::MoveFocus(std::int64_t step) {
  if (rows_.Size() == 0) return;
  const auto current = rows_.Focused() ? rows_.IndexOf(*rows_.Focused()) : std::nullopt;
  std::int64_t next;
  if (current) {
    next = static_cast<std::int64_t>(*current) + step;
  } else {
    // From nothing: the first row in view.
    next = static_cast<std::int64_t>(rows_.InView(offset_, ViewHeight()).first);
  }
  next = std::clamp<std::int64_t>(next, 0, static_cast<std::int64_t>(rows_.Size()) - 1);
  if (current && static_cast<std::int64_t>(*current) == next) return;
  FocusRow(rows_.At(static_cast<std::size_t>(next)).key);
}

bool VirtualListWindow::HandleKeyEvent(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // A page: the rows in view less one, so one row stays in sight.
  const auto inView = rows_.InView(offset_, ViewHeight());
  // With 8 rows in view a page is 7. It is at least 1, so the key still moves when a single row
  // fills the view.
  const std::int64_t page = std::max<std::int64_t>(1, static_cast<std::int64_t>(inView.last - inView.first) - 1);
  switch (key) {
    case WXK_UP:
      // Up on the first row goes to the handler if one is set; without one MoveFocus stops at the
      // top.
      if (leaveUpward_ && rows_.Size() > 0 && rows_.Focused() == rows_.At(0).key) {
        leaveUpward_();
        return true;
      }
      MoveFocus(-1);
      return true;
    case WXK_DOWN:
      MoveFocus(1);
      return true;
    case WXK_PAGEUP:
      MoveFocus(-page);
      return true;
    case WXK_PAGEDOWN:
      MoveFocus(page);
      return true;
    case WXK_HOME:
      // The whole row count as a step passes the end from anywhere and is clamped: with 500 rows,
      // from index 3 it gives -497, then 0.
      MoveFocus(-static_cast<std::int64_t>(rows_.Size()));
      return true;
    case WXK_END:
      MoveFocus(static_cast<std::int64_t>(rows_.Size()));
      return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      if (rows_.Focused()) {
        if (ListItem* focused = GetRowWindow(*rows_.Focused())) {
          // The row's own button: a Log row's call button calls back.
          if (wxWindow* item = focused->GetReturnButton(); item != nullptr && item->IsEnabled()) {
            // As if the default button had been clicked, after this event.
            wxCommandEvent click(wxEVT_BUTTON, item->GetId());
            click.SetEventObject(item);
            // The pending event is a copy, so the local one may go out of scope here.
            item->GetEventHandler()->AddPendingEvent(click);
            return true;
          }
        }
      }
      // Without an enabled button of its own, the focused row is selected by Enter just as by
      // Space.
      [[fallthrough]];
    case WXK_SPACE:
      if (rows_.Focused()) SelectRow(*rows_.Focused());
      return true;
    default:
      return false;
  }
}

// The width comes from the rows that have windows now, so it can change with scrolling. The scroll
// bar's metric is -1 where the platform has none, hence the max.
wxSize VirtualListWindow::DoGetBestSize() const {
  int width = 0;
  for (const auto& [key, row] : bound_) width = std::max(width, row->GetEffectiveMinSize().GetWidth());
  const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  return wxSize(width + std::max(0, scrollBar), FromDIP(3 * kLineStep));
}

bool VirtualListWindow::IsFirstRow(const ListItem& row) const {
  const auto key = GetRowKey(row);
  return key && rows_.Size() > 0 && rows_.At(0).key == *key;
}

void VirtualListWindow::OnListItemLClick(ListItem* row) {
  if (!row) return;
  // The key is taken once, up front: the calls below may scroll, and the window may then show
  // another row.
  const auto key = GetRowKey(*row);
  if (!key) return;
  if (rows_.Selected() != key) {
    SelectRow(*key);
    return;
  }
  FocusRow(*key);
  // A click on the selected row expands it if it is collapsed, but never collapses it.
  if (rows_.Expanded() != key) ExpandRow(*key, true);
}

boost::signals2::connection VirtualListWindow::ConnectSelectionChanged(const std::function<void(Key)>& slot) {
  return selectionChanged_.connect(slot, boost::signals2::at_back);
}

void VirtualListWindow::OnSize(wxSizeEvent& event) {
  UpdateView();
  event.Skip();
}

void VirtualListWindow::OnScroll(wxScrollWinEvent& event) {
  if (event.GetOrientation() != wxVERTICAL) return;
  const wxEventType type = event.GetEventType();
  std::int64_t offset = offset_;
  if (type == wxEVT_SCROLLWIN_TOP) {
    offset = 0;
  } else if (type == wxEVT_SCROLLWIN_BOTTOM) {
    // The total lies beyond the last valid offset; ScrollToOffset clamps it.
    offset = rows_.Total();
  } else if (type == wxEVT_SCROLLWIN_LINEUP) {
    offset -= kLineStep;
  } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
    offset += kLineStep;
  } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
    offset -= ViewHeight();
  } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
    offset += ViewHeight();
  } else {
    // Dragging the thumb reports a position in the bar's own unit, which UpdateView set to pixels,
    // so it is an offset already.
    offset = event.GetPosition();
  }
  ScrollToOffset(offset);
  // The scroll bar shows where the list is, also when nothing moved.
  SetScrollPos(wxVERTICAL, static_cast<int>(offset_));
}

void VirtualListWindow::OnMouseWheel(wxMouseEvent& event) {
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() == 0) {
    event.Skip();
    return;
  }
  // Multiplied before dividing, so part of a notch still counts: a rotation of 40 with delta 120
  // and 3 lines gives 1, where 40 / 120 alone would be 0. A negative rotation raises the offset.
  const int lines = event.GetWheelRotation() * std::max(1, event.GetLinesPerAction()) / event.GetWheelDelta();
  ScrollToOffset(offset_ - static_cast<std::int64_t>(lines) * kLineStep);
}

void VirtualListWindow::OnChildFocus(wxChildFocusEvent& event) {
  // The row whose window (or a child of it) took the focus is the focused row.
  for (wxWindow* w = event.GetWindow(); w && w != this; w = w->GetParent()) {
    auto* row = dynamic_cast<ListItem*>(w);
    if (!row) continue;
    // Only the key is recorded, without scrolling, so a focus set by a click or by the toolkit is
    // known to the next arrow key and to UpdateView's pinning. A pooled window has no key and
    // changes nothing.
    if (const auto key = GetRowKey(*row)) rows_.SetFocused(*key);
    break;
  }
  event.Skip();
}

void VirtualListWindow::OnNavigationKey(wxNavigationKeyEvent& event) {
  if (!event.IsFromTab()) {
    MoveFocus(event.GetDirection() ? 1 : -1);
    return;
  }
  // Tab from a row leaves the list: on to the control after (or before) it.
  MoveFocusPast(this, event.GetDirection());
}

}  // namespace gui
