#pragma once

#include "ui/controls/paired_text_ctrl.h"

// The paired text as a link-like control: while clicks are enabled the
// pointer over it turns the pill on (highlightSignal) and off again
// (normalSignal), and a left press reports clickedSignal, then turns the
// pill off, instead of starting a selection. With clicks disabled it is a
// plain paired text (selection by dragging, no signals of its own).
class wxClickablePairedTextCtrl : public wxPairedTextCtrlBase {
 public:
  wxClickablePairedTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value,
                            const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                            long style = 0, const wxString& name = "clickablepairedtext");

  // On at construction.
  void EnableClick(bool enable);
  bool IsClickEnabled() const { return clickEnabled_; }

 private:
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);

  bool clickEnabled_ = true;
};
