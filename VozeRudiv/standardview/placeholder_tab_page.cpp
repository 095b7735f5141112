/*
 * Fills a tab page with one centred line of text, placed by stretch spacers.
 */
#include "standardview/placeholder_tab_page.h"

#include <wx/bitmap.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace gui {

PlaceholderTabPage::PlaceholderTabPage(TabControl* parent, const wxString& label, const std::wstring& tabId,
                                       const std::wstring& image, const wxString& text)
    : TabPage(parent, label, wxVERTICAL, tabId, image, image, wxBITMAP_TYPE_PNG) {
  auto* shown = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL,
                                 "placeholderText");
  // The spacers share the free height 1:2, so with 300 pixels left over the text has 100 above it
  // and 200 below.
  GetMainSizer()->AddStretchSpacer(1);
  GetMainSizer()->Add(shown, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(12));
  GetMainSizer()->AddStretchSpacer(2);
}

}  // namespace gui
