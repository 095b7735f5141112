/*
 * Shows one centred text as a tab's page, and GetText reads it back from the label.
 */
#include "window/standard_view/placeholder_page.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace gui {

PlaceholderPage::PlaceholderPage(wxWindow* parent, const wxString& text, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, name) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  text_ = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL,
                           "placeholderText");
  // One share of the spare height above and two below: 300 spare pixels put 100 over the text and
  // 200 under it.
  sizer->AddStretchSpacer(1);
  sizer->Add(text_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(12));
  sizer->AddStretchSpacer(2);
  SetSizer(sizer);
}

wxString PlaceholderPage::GetText() const { return text_->GetLabel(); }

}  // namespace gui
