#pragma once

#include <wx/window.h>

// A plain child window that moves the keyboard focus among its own children
// with Left and Right and with navigation events, and hands a request on to
// its parent when it has no child left in that direction. The base of every
// list row, and a container for groups of a row's controls.
class wxWindowEx : public wxWindow {
 public:
  wxWindowEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "windowex");

  // Whether the focused window is this window or one of its descendants.
  bool ChildHasFocus() const;

  // Focuses the next child after `currentFocus` in the direction (from the
  // first or last child when `currentFocus` is this window); focuses this
  // window itself when nothing or something outside has the focus. False
  // when no child took it (no wrap-around; a focused grandchild is not
  // looked for).
  bool FindAndSetFocusToChild(wxWindow* currentFocus, bool forward = true);

  void OnChar(wxKeyEvent& event);
  void OnNavigationKey(wxNavigationKeyEvent& event);

 protected:
  // The child shown as the default item; managed by the list row.
  wxWindow* defaultItem_ = nullptr;

 private:
  bool TryChild(wxWindow* child, bool forward);

  wxDECLARE_EVENT_TABLE();
};
