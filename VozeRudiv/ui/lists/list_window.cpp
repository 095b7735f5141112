/*
 * Keeps a scrolled column of rows in which items_, the sizer and the tab order follow the same
 * sequence. Changes to the rows are made in items_ and the sizer together, after which
 * UpdateEmptyItem, the zebra shades and the layout catch up. Keys and clicks come from the rows
 * through HandleKeyEvent and OnListItemLClick, and Tab through OnNavigationKey. Decisions about
 * which row comes next, is selected or needs scrolling are left to list_model, which works on
 * plain row pointers; this code applies them to windows.
 */
#include "ui/lists/list_window.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/window_freeze_locker.h"
#include "ui/lists/empty_list_item.h"
#include "ui/lists/list_item.h"
#include "ui/lists/log_ptr.h"
#include "ui/lists/model/list_model.h"

namespace gui {

// Looks through the siblings after the window, then those after its parent, and so on up to the
// frame. Among A, list, B, C with B disabled, forward from the list gives C and backward gives A.
// It does not wrap round: with nothing left it returns false and the focus stays where it was.
bool MoveFocusPast(wxWindow* window, bool forward) {
  for (wxWindow* w = window; w && w->GetParent() && !w->IsTopLevel(); w = w->GetParent()) {
    const wxWindowList& siblings = w->GetParent()->GetChildren();
    std::vector<wxWindow*> order(siblings.begin(), siblings.end());
    if (!forward) std::reverse(order.begin(), order.end());
    auto it = std::find(order.begin(), order.end(), w);
    for (++it; it < order.end(); ++it) {
      wxWindow* next = *it;
      if (next->IsTopLevel() || !next->IsShown() || !next->IsEnabled() || !next->CanAcceptFocusFromKeyboard()) {
        continue;
      }
      next->SetFocusFromKbd();
      return true;
    }
  }
  return false;
}

void RenewTabOrderAround(wxWindow& window) {
  // Moving a window in the tab order marks its parent's chain for making
  // anew; moving it beside its own neighbour keeps the order. Each
  // container up to the frame, as any of them may have become (or ceased
  // to be) a stop with it; an only child has no neighbour to move by.
  for (wxWindow* w = &window; w->GetParent() && !w->IsTopLevel(); w = w->GetParent()) {
    if (wxWindow* before = w->GetPrevSibling()) {
      w->MoveAfterInTabOrder(before);
    } else if (wxWindow* after = w->GetNextSibling()) {
      w->MoveBeforeInTabOrder(after);
    }
  }
}

namespace {

// Copies the pointers in the same order, so an index that list_model returns is valid for items_
// as long as the rows have not changed since.
list_model::Rows AsRows(const ListWindow::Items& items) { return list_model::Rows(items.begin(), items.end()); }

// Valid because the rows handed to list_model from here are all ListItems. Null stays null, which
// the getters for the focused, selected and expanded row rely on.
ListItem* AsItem(IListRow* row) { return static_cast<ListItem*>(row); }

bool Contains(const ListWindow::Items& items, const ListItem* item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

ListWindow::ListWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       const wxString& name)
    : wxScrolledWindow(parent, id, pos, size, style, name), sizer_(new wxBoxSizer(wxVERTICAL)) {
  SetSizer(sizer_, true);
  SetAccessibleRole(*this, AccessibleRole::List);
  // A provisional vertical step; AddItems replaces it with the height of the first row.
  SetScrollRate(1, 25);
  // Bound, not in an event table: the panel's own keyboard navigation is
  // bound too and would run first.
  Bind(wxEVT_NAVIGATION_KEY, &ListWindow::OnNavigationKey, this);
  Bind(wxEVT_SET_FOCUS, &ListWindow::OnSetFocus, this);
  Bind(wxEVT_KILL_FOCUS, &ListWindow::OnKillFocus, this);
  Bind(wxEVT_SIZE, &ListWindow::OnSize, this);
}

ListWindow::~ListWindow() = default;

// Needs sort_ to be set, which the callers check first. Neither input is changed; the caller puts
// the result in place of items_.
ListWindow::Items ListWindow::Merged(const Items& current, const Items& added) const {
  const auto merged = list_model::MergeSorted(AsRows(current), AsRows(added), [this](const IListRow* a, const IListRow* b) {
    return sort_(AsItem(const_cast<IListRow*>(a)), AsItem(const_cast<IListRow*>(b)));
  });
  Items items;
  items.reserve(merged.size());
  for (IListRow* r : merged) items.push_back(AsItem(r));
  return items;
}

// Layout places the rows, and FitInside then sizes the scrolled area to the sizer, so the
// scrollbars match the rows.
void ListWindow::Relayout() {
  WindowFreezeLocker freeze(this);
  Layout();
  FitInside();
}

void ListWindow::SetEmptyText(const wxString& text) {
  emptyText_ = text.ToStdWstring();
  UpdateEmptyItem();
}

void ListWindow::AddItem(ListItem* item) { AddItems(Items{item}); }

// The rows must already be children of this window, since the tab order is arranged among
// siblings. With a sort order, the present rows leave the sizer and all are appended again in
// merged order; without one, the new rows simply go to the end.
void ListWindow::AddItems(Items items) {
  if (sort_) {
    Items merged = Merged(items_, items);
    WindowFreezeLocker freeze(this);
    for (ListItem* row : items_) DetachItemFromSizer(row);
    for (ListItem* row : merged) AppendItemToSizer(row);
    items_ = std::move(merged);
  } else {
    WindowFreezeLocker freeze(this);
    for (ListItem* row : items) {
      AppendItemToSizer(row);
      items_.push_back(row);
    }
  }
  UpdateEmptyItem();
  // One scroll step becomes one row. A step of 0 would turn vertical scrolling off, hence the
  // minimum of 1.
  if (!items_.empty()) SetScrollRate(1, std::max(1, items_.front()->GetSize().GetHeight()));
  CheckAndApplyZebraMode();
  ApplyTabOrderToItems();
  Relayout();
}

// Taken by value, so the walk is not disturbed by the erasing even if the caller passes the list's
// own rows. Pointers that are not in items_ are skipped without being dereferenced, which makes a
// duplicate harmless: its second occurrence is no longer found.
void ListWindow::RemoveItems(Items items) {
  {
    WindowFreezeLocker freeze(this);
    for (ListItem* row : items) {
      auto it = std::find(items_.begin(), items_.end(), row);
      if (it == items_.end()) continue;
      DetachItemFromSizer(row);
      row->Destroy();
      // The iterator is still good after Destroy(), but the row it points to must not be used any
      // more.
      items_.erase(it);
    }
  }
  UpdateEmptyItem();
  CheckAndApplyZebraMode();
  Relayout();
}

void ListWindow::RemoveItem(ListItem* item) {
  {
    WindowFreezeLocker freeze(this);
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it != items_.end()) {
      DetachItemFromSizer(item);
      item->Destroy();
      items_.erase(it);
      UpdateEmptyItem();
      Relayout();
    }
  }
  CheckAndApplyZebraMode();
  ApplyTabOrderToItems();
}

void ListWindow::RemoveAllItems() {
  WindowFreezeLocker freeze(this);
  for (ListItem* row : items_) {
    DetachItemFromSizer(row);
    row->Destroy();
  }
  // Has to come before UpdateEmptyItem, because KeepKeyboardStop may ask each row in items_
  // whether it accepts focus, and these rows are destroyed.
  items_.clear();
  UpdateEmptyItem();
  Relayout();
}

void ListWindow::UpdateItems(Items add, Items remove) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"UpdateItems";
  ApplyUpdate(std::move(add), Items(), std::move(remove), false);
}

