#include "calllist/call_rows.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "calllist/icall_list_host.h"

namespace gui {

CallListItem::CallListItem(ListWindow* list, int sortKey, wxWindow* parent, int orientation, wxWindowID id,
                           const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : ListItem(list, parent, orientation, id, pos, size, style, name), sortKey_(sortKey) {}

CallListHeadingItem::CallListHeadingItem(ListWindow* list, wxWindow* parent, int sortKey, const wxString& text,
                                         wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                         const wxString& name)
    : CallListItem(list, sortKey, parent, wxHORIZONTAL, id, pos, size, style, name), text_(text) {
  SetBackgroundColour(wxColour(225, 228, 233));
  auto* label = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  GetSizer()->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  GetSizer()->SetMinSize(-1, 33);
}

LocalCallListItem::LocalCallListItem(ListWindow* list, wxWindow* parent,
                                     const boost::shared_ptr<mdl::ILocalCallChannel>& channel, bool monitored,
                                     wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                     const wxString& name)
    : CallListItem(list, monitored ? 5 : 3, parent, wxVERTICAL, id, pos, size, style, name),
      channel_(channel) {
  status_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "status");
  GetSizer()->Add(status_, 0, wxALL, 8);
  ShowState();
  stateChanged_ = channel_->ConnectOnStateChanged([this](const mdl::ILocalCallChannel::Ptr&) { ShowState(); });
}

void LocalCallListItem::ShowState() { status_->SetLabel(channel_->GetStateText()); }

LocalConfCallListItem::LocalConfCallListItem(ListWindow* list, wxWindow* parent,
                                             boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference,
                                             wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                             const wxString& name)
    : CallListItem(list, 1, parent, wxVERTICAL, id, pos, size, style, name),
      conference_(std::move(conference)) {
  GetSizer()->Add(new wxStaticText(this, wxID_ANY, conference_->GetIdentity()), 0, wxALL, 8);
  terminated_ = conference_->ConnectOnConfCallTerminated(
      [this, list](const mdl::adhocconf::IAdHocConfChannel::Ptr&) {
        if (auto* host = dynamic_cast<ICallListHost*>(list)) host->RemoveCallRow(this);
      });
}

}  // namespace gui

namespace gui {

bool CallRowBefore(ListItem* a, ListItem* b) {
  const auto order = [](ListItem* row) {
    CallRowOrder info;
    if (auto* call = dynamic_cast<CallListItem*>(row)) {
      info.sortKey = call->GetSortKey();
    }
    return info;
  };
  return CallRowBefore(order(a), order(b));
}

}  // namespace gui
