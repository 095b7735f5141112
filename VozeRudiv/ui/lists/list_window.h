#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <wx/scrolwin.h>

#include "ui/lists/list_item.h"

class wxBoxSizer;

namespace gui {

class EmptyListItem;

// The scrolled window that holds list rows one under the other: rows kept in
// display order (sorted by the derived list's comparison, else in order of
// arrival), batch changes under one freeze, one row selected and one
// expanded, a keyboard focus cursor that scrolls the rows into view, Enter
// clicking the focused row's default button and space selecting it, zebra
// stripes, a tab order equal to the display order, a placeholder row with a
// text while empty, and a signal for each selection. Rows are created by the
// list's owner with the list as parent and destroyed by the list.
class ListWindow : public wxScrolledWindow, public IListItemHost {
 public:
  using Items = std::vector<ListItem*>;
  using SortFunction = std::function<bool(ListItem*, ListItem*)>;

  ListWindow(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxVSCROLL,
             const wxString& name = "listwindow");
  ~ListWindow() override;

  void SetSortFunction(SortFunction sort) { sort_ = std::move(sort); }
  void SetZebraMode(bool zebra) { zebra_ = zebra; }
  void SetEmptyText(const wxString& text);

  void AddItem(ListItem* item);
  void AddItems(Items items);
  void RemoveItems(Items items);
  void RemoveAllItems();
  virtual void RemoveItem(ListItem* item);
  virtual void UpdateItems(Items add, Items remove);
  // Rows to update leave the list and come back through `add` (pass a kept
  // row in both to move it to its new sorted place).
  void UpdateItems(Items add, Items update, Items remove);

  void SelectItem(ListItem* item);
  void ExpandItem(ListItem* item, bool expand);
  void RefreshItem(const ListItem& item);
  void ScrollToItem(ListItem* item);
  bool ShouldScrollWindow(const ListItem& item) const;
  bool MoveFocusCursorDown();
  bool MoveFocusCursorUp();
  // Focuses `item` and, when it is out of view, scrolls to the position
  // `scrollPosition(item, its unscrolled top, pixels per scroll unit)` gives.
  void FocusStepTo(ListItem& item, const std::function<int(const ListItem&, int, int)>& scrollPosition);
  // Up, Down, Enter and space from a row; true when consumed.
  bool HandleKeyEvent(wxKeyEvent& event) override;
  bool IsFirstRow(const ListItem& row) const override { return GetItemIndex(&row) == 0; }
  void ApplyTabOrderToItems();
  void CheckAndApplyZebraMode();
  void UpdateEmptyItem();

  Items GetItems() const { return items_; }
  ListItem* GetItem(int index) const;
  int GetItemIndex(const ListItem* item) const;
  ListItem* GetFocusedItem() const;
  ListItem* GetSelectedItem() const;
  ListItem* GetExpandedItem() const;
  ListItem* GetListItemDescendantHasFocus() const;
  virtual int GetItemHeight(int index) const;
  EmptyListItem* GetEmptyItem() const { return empty_; }

  boost::signals2::connection ConnectSelectionChanged(const std::function<void(ListItem*)>& slot);

  void OnListItemLClick(ListItem* item) override;

  // While set, RefreshItem does nothing (around bulk changes).
  bool refreshSuppressed = false;

 protected:
  // From now on the list is a stop of the keyboard's round only while one
  // of its rows can take the keyboard, and the stop is that row (framed as
  // focused), never the list itself: an empty list is passed by. Without
  // it the list takes the keyboard itself, empty or not.
  void PassByWhileEmpty();

  virtual void AppendItemToSizer(ListItem* item) = 0;
  virtual void PrependItemToSizer(ListItem* item) = 0;
  virtual void InsertItemToSizer(int index, ListItem* item) = 0;
  virtual void DetachItemFromSizer(ListItem* item);

  wxBoxSizer* sizer_;

 private:
  Items Merged(const Items& current, const Items& added) const;
  void ApplyUpdate(Items add, Items update, Items remove, bool resort);
  void Relayout();
  void OnNavigationKey(wxNavigationKeyEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnSize(wxSizeEvent& event);
  // After rows came or went: tells the toolkit where the list is a stop
  // now that it became one or ceased to be one.
  void KeepKeyboardStop();

  Items items_;
  SortFunction sort_;
  std::wstring emptyText_;
  EmptyListItem* empty_ = nullptr;
  boost::signals2::signal<void(ListItem*)> selectionChanged_;
  bool zebra_ = false;
  bool passByWhileEmpty_ = false;
  bool keyboardStop_ = true;
};

// Focuses the first window after (or before) `window` among its siblings in
// tab order that takes the keyboard focus, going up to the parent's siblings
// when there is none: how the keyboard leaves a list (GTK's panels do not
// move on from a child that hands them the request itself).
bool MoveFocusPast(wxWindow* window, bool forward);

// Has GTK make the focus chains around `window` anew. It keeps each
// container's chain of the children that took the keyboard when it was
// last made: a window that became a stop later (an empty list given rows,
// a panel whose controls were shown) is left out of the Tab round, and
// one that ceased to be a stop stays in it, until the chain is made again.
void RenewTabOrderAround(wxWindow& window);

// The usual sizer placement of rows: full width, no border.
class PlainListWindow : public ListWindow {
 public:
  using ListWindow::ListWindow;

 protected:
  void AppendItemToSizer(ListItem* item) override;
  void PrependItemToSizer(ListItem* item) override;
  void InsertItemToSizer(int index, ListItem* item) override;
};

}  // namespace gui
