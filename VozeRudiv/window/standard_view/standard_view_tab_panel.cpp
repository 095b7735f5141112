#include "window/standard_view/standard_view_tab_panel.h"

#include <wx/settings.h>

namespace gui {

StandardViewTabPanel::StandardViewTabPanel(AbstractView* view, AbstractPanel* parent, StandardViewTabServices services)
    : AbstractPanel(parent, wxHORIZONTAL, wxBOTH),
      // The notebook joins this panel's sizer itself.
      tabControl_(new StandardViewTabControl(view, this, std::move(services))) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

}  // namespace gui
