#pragma once

#include <string>

#include <wx/textctrl.h>

#include "brisolutils/signal.h"

namespace gui {

// An in-place edit field for short texts in rows and panels: looks like a
// label until hovered or focused, shows a hint while empty, switches between
// normal, hover and focus background colours and reports a committed change
// (Enter, or leaving the field) through a signal; Escape reverts.
//
// The hint is the platform's own (GTK draws it while the field is empty):
// the hint text is never the field's value, so owners reading the value
// and the changed signal never see it.
class TextEditControl : public wxTextCtrl {
 public:
  static const wchar_t* const kDefaultHint;

  TextEditControl() = default;
  TextEditControl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                  const wxString& name = "textEditControl");

  void SetUserFlag(bool acceptsFocus) { acceptsFocus_ = acceptsFocus; }
  void SetEditable(bool editable) override;
  bool AcceptsFocus() const override { return acceptsFocus_; }
  bool AcceptsFocusFromKeyboard() const override { return acceptsFocus_; }

  void SetNormalBackgroundColour(const wxColour& colour);
  void SetHoverBackgroundColour(const wxColour& colour);
  void SetFocusBackgroundColour(const wxColour& colour);
  wxColour GetNormalBackgroundColour() const { return normal_; }
  wxColour GetHoverBackgroundColour() const { return hover_; }
  wxColour GetFocusBackgroundColour() const { return focus_; }

  void SetHintText(const wxString& hint);
  wxString GetHintText() const { return hint_; }
  void SetUnfocusedText(const wxString& tip);
  void SetFocusedText(const wxString& tip);

  Signal<void(std::wstring)>::Connection ConnectTextChanged(const Signal<void(std::wstring)>::Slot& slot) {
    return textChanged_.Connect(slot);
  }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void ApplyBackground();
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);

  bool hasFocus_ = false;
  bool hovered_ = false;
  bool acceptsFocus_ = true;
  wxColour normal_;
  wxColour hover_;
  wxColour focus_;
  std::wstring textAtFocus_;
  wxString hint_ = kDefaultHint;
  wxString unfocusedTip_;
  wxString focusedTip_;
  Signal<void(std::wstring)> textChanged_;

  wxDECLARE_DYNAMIC_CLASS(TextEditControl);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