void ListWindow::UpdateItems(Items add, Items update, Items remove) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"UpdateItems...";
  ApplyUpdate(std::move(add), std::move(update), std::move(remove), true);
}

// Rows in update are taken out but not destroyed, so those meant to stay must be in add too. Take
// A, B, C sorted by letter, with update B, add B and D, and remove C: B leaves, the merge gives A,
// B, C, D, then C is destroyed and A, B, D are shown. Rows that are not in the list are ignored in
// update and remove.
void ListWindow::ApplyUpdate(Items add, Items update, Items remove, bool resort) {
  WindowFreezeLocker freeze(this);
  for (const Items* hidden : {&remove, &update}) {
    for (ListItem* row : *hidden) {
      if (Contains(items_, row)) sizer_->Show(row, false);
    }
  }
  for (ListItem* row : update) {
    auto it = std::find(items_.begin(), items_.end(), row);
    if (it == items_.end()) continue;
    DetachItemFromSizer(row);
    items_.erase(it);
  }
  if (!add.empty()) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"There is " << add.size() << L" new items";
    if (sort_) {
      // The rows that stay may be out of order by now as well, so they are sorted before the
      // merge; being stable, the sort leaves equal rows as they were.
      if (resort) std::stable_sort(items_.begin(), items_.end(), sort_);
      // Every row is placed again, so the sizer's order is the rows' order
      // whatever the sort did; the rows to remove are still there (hidden)
      // and the placeholder, if any, stays last.
      Items merged = Merged(items_, add);
      for (ListItem* row : items_) DetachItemFromSizer(row);
      for (std::size_t i = 0; i < merged.size(); ++i) InsertItemToSizer(static_cast<int>(i), merged[i]);
      items_ = std::move(merged);
    } else {
      for (ListItem* row : add) {
        AppendItemToSizer(row);
        items_.push_back(row);
      }
    }
  }
  for (ListItem* row : remove) {
    auto it = std::find(items_.begin(), items_.end(), row);
    if (it == items_.end()) continue;
    DetachItemFromSizer(row);
    row->Destroy();
    items_.erase(it);
  }
  // Undoes the hiding at the start for updated rows that came back through add.
  for (ListItem* row : items_) sizer_->Show(row, true);
  UpdateEmptyItem();
  CheckAndApplyZebraMode();
  ApplyTabOrderToItems();
  FitInside();
  sizer_->Layout();
}

