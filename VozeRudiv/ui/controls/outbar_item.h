#pragma once

#include <wx/window.h>

class wxOutBar;

// One page button of an outbar: its picture above its label in bold. A
// press on it while it is not selected sends wxEVT_CHOICE with its id up
// the window tree; the bar selects it and the dialog shows its page.
class wxOutBarItem : public wxWindow {
 public:
  wxOutBarItem(wxOutBar* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const wxBitmap& icon,
               const wxString& label);

  // Selected: the theme's "outbar-selected" background; else the bar's.
  void SetSelected(bool selected);
  bool IsSelected() const { return selected_; }
  const wxString& GetItemLabel() const { return label_; }
  // The bar holds the keyboard, not its items: the selected one shows it.
  void SetFocusShown(bool shown);
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
  // What a press does: wxEVT_CHOICE up the window tree unless selected.
  void Choose();

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnPaint(wxPaintEvent& event);

  wxString label_;
  bool selected_ = false;
  bool focusShown_ = false;
};
