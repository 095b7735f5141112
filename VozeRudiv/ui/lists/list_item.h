#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/brush.h>
#include <wx/pen.h>

#include "ui/lists/model/ilist_row.h"
#include "ui/lists/window_ex.h"

class wxBoxSizer;

namespace mdl {
class AsyncExec;
}

namespace gui {

class ListItem;
class ListWindow;

// What a row asks of the list that holds it: a list window of rows in a
// sizer, or a virtual list that makes windows only for the rows in view.
class IListItemHost {
 public:
  virtual ~IListItemHost() = default;
  // Up, Down, Enter and space from a row; true when consumed.
  virtual bool HandleKeyEvent(wxKeyEvent& event) = 0;
  // The first row draws no separator line above itself.
  virtual bool IsFirstRow(const ListItem& row) const = 0;
  virtual void OnListItemLClick(ListItem* row) = 0;
};

// The base of every list row: selected, focused and expanded flags, the
// selection and focus frames and separator lines it draws itself, the hover
// highlight, the keys it hands to its list window, and its default item (a
// child shown as the default while the row has the focus, clicked by Enter).
// A derived row builds its controls into GetSizer() and says what selecting
// and expanding do.
class ListItem : public wxWindowEx, public IListRow {
 public:
  static constexpr int kHoverRecheckMs = 200;

  ListItem(ListWindow* list, wxWindow* parent, int orientation, wxWindowID id = wxID_ANY,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
           const wxString& name = "listitem");
  // A row of another kind of list (a virtual list); GetListWindow is null.
  ListItem(IListItemHost* host, wxWindow* parent, int orientation, wxWindowID id = wxID_ANY,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
           const wxString& name = "listitem");
  ~ListItem() override;

  void SetSelected(bool selected) override;
  void SetExpanded(bool expanded) override;
  void SetFocused(bool focused) override;
  void SetLinkedWindow(wxWindow* window);

  virtual wxSize GetSizerSize() const;
  // Returns the previous default item.
  virtual wxWindow* SetDefaultItem(wxWindow* window);
  virtual wxWindow* GetDefaultItem() const { return nullptr; }
  // What Return presses on the row: its default item, else the window it
  // is linked with (a call-back row's call button); null: none.
  wxWindow* GetReturnButton() const { return GetDefaultItem() != nullptr ? GetDefaultItem() : linkedWindow_; }
  bool IsFocused() const override { return focused_; }
  bool IsSelected() const override { return selected_; }
  bool IsExpanded() const override { return expanded_; }
  virtual bool IsHovered() const { return hovered_; }
  // The pointer is over the row or not, as its list placed it (a pooled
  // window moved under the pointer, or away): the hover look follows at
  // once, where the pointer's crossing events come later, after any check
  // of what the rows look like.
  void SetPointerOver(bool over);
  // The list has put the row at a new place or size, or shown it: what
  // the row reports of where it is on the screen has moved.
  virtual void Placed() {}
  // Whether the row looks at the pointer on a timer (only while another
  // window covers part of it under the pointer); crossings tell it the rest.
  bool IsPollingPointer() const { return static_cast<bool>(hoverRecheck_); }
  bool IsSelectable() const override { return true; }
  virtual bool HasSeparator() const { return true; }
  bool IsExpandable() const override { return true; }
  virtual void SetNormalBackgroundColour(const wxColour& colour) { normalBackground_ = colour; }
  virtual wxColour GetNormalBackgroundColour() const { return normalBackground_; }
  bool UsesHoverHighlight() const override { return true; }
  virtual void OnLeftUp(wxMouseEvent& event);
  virtual void OnDeviceSelectionChanged(std::wstring&) {}
  virtual wxColour GetSelectionColour() const;
  virtual wxColour GetFocusColour() const;
  virtual wxColour GetHoverColour() const;
  virtual wxColour GetCurrentBackgroundColour() const { return GetBackgroundColour(); }
  virtual void ApplyHoverColour();
  virtual void RestoreNormalColour();
  virtual wxColour GetSeparatorColour() const;

  bool AcceptsFocus() const override { return wxWindowEx::AcceptsFocus(); }
  // Hands the colour to the children too (edit fields get it as their normal
  // colour and a 15 % shade of it for hover and focus).
  bool SetBackgroundColour(const wxColour& colour) override;
  void AddChild(wxWindowBase* child) override;

  void OnNavigationKey(wxNavigationKeyEvent& event);
  void OnChar(wxKeyEvent& event);

  // The row's own controls that the keyboard can reach, in the order Left
  // and Right walk them (nested containers' controls in place).
  std::vector<wxWindow*> KeyboardControls() const;

  ListWindow* GetListWindow() const { return list_; }
  IListItemHost* GetListHost() const { return host_; }

 protected:
  virtual void DoSetSelected(bool selected) = 0;
  virtual void DoSetExpanded(bool expanded) = 0;

  // Makes `sizer` the row's sizer in place of the one it was built with
  // (deleted); GetSizerSize reports it from then on.
  void ReplaceRowSizer(wxBoxSizer* sizer);

  // The toolkit's focus frame (true) or one in the focus colour. GTK 3
  // draws its own so faintly, or not at all, that the focused row could not
  // be told from the others: the colour frame is the default.
  bool nativeFocusFrame_ = false;

 private:
  // A screen reader's default action on the row.
  void Activate();
  void OnKeyDown(wxKeyEvent& event);
  // Keys pressed on one of the row's controls (they reach the row first).
  void OnControlCharHook(wxKeyEvent& event);
  void MoveKeyboardTo(wxWindow* target);
  void OnWindowCreate(wxWindowCreateEvent& event);
  void OnEnterWindow(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnLeftUpEvent(wxMouseEvent& event) { OnLeftUp(event); }
  // Whether the pointer left the row, once the crossings queued with a
  // leave are handled.
  void SettleHover();
  void RecheckHover();
  bool PointerInside() const;
  void WatchCrossings(wxEvtHandler& window);
  // The innermost shown window of the row at a screen point, null when none.
  wxWindow* DescendantUnderPointer(const wxPoint& point) const;
  void MakeDrawingTools();

  // Only while the pointer is over another window inside the row's area.
  std::unique_ptr<mdl::AsyncExec> hoverRecheck_;
  // Counts the row's crossings: a leave is settled unless one followed it.
  unsigned crossings_ = 0;
  wxBoxSizer* sizer_;
  bool selected_ = false;
  bool focused_ = false;
  bool expanded_ = false;
  bool hovered_ = false;
  ListWindow* list_;
  IListItemHost* host_;
  wxPen focusPen_;
  wxPen separatorPen_;
  wxPen lightLinePen_;
  int lightLineOffset_ = 0;
  wxPen selectionPen_;
  wxBrush backgroundBrush_;
  wxColour normalBackground_;
  wxWindow* linkedWindow_ = nullptr;
  bool toolsReady_ = false;

  wxDECLARE_EVENT_TABLE();
};

// Hands a navigation request from the window to its parent, as the toolkit
// does for a Tab in a child: the parent moves on from that window.
void NavigateFrom(wxWindow* window, int flags);

}  // namespace gui