// The window itself lives on, so this serves both for moving a row and as the step before
// destroying it.
void ListWindow::DetachItemFromSizer(ListItem* item) { sizer_->Detach(item); }

// empty_ is set exactly while the placeholder is in the sizer, so repeated calls neither add a
// second one nor remove it twice. It is not put into items_, and so sorting, selection and zebra
// shades do not touch it.
void ListWindow::UpdateEmptyItem() {
  // Every change of the rows comes through here.
  KeepKeyboardStop();
  if (list_model::WantsPlaceholder(items_.size(), emptyText_.empty())) {
    if (empty_) return;
    empty_ = new EmptyListItem(this, this, emptyText_);
    sizer_->Add(empty_, 0, wxEXPAND, 0);
    Relayout();
  } else if (empty_) {
    sizer_->Detach(empty_);
    empty_->Destroy();
    empty_ = nullptr;
    Relayout();
  }
}

void ListWindow::PassByWhileEmpty() {
  passByWhileEmpty_ = true;
  // Otherwise the list takes the keyboard itself while no row does (GTK
  // then stops on it with nothing marked), and holds it once reached.
  m_container.DisableSelfFocus();
  // Set to the opposite of the present answer so that KeepKeyboardStop sees a change and renews
  // the tab order once. With no rows the list accepts no focus, this becomes true, the rows say
  // false, and the two differ.
  keyboardStop_ = !AcceptsFocusFromKeyboard();
  KeepKeyboardStop();
}

// The tab order is renewed only when the answer flips, between no row accepting focus and at least
// one doing so; an empty list counts as no stop.
void ListWindow::KeepKeyboardStop() {
  if (!passByWhileEmpty_) return;
  const bool stop = std::any_of(items_.begin(), items_.end(), [](const ListItem* row) { return row->AcceptsFocus(); });
  if (stop == keyboardStop_) return;
  keyboardStop_ = stop;
  RenewTabOrderAround(*this);
}

// Null and unselectable rows are ignored. The slots of selectionChanged_ run before the scrolling,
// which still uses the row, so a slot must not destroy it. They also run if the row was selected
// already.
void ListWindow::SelectItem(ListItem* item) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Select item";
  if (!item || !item->IsSelectable()) return;
  WindowFreezeLocker freeze(this);
  list_model::Select(AsRows(items_), item);
  selectionChanged_(item);
  ScrollToItem(item);
}

