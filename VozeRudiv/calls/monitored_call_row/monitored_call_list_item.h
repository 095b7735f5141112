#pragma once

#include "calls/local_call_row/local_call_list_item.h"

namespace gui {

// The row of a call the telephony server reports and controls (a
// server-controlled call, or one of the user's other devices): the local
// call row of kind 5, whose tests of that kind make every difference.
class MonitoredCallListItem : public LocalCallListItem {
 public:
  MonitoredCallListItem(ListWindow* list, wxWindow* parent, const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                        bool monitored, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                        const wxString& name = "LocalCallListItem");
  ~MonitoredCallListItem() override;
};

}  // namespace gui
