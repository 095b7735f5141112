/*
 * Shows one picture centred in a panel: the row centres it vertically, the column horizontally.
 */
#include "dialogs/sign_in/panel_tab_ex.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

namespace gui {

wxPanelTabEx::wxPanelTabEx(wxWindow* parent, const wxBitmap& bitmap)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "paneltabex") {
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  bitmap_ = new wxStaticBitmap(this, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  row->Add(bitmap_, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 1, wxALIGN_CENTER_HORIZONTAL);
  SetSizer(column);
}

// Layout centres a picture of another size anew; the panel's own size is left as it is.
void wxPanelTabEx::SetBitmap(const wxBitmap& bitmap) {
  bitmap_->SetBitmap(bitmap);
  Layout();
}

}  // namespace gui