// The first click selects. A click on a row that is already selected focuses it, or moves on into
// it if it has the focus, and expands it; clicking does not collapse a row.
void ListWindow::OnListItemLClick(ListItem* item) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Click on item ";
  if (!item->IsSelected()) {
    SelectItem(item);
    return;
  }
  item->SetFocused(true);
  if (!item->IsExpanded()) ExpandItem(item, true);
}

void ListWindow::ExpandItem(ListItem* item, bool expand) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Expand item " << expand;
  WindowFreezeLocker freeze(this);
  list_model::Expand(AsRows(items_), item, expand);
  // Only expanding scrolls, as the grown row may reach out of view.
  if (expand) ScrollToItem(item);
}

// Up and Down count as consumed even when there is no row to move to, so at either end of the list
// the key goes no further.
bool ListWindow::HandleKeyEvent(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Key event: " << key;
  switch (key) {
    case WXK_UP:
      MoveFocusCursorUp();
      return true;
    case WXK_DOWN:
      MoveFocusCursorDown();
      return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      if (ListItem* focused = GetFocusedItem()) {
        if (wxWindow* item = focused->GetDefaultItem()) {
          // As if the default button had been clicked, after this event.
          wxCommandEvent click(wxEVT_BUTTON, item->GetId());
          // Posted to the row with the button's id, so a handler the row has for that id receives
          // it.
          focused->GetEventHandler()->AddPendingEvent(click);
        }
        return true;
      }
      [[fallthrough]];
    case WXK_SPACE:
      if (ListItem* focused = GetFocusedItem()) SelectItem(focused);
      return true;
    default:
      return false;
  }
}

namespace {

// A child's position is relative to the visible area, so it changes with scrolling: a row at y -10
// with height 40 has its top 10 pixels hidden.
list_model::RowInView Geometry(const ListWindow& list, const ListItem& item) {
  return {item.GetPosition().y, item.GetSize().GetHeight(), list.GetClientSize().GetHeight()};
}

}  // namespace

bool ListWindow::ShouldScrollWindow(const ListItem& item) const {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Should Scroll Window ??";
  const bool scroll = list_model::IsPartlyHidden(Geometry(*this, item));
  if (scroll) BLOG_DEBUG(brisol::log_channel::userinteraction) << L"We should scroll";
  return scroll;
}

void ListWindow::ScrollToItem(ListItem* item) {
  if (!item || !ShouldScrollWindow(*item)) return;
  BLOG_DEBUG(brisol::log_channel::gui) << L"We need to scroll to show the item";
  int unitX = 0, unitY = 0;
  GetScrollPixelsPerUnit(&unitX, &unitY);
  const int units = list_model::UnitsToShow(Geometry(*this, *item), unitY);
  if (units == 0) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Not able to find how we should scroll";
  } else {
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    // UnitsToShow gives a distance while Scroll takes a position, so the current start is added: a
    // start of 4 and 2 units give 6. The -1 leaves the horizontal position alone.
    Scroll(-1, y + units);
  }
  Refresh();
}

bool ListWindow::MoveFocusCursorDown() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"MoveFocusCursorDown";
  const auto rows = AsRows(items_);
  const int current = GetItemIndex(GetListItemDescendantHasFocus());
  // With no row holding the focus the search gets no starting point, whereas MoveFocusCursorUp
  // gives up in that case.
  const auto next =
      list_model::NextFocusable(rows, current < 0 ? std::nullopt : std::optional<std::size_t>(current), true);
  if (!next) return false;
  FocusStepTo(*items_[*next], [](const ListItem&, int top, int unitY) {
    return list_model::FocusStepDownPosition(top, unitY);
  });
  return true;
}

bool ListWindow::MoveFocusCursorUp() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"MoveFocusCursorUp";
  const int current = GetItemIndex(GetListItemDescendantHasFocus());
  if (current < 0) return false;
  const auto next = list_model::NextFocusable(AsRows(items_), static_cast<std::size_t>(current), false);
  // The false result makes OnNavigationKey skip the event, so other handlers can take the move.
  if (!next) return false;
  const int clientHeight = GetClientSize().GetHeight();
  FocusStepTo(*items_[*next], [clientHeight](const ListItem& item, int top, int unitY) {
    return list_model::FocusStepUpPosition(top, item.GetSize().GetHeight(), clientHeight, unitY);
  });
  return true;
}

