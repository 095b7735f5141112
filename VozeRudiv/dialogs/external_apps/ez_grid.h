#pragma once

#include <wx/grid.h>

namespace gui {

// A grid whose single click selects the row and opens the clicked cell's
// editor at once (a read-only cell only selects), with rows and labels as
// high as the label font needs.
class EzGrid : public wxGrid {
 public:
  EzGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
         long style = wxWANTS_CHARS, const wxString& name = wxASCII_STR(wxGridNameStr));

 protected:
  wxSize DoGetBestSize() const override { return wxSize(100, 80); }

 private:
  void OnCellLeftClick(wxGridEvent& event);
};

}  // namespace gui
