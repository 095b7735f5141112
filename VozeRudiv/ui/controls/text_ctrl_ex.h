#pragma once

#include <wx/textctrl.h>

#include "brisolutils/signal.h"

namespace gui {

// The dial field: a grey placeholder while empty (the platform's hint: GTK
// lets no program paint over its entry), the whole text selected by the
// first click after it gains the focus, and Down reported by a signal.
class TextCtrlEx : public wxTextCtrl {
 public:
  TextCtrlEx(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size, long style,
             const wxValidator& validator, const wxString& name, const wxString& placeholder);

  Signal<void()>::Connection ConnectDownKey(const Signal<void()>::Slot& slot) { return downKey_.Connect(slot); }

 private:
  void OnChar(wxKeyEvent& event);
  void OnNavigationKey(wxNavigationKeyEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnMouseUp(wxMouseEvent& event);

  bool selectAllDone_ = false;
  bool hasFocus_ = false;
  Signal<void()> downKey_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