// The focus moves first, then the view follows if the row is partly hidden. scrollPosition returns
// an absolute position in scroll units, so the top is converted first: a row at y -30 in a view
// scrolled by 100 pixels has its top at 70.
void ListWindow::FocusStepTo(ListItem& item, const std::function<int(const ListItem&, int, int)>& scrollPosition) {
  item.SetFocused(true);
  if (ShouldScrollWindow(item)) {
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const int top = CalcUnscrolledPosition(item.GetPosition()).y;
    Scroll(-1, scrollPosition(item, top, unitY));
    Refresh();
  }
  // Checks again from the new view and corrects it if the row is still partly hidden.
  ScrollToItem(&item);
}

// Lays out the whole column, since a change in one row's height moves the rows below it. The row's
// rectangle is read after that, when its position is up to date.
void ListWindow::RefreshItem(const ListItem& item) {
  if (refreshSuppressed) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Do not refresh";
    return;
  }
  BLOG_DEBUG(brisol::log_channel::gui) << L"Refresh item";
  WindowFreezeLocker freeze(this);
  sizer_->Layout();
  FitInside();
  RefreshRect(wxRect(item.GetPosition(), item.GetClientSize()), true);
}

// Puts the first row before all other children and each later row behind its predecessor. Children
// A, B, C with rows C, A, B become C, A, B; other children, such as the placeholder, end up after
// the rows.
void ListWindow::ApplyTabOrderToItems() {
  const wxWindowList& children = GetChildren();
  wxWindow* first = children.empty() ? nullptr : children.front();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i == 0) {
      if (first && first != items_[0]) {
        items_[0]->MoveBeforeInTabOrder(first);
      }
    } else {
      items_[i]->MoveAfterInTabOrder(items_[i - 1]);
    }
  }
}

void ListWindow::CheckAndApplyZebraMode() {
  if (!zebra_) return;
  const auto shades = list_model::ZebraShades(AsRows(items_));
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // A row without a shade keeps the colours it has.
    if (!shades[i]) continue;
    const wxColour colour = *shades[i] ? GetPaletteLightGrey() : GetPaletteWhite();
    // The normal colour is set as well, so that a row returns to its shade when hovering ends.
    items_[i]->SetNormalBackgroundColour(colour);
    items_[i]->SetBackgroundColour(colour);
  }
}

ListItem* ListWindow::GetItem(int index) const {
  // The sign is tested before the cast, as -1 would turn into a huge unsigned index.
  return index >= 0 && static_cast<std::size_t>(index) < items_.size() ? items_[index] : nullptr;
}

int ListWindow::GetItemIndex(const ListItem* item) const {
  if (!item) return -1;
  return list_model::IndexOf(AsRows(items_), item);
}

ListItem* ListWindow::GetFocusedItem() const { return AsItem(list_model::FirstFocused(AsRows(items_))); }

ListItem* ListWindow::GetSelectedItem() const { return AsItem(list_model::FirstSelected(AsRows(items_))); }

ListItem* ListWindow::GetExpandedItem() const { return AsItem(list_model::FirstExpanded(AsRows(items_))); }

// A row loses its own focused flag when one of its controls takes the keyboard, so the second pass
// asks the rows about their children.
ListItem* ListWindow::GetListItemDescendantHasFocus() const {
  if (ListItem* focused = GetFocusedItem()) return focused;
  for (ListItem* row : items_) {
    if (row->ChildHasFocus()) return row;
  }
  return nullptr;
}

int ListWindow::GetItemHeight(int index) const {
  ListItem* item = GetItem(index);
  return item ? item->GetSize().GetHeight() : 0;
}

// Slots run in the order they were connected. The returned connection does not disconnect by
// itself when it goes out of scope; the caller has to do that before the slot's objects are gone.
boost::signals2::connection ListWindow::ConnectSelectionChanged(const std::function<void(ListItem*)>& slot) {
  return selectionChanged_.connect(slot, boost::signals2::at_back);
}

