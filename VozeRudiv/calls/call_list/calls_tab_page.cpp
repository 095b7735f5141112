/*
 * Builds the Calls tab around one call list panel, a child of the page that receives the services.
 * Questions about the focused or selected call go straight to that panel, so the page keeps no
 * call state.
 */
#include "calls/call_list/calls_tab_page.h"

#include <wx/bitmap.h>
#include <wx/translation.h>

#include "calls/call_list/call_list_panel.h"

namespace gui {

CallsTabPage::CallsTabPage(IMainView* mainView, TabControl* parent, CallListServices services)
    : TabPage(parent, _("Calls"), wxVERTICAL, L"CALLS_TAB", L"call_tab.png", L"call_tab.png", wxBITMAP_TYPE_PNG),
      panel_(new CallListPanel(mainView, this, std::move(services))) {}

boost::shared_ptr<mdl::ILocalCallChannel> CallsTabPage::GetFocusedCall() const { return panel_->GetFocusedCall(); }

boost::shared_ptr<mdl::ILocalCallChannel> CallsTabPage::GetSelectedCall() const { return panel_->GetSelectedCall(); }

}  // namespace gui
