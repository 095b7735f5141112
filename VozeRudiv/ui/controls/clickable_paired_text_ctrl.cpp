#include "ui/controls/clickable_paired_text_ctrl.h"

#include <wx/cursor.h>

wxClickablePairedTextCtrl::wxClickablePairedTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                                                     const wxPoint& position, const wxSize& size, long style,
                                                     const wxString& name)
    : wxPairedTextCtrlBase(parent, id, value, position, size, style, name) {
  // Bound after the base's selection handlers, so these run first and can
  // keep a press from starting a selection.
  Bind(wxEVT_ENTER_WINDOW, &wxClickablePairedTextCtrl::OnEnter, this);
  Bind(wxEVT_LEAVE_WINDOW, &wxClickablePairedTextCtrl::OnLeave, this);
  Bind(wxEVT_LEFT_DOWN, &wxClickablePairedTextCtrl::OnLeftDown, this);
  SetCursor(wxCursor(wxCURSOR_HAND));
}

void wxClickablePairedTextCtrl::EnableClick(bool enable) {
  if (clickEnabled_ == enable) return;
  clickEnabled_ = enable;
  SetCursor(enable ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
  // A pill left on by the pointer must not stay on once clicks are off.
  if (!enable && !HasOwnColours()) normalSignal();
}

void wxClickablePairedTextCtrl::OnEnter(wxMouseEvent& event) {
  if (clickEnabled_) highlightSignal();
  event.Skip();
}

void wxClickablePairedTextCtrl::OnLeave(wxMouseEvent& event) {
  if (clickEnabled_) normalSignal();
  event.Skip();
}

void wxClickablePairedTextCtrl::OnLeftDown(wxMouseEvent& event) {
  if (!clickEnabled_) {
    event.Skip();
    return;
  }
  clickedSignal();
  normalSignal();
}
