#include "calls/call_list/call_list_panel.h"

#include <wx/sizer.h>

#include "calls/call_list/calls_tab_page.h"

namespace gui {

CallListPanel::CallListPanel(IMainView* mainView, CallsTabPage* parent, CallListServices services)
    : AbstractPanel(parent, parent->GetMainSizer(), wxVERTICAL, wxBOTH) {
  SetBackgroundColour(*wxWHITE);
  list_ = new CallListWindow(mainView, std::move(services), this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                             "CallListWindow");
  GetBoxSizer()->Add(list_, 1, wxEXPAND);
}

}  // namespace gui
