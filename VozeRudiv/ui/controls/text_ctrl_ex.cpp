/*
 * Adapts a native text entry for dialling: select-all on the first click, a signal for Down and
 * filtered focus navigation. Key-down and character events share one handler, which tells them
 * apart by type where it matters. An event that is not skipped ends here, and the native entry
 * never acts on it. The focus handlers bracket the state that the mouse handler uses.
 */
#include "ui/controls/text_ctrl_ex.h"

#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/controls/accessibility.h"

namespace gui {

wxBEGIN_EVENT_TABLE(TextCtrlEx, wxTextCtrl)
  EVT_CHAR(TextCtrlEx::OnChar)
  EVT_KEY_DOWN(TextCtrlEx::OnChar)
  EVT_NAVIGATION_KEY(TextCtrlEx::OnNavigationKey)
  EVT_SET_FOCUS(TextCtrlEx::OnSetFocus)
  EVT_KILL_FOCUS(TextCtrlEx::OnKillFocus)
  EVT_LEFT_UP(TextCtrlEx::OnMouseUp)
  EVT_MIDDLE_UP(TextCtrlEx::OnMouseUp)
  EVT_RIGHT_UP(TextCtrlEx::OnMouseUp)
wxEND_EVENT_TABLE()

TextCtrlEx::TextCtrlEx(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size,
                       long style, const wxValidator& validator, const wxString& name, const wxString& placeholder)
    : wxTextCtrl(parent, id, value, pos, size, style | wxTE_PROCESS_ENTER, validator, name) {
  SetHint(placeholder);
  // The placeholder is all the field shows of what it is for.
  SetAccessibleName(*this, placeholder);
}

void TextCtrlEx::OnChar(wxKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"OnChar " << event.GetKeyCode();
  const int key = event.GetKeyCode();
  // Ctrl+A comes as 'A' in a key-down event but as control code 1 in a character event, so both
  // forms are tested.
  if ((key == 1 && event.ControlDown()) || (key == 'A' && event.GetModifiers() == wxMOD_CONTROL)) {
    SelectAll();
    return;
  }
  if (key == WXK_ESCAPE) SelectAll();
  // Both event types are swallowed, but only the key-down fires the signal, so a following
  // character event can't report the same press twice.
  if (key == WXK_DOWN) {
    if (event.GetEventType() == wxEVT_KEY_DOWN) downKey_();
    return;
  }
  event.Skip();
}

void TextCtrlEx::OnNavigationKey(wxNavigationKeyEvent& event) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"OnNavigationKey(" << static_cast<const void*>(this) << L")";
  // The navigation event doesn't say which arrow caused it, so the keyboard state is read. Left
  // and Right navigation is dropped here.
  const bool upOrDown = wxGetKeyState(WXK_UP) || wxGetKeyState(WXK_DOWN);
  if (event.IsFromTab() || (upOrDown && event.GetCurrentFocus() == this)) event.Skip();
}

void TextCtrlEx::OnSetFocus(wxFocusEvent& event) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set Focus";
  hasFocus_ = true;
  event.Skip();
}

void TextCtrlEx::OnKillFocus(wxFocusEvent& event) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Kill Focus";
  hasFocus_ = false;
  selectAllDone_ = false;
  event.Skip();
}

void TextCtrlEx::OnMouseUp(wxMouseEvent& event) {
  // Later clicks keep the caret where the user put it, until losing the focus resets the flag.
  if (!selectAllDone_) SelectAll();
  selectAllDone_ = true;
  event.Skip();
}

}  // namespace gui
