/*
 * Runs an edit field that commits on Enter or on losing the focus and reverts on Escape.
 * textAtFocus_ is the baseline for all three: it is taken when the focus arrives, compared at a
 * commit and restored by Escape. Focus and hover handlers keep two flags, from which
 * ApplyBackground works out the colour afresh each time. Enter and Escape are held back at the
 * press and handled at the release.
 */
#include "ui/controls/text_edit_control.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"

namespace gui {

const wchar_t* const TextEditControl::kDefaultHint = L"< Enter Text >";

// Creating the class by name at run time needs the public default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(TextEditControl, wxTextCtrl);

wxBEGIN_EVENT_TABLE(TextEditControl, wxTextCtrl)
  EVT_SET_FOCUS(TextEditControl::OnSetFocus)
  EVT_KILL_FOCUS(TextEditControl::OnKillFocus)
  EVT_ENTER_WINDOW(TextEditControl::OnEnter)
  EVT_LEAVE_WINDOW(TextEditControl::OnLeave)
  EVT_LEFT_DOWN(TextEditControl::OnLeftDown)
  EVT_KEY_UP(TextEditControl::OnKeyUp)
  EVT_KEY_DOWN(TextEditControl::OnKeyDown)
  EVT_CHAR(TextEditControl::OnChar)
wxEND_EVENT_TABLE()

TextEditControl::TextEditControl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                 const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style | wxBORDER_NONE | wxTE_PROCESS_ENTER, validator, name) {
  SetHint(hint_);
  // The base version is called by name, so acceptsFocus_ keeps its initial value.
  wxTextCtrl::SetEditable(true);
  SetBackgroundColour(parent->GetBackgroundColour());
  SetForegroundColour(parent->GetForegroundColour());
}

// This overwrites whatever SetUserFlag set before; to give the two different values, call
// SetUserFlag last.
void TextEditControl::SetEditable(bool editable) {
  acceptsFocus_ = editable;
  wxTextCtrl::SetEditable(editable);
}

void TextEditControl::SetNormalBackgroundColour(const wxColour& colour) {
  normal_ = colour;
  ApplyBackground();
}

void TextEditControl::SetHoverBackgroundColour(const wxColour& colour) {
  hover_ = colour;
  ApplyBackground();
}

void TextEditControl::SetFocusBackgroundColour(const wxColour& colour) {
  focus_ = colour;
  ApplyBackground();
}

// Focus wins over hover, and hover over normal. A colour that was never set is passed over: a
// focused, hovered field with only hover_ set shows hover_. With none usable, the parent's current
// background is taken.
void TextEditControl::ApplyBackground() {
  wxColour colour = GetParent()->GetBackgroundColour();
  if (hasFocus_ && focus_.IsOk()) {
    colour = focus_;
  } else if (hovered_ && hover_.IsOk()) {
    colour = hover_;
  } else if (normal_.IsOk()) {
    colour = normal_;
  }
  if (colour != GetBackgroundColour()) SetBackgroundColour(colour);
}

void TextEditControl::SetHintText(const wxString& hint) {
  hint_ = hint;
  SetHint(hint);
  SetAccessibleName(*this, hint);
}

void TextEditControl::SetUnfocusedText(const wxString& tip) {
  unfocusedTip_ = tip;
  // While the field has the focus the tip is only stored; OnKillFocus puts it up later.
  if (!hasFocus_) SetToolTip(tip);
}

void TextEditControl::SetFocusedText(const wxString& tip) {
  focusedTip_ = tip;
  if (hasFocus_) SetToolTip(tip);
}

// The size comes from a fixed sample in the current font, not from the value, so typing never
// changes it. A wider field has to get its width from its owner or sizer.
wxSize TextEditControl::DoGetBestSize() const {
  wxClientDC dc(const_cast<TextEditControl*>(this));
  dc.SetFont(GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const wxSize sample = dc.GetMultiLineTextExtent("LPJ");
  return wxSize(sample.GetWidth() + 2, sample.GetHeight() + 2);
}

void TextEditControl::OnSetFocus(wxFocusEvent& event) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set Focus " << hint_.ToStdWstring();
  if (!IsEditable()) return;
  // An empty field's text is empty, whatever hint it shows: leaving it
  // untouched must not report a change.
  textAtFocus_ = GetValue().ToStdWstring();
  hasFocus_ = true;
  // With no focused tip set, the unfocused one stays up.
  if (!focusedTip_.empty()) SetToolTip(focusedTip_);
  SelectAll();
  ApplyBackground();
  event.Skip();
}

void TextEditControl::OnKillFocus(wxFocusEvent& event) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Kill Focus " << hint_.ToStdWstring();
  hasFocus_ = false;
  SetToolTip(unfocusedTip_);
  const std::wstring shown = GetValue().ToStdWstring();
  if (shown != textAtFocus_) {
    // The baseline moves before the signal fires. If a slot takes the focus away or reads the
    // field again, the same text is not reported a second time.
    textAtFocus_ = shown;
    textChanged_(shown);
  }
  ApplyBackground();
  Refresh(true);
  event.Skip();
}

void TextEditControl::OnEnter(wxMouseEvent& event) {
  if (IsEditable()) {
    hovered_ = true;
    // The hand marks the field as clickable; once it has the focus, the text cursor set by
    // OnLeftDown stays.
    if (!hasFocus_) SetCursor(wxCursor(wxCURSOR_HAND));
    ApplyBackground();
    Refresh();
  } else {
    SetCursor(wxCursor(wxCURSOR_ARROW));
  }
  event.Skip();
}

void TextEditControl::OnLeave(wxMouseEvent& event) {
  if (IsEditable()) {
    hovered_ = false;
    ApplyBackground();
    Refresh();
  }
  event.Skip();
}

void TextEditControl::OnLeftDown(wxMouseEvent& event) {
  if (!IsEditable()) return;  // no focus, no caret
  SetCursor(wxCursor(wxCURSOR_IBEAM));
  if (hasFocus_) SelectAll();
  Refresh();
  event.Skip();
}

void TextEditControl::OnKeyDown(wxKeyEvent& event) {
  // GTK's entry acts on Enter and Escape at the press; they are handled at
  // the release, so the press must not reach it.
  if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER ||
      event.GetKeyCode() == WXK_ESCAPE) {
    return;
  }
  event.Skip();
}

void TextEditControl::OnKeyUp(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    const std::wstring shown = GetValue().ToStdWstring();
    // Example: focus on "12", type "13", release Enter. "13" is reported and becomes the baseline,
    // so leaving the field reports nothing more, and Escape now returns to "13" rather than "12".
    if (shown != textAtFocus_) {
      textAtFocus_ = shown;
      textChanged_(shown);
    }
    Refresh();
    return;
  }
  if (key == WXK_ESCAPE) {
    // ChangeValue, unlike SetValue, sends no text event, so a revert doesn't look like an edit.
    ChangeValue(textAtFocus_);
    SelectAll();
    Refresh();
    return;
  }
  event.Skip();
}

void TextEditControl::OnChar(wxKeyEvent& event) {
  // Code 1 is what Ctrl+A yields as a character. It is swallowed even without Ctrl, so it can't
  // enter the text.
  if (event.GetKeyCode() == 1) {
    if (event.ControlDown()) SelectAll();
    return;
  }
  if (event.GetKeyCode() == 'A' && event.GetModifiers() == wxMOD_CONTROL) {
    SelectAll();
    return;
  }
  event.Skip();
}

}  // namespace gui
