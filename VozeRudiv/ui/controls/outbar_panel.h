#pragma once

#include <wx/panel.h>

// A page of an outbar dialog. The dialog hands its Apply and Help buttons to
// the page shown; a page that has nothing to do for them keeps these.
class wxOutbarPanel : public wxPanel {
 public:
  wxOutbarPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

  virtual void OnApply() {}
  virtual void OnHelp() {}
};
