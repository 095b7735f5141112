#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <wx/window.h>

#include "ui/lists/list_item.h"
#include "ui/lists/model/virtual_rows.h"

namespace gui {

class EmptyListItem;
class VirtualListWindow;

// What a virtual list asks of its owner: row windows for the kinds of its
// rows, and the showing of one row in one window.
class IVirtualListSource {
 public:
  using Key = list_model::VirtualRows::Key;

  virtual ~IVirtualListSource() = default;
  // A new row window of the kind, made with the list as its host and its
  // parent. The list keeps it for rows of that kind and destroys it.
  virtual ListItem* CreateRow(VirtualListWindow& list, int kind) = 0;
  // Shows the row `key` in `row`, a window of the row's kind that showed
  // another row (or none) before. The list then sets the row's selected and
  // expanded state and measures it.
  virtual void BindRow(ListItem& row, Key key) = 0;
  // The window stops showing `key` (it is hidden until it shows another row).
  virtual void UnbindRow(ListItem& /*row*/, Key /*key*/) {}
  // The list laid its rows out again: other rows may be in view now (a
  // scroll, a new size, rows that came or went).
  virtual void ViewChanged() {}
};

// A list of many rows that makes windows only for the rows in view: the rows
// are keys in display order (the owner's models), the owner binds a pooled
// window of the row's kind to a key when the row scrolls into view, and
// takes it back when it leaves. Heights come from the windows (rows not yet
// seen have their kind's height), scrolling is by pixel offset with the
// list's own scroll bar, and selection, expansion and the keyboard's focus
// cursor are kept by key, so they survive scrolling and new orders. The
// window of the row with the keyboard focus is kept while that row is out
// of view, so the focus stays in the list. Rows use the list's look: zebra
// stripes by display position, separators, hover, a placeholder text while
// the list is empty. GUI thread.
class VirtualListWindow : public wxWindow, public IListItemHost {
 public:
  using Key = IVirtualListSource::Key;
  using Row = list_model::VirtualRows::Row;
  // Rows bound beyond each edge of the view, so a line step shows a
  // window made before.
  static constexpr std::size_t kExtraRows = 2;
  // Pixels per scroll line (arrows of the scroll bar, one wheel notch per line).
  static constexpr int kLineStep = 24;

  VirtualListWindow(wxWindow* parent, IVirtualListSource& source, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                    const wxString& name = "virtuallist");
  ~VirtualListWindow() override;

  // The rows in display order. Windows of rows still listed stay bound
  // (their content is the owner's to refresh); the first row in view stays
  // where it is on the screen unless the list was scrolled to its top.
  void SetRows(const std::vector<Row>& rows);
  const list_model::VirtualRows& GetRows() const { return rows_; }
  std::size_t GetRowCount() const { return rows_.Size(); }

  // An empty list is nothing for the keyboard: Tab passes it by rather
  // than stopping where nothing is to be seen or done.
  bool AcceptsFocusFromKeyboard() const override { return rows_.Size() > 0 && wxWindow::AcceptsFocusFromKeyboard(); }

 protected:
  // As wide as its widest row shown needs, as high as a few rows: the
  // toolkit's best size of a window without a sizer is its current size,
  // so a window that had been wide could never be made narrow again (the
  // attendant view's contacts kept the standard view's width: 1 415 pixels
  // in all).
  wxSize DoGetBestSize() const override;

 public:

  // Binds the row again when it has a window (its content changed) and
  // measures it; nothing for a row out of view.
  void RefreshRow(Key key);
  void RefreshVisibleRows();
  // Every row's look changed (a layout setting): the rows in view are bound
  // again and every height measured anew, rows out of view by their kind.
  void RemeasureRows();
  // A bound row's size changed (it showed or hid a part): measured again,
  // and the rows below it move.
  void RowSizeChanged(ListItem& row);

  // The row's window while it has one.
  ListItem* GetRowWindow(Key key) const;
  // Whether any of the row is inside the list's visible area (a bound row
  // may lie just beyond it, ready for the next scroll step).
  bool IsRowInView(Key key) const;
  std::optional<Key> GetRowKey(const ListItem& row) const;
  // The windows of the rows in view, in display order.
  std::vector<ListItem*> GetVisibleRowWindows() const;
  // Every row window the list has made (bound or pooled).
  std::size_t GetWindowCount() const { return windows_.size(); }

  // As a click: the row selected, expanded, focused and scrolled into view.
  void SelectRow(Key key);
  void ExpandRow(Key key, bool expand);
  // Gives the row the keyboard focus, scrolling it into view.
  void FocusRow(Key key);
  void ScrollToRow(Key key);
  std::optional<Key> GetSelectedKey() const { return rows_.Selected(); }
  std::optional<Key> GetExpandedKey() const { return rows_.Expanded(); }
  std::optional<Key> GetFocusedKey() const { return rows_.Focused(); }

  std::int64_t GetScrollOffset() const { return offset_; }
  void ScrollToOffset(std::int64_t offset);

  void SetZebraMode(bool zebra);
  void SetEmptyText(const wxString& text);
  EmptyListItem* GetEmptyItem() const { return empty_; }

  boost::signals2::connection ConnectSelectionChanged(const std::function<void(Key)>& slot);
  // Up on the first row leaves the list this way (back to the field the
  // focus came from); empty: the focus stays on the first row.
  void SetLeaveUpward(std::function<void()> leave) { leaveUpward_ = std::move(leave); }

  bool HandleKeyEvent(wxKeyEvent& event) override;
  bool IsFirstRow(const ListItem& row) const override;
  void OnListItemLClick(ListItem* row) override;

 private:
  // Lays the rows in view out: binds and measures what came into view,
  // takes back what left it, positions the windows, sets the scroll bar.
  void UpdateView();
  void MeasureKinds();
  // A pooled window of the kind, else a new one; `index`: the display
  // position it is for.
  ListItem* Acquire(int kind, std::optional<std::size_t> index = std::nullopt);
  void Release(ListItem* row);
  void BindWindow(ListItem& row, std::size_t index);
  // Measures a bound row; true when its height changed.
  bool Measure(ListItem& row, Key key);
  void ApplyState(ListItem& row, Key key);
  void ApplyShade(ListItem& row, std::size_t index);
  void ApplyStateToBoundRows();
  void ForgetHeightIfUnbound(std::optional<Key> key);
  void UpdatePlaceholder();
  void MoveFocus(std::int64_t step);
  int ViewHeight() const;

  void OnSize(wxSizeEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  void OnChildFocus(wxChildFocusEvent& event);
  void OnNavigationKey(wxNavigationKeyEvent& event);

  IVirtualListSource& source_;
  list_model::VirtualRows rows_;
  std::int64_t offset_ = 0;
  // Every row window made, with its kind.
  std::unordered_map<ListItem*, int> windows_;
  std::map<int, std::vector<ListItem*>> pool_;
  std::unordered_map<Key, ListItem*> bound_;
  std::unordered_map<ListItem*, Key> keyOf_;
  // The shade each bound window was given (a colour is set only on change).
  std::unordered_map<ListItem*, int> shade_;
  std::vector<int> kindsListed_;
  bool zebra_ = false;
  bool updating_ = false;
  wxString emptyText_;
  EmptyListItem* empty_ = nullptr;
  boost::signals2::signal<void(Key)> selectionChanged_;
  std::function<void()> leaveUpward_;
};

}  // namespace gui
