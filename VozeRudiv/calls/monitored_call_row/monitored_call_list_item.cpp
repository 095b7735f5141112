#include "calls/monitored_call_row/monitored_call_list_item.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

namespace gui {

MonitoredCallListItem::MonitoredCallListItem(ListWindow* list, wxWindow* parent,
                                             const boost::shared_ptr<mdl::ILocalCallChannel>& channel, bool monitored,
                                             wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                             const wxString& name)
    : LocalCallListItem(list, parent, channel, monitored, id, pos, size, style, name) {
  BLOG_TRACE(brisol::log_channel::gui) << L"MonitoredCallListItem is created";
}

MonitoredCallListItem::~MonitoredCallListItem() {
  BLOG_TRACE(brisol::log_channel::gui) << L"MonitoredCallListItem is destroyed";
}

}  // namespace gui