// Tab with no row holding the focus enters at the first focusable row, in either direction; with a
// holder, or without any focusable row, it leaves the list. Left and Right go to the holding row,
// and anything else steps up or down by the event's direction.
void ListWindow::OnNavigationKey(wxNavigationKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Navigation key";
  ListItem* holder = GetListItemDescendantHasFocus();
  BLOG_TRACE(brisol::log_channel::gui) << L"ListWindow::OnNavigationKey(" << gui::LogPtr(this)
                                        << L") IsFromTab=" << event.IsFromTab() << L" focusListItem(" << gui::LogPtr(holder)
                                        << L")";
  const auto rows = AsRows(items_);
  if (event.IsFromTab()) {
    if (!holder) {
      if (const auto first = list_model::FirstFocusable(rows)) {
        items_[*first]->SetFocused(true);
        return;
      }
    }
    // The Tab leaves the list: on to the control after it (or before it).
    // GTK's panels do not move on from a child that hands them the request
    // itself, so the list looks for that control in the tab order.
    MoveFocusPast(this, event.GetDirection());
    return;
  }
  if (wxGetKeyState(WXK_UP) || wxGetKeyState(WXK_DOWN)) {
    BLOG_TRACE(brisol::log_channel::gui) << L"ListWindow::OnNavigationKey Up/Down";
  } else if (wxGetKeyState(WXK_RIGHT) || wxGetKeyState(WXK_LEFT)) {
    if (holder) {
      BLOG_TRACE(brisol::log_channel::gui) << L"ListWindow::OnNavigationKey Left/Right, item->OnNavigationKey( ev )";
      holder->OnNavigationKey(event);
    } else {
      BLOG_TRACE(brisol::log_channel::gui) << L"ListWindow::OnNavigationKey Left/Right, no item";
      if (const auto first = list_model::FirstFocusable(rows)) items_[*first]->SetFocused(true);
    }
    return;
  } else {
    BLOG_TRACE(brisol::log_channel::gui) << L"ListWindow::OnNavigationKey Up/Down (I hope)";
  }
  const bool moved = event.GetDirection() ? MoveFocusCursorDown() : MoveFocusCursorUp();
  if (!moved) event.Skip();
}

void ListWindow::OnSetFocus(wxFocusEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Set Focus";
  BLOG_TRACE(brisol::log_channel::gui) << L"ListWindow::OnSetFocus(" << gui::LogPtr(this) << L")";
  event.Skip();
}

void ListWindow::OnKillFocus(wxFocusEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Kill Focus";
  BLOG_TRACE(brisol::log_channel::gui) << L"ListWindow::OnKillFocus(" << gui::LogPtr(this) << L")";
  event.Skip();
}

void ListWindow::OnSize(wxSizeEvent& event) {
  // The right edge of the focus and selection frames moves with the size.
  ListItem* focused = GetFocusedItem();
  ListItem* selected = GetSelectedItem();
  // A row that is both focused and selected is taken once, with null in the second place.
  for (ListItem* row : {focused, selected == focused ? nullptr : selected}) {
    if (!row) continue;
    const wxSize size = row->GetClientSize();
    // The strip starts 6 pixels inside the right edge, which takes in both frames: in a row 200
    // wide it begins at 194, while their right sides lie from about 197 to 200. What reaches past
    // the edge is clipped.
    row->RefreshRect(wxRect(size.GetWidth() - 6, 0, size.GetWidth(), size.GetHeight()), true);
  }
  event.Skip();
}

// Proportion 0 with wxEXPAND gives each row its own height and the full width of the list.
void PlainListWindow::AppendItemToSizer(ListItem* item) { sizer_->Add(item, 0, wxEXPAND, 0); }

void PlainListWindow::PrependItemToSizer(ListItem* item) { sizer_->Prepend(item, 0, wxEXPAND, 0); }

// The index counts sizer places, which equal row numbers because the placeholder comes last.
// ApplyUpdate fills them from 0 upwards, so the index is never beyond the sizer's end.
void PlainListWindow::InsertItemToSizer(int index, ListItem* item) { sizer_->Insert(index, item, 0, wxEXPAND, 0); }

}  // namespace gui
