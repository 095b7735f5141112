#pragma once

#include <wx/panel.h>
#include <wx/scrolwin.h>

// A page of an outbar dialog. The dialog hands its Apply and Help buttons to
// the page shown; a page that has nothing to do for them keeps these. Where
// the screen is too small for the page whole (large text), it scrolls.
class wxOutbarPanel : public wxScrolled<wxPanel> {
 public:
  wxOutbarPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

  virtual void OnApply() {}
  virtual void OnHelp() {}

 protected:
  // What its controls need: the dialog, not the page, decides that it
  // scrolls (a scrolled window asks for nothing where it scrolls).
  wxSize DoGetBestSize() const override;
};
