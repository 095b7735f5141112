#pragma once

#include <string>

#include <wx/panel.h>

class wxStaticText;

namespace gui {

// The page of a tab whose content this version does not have yet: it says
// so, so the tab and its rules work and the user is not left guessing.
class PlaceholderPage : public wxPanel {
 public:
  PlaceholderPage(wxWindow* parent, const wxString& text, const wxString& name);
  wxString GetText() const;

 private:
  wxStaticText* text_;
};

}  // namespace gui
