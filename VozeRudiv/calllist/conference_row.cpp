#include "calllist/conference_row.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "calllist/icall_list_host.h"

namespace gui {

LocalConfCallListItem::LocalConfCallListItem(ListWindow* list, wxWindow* parent,
                                             boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference,
                                             wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                             const wxString& name)
    : CallListItem(list, 1, parent, wxVERTICAL, id, pos, size, style, name), conference_(std::move(conference)) {
  GetSizer()->Add(new wxStaticText(this, wxID_ANY, conference_->GetIdentity()), 0, wxALL, 8);
  terminated_ = conference_->ConnectOnConfCallTerminated([this, list](const mdl::adhocconf::IAdHocConfChannel::Ptr&) {
    if (auto* host = dynamic_cast<ICallListHost*>(list)) host->RemoveCallRow(this);
  });
}

}  // namespace gui
