#pragma once

#include <boost/shared_ptr.hpp>

#include "callitem/call_list_item.h"
#include "engine/call/iadhoc_conf_channel.h"

namespace gui {

// The row of the SIP ad-hoc conference, until the conference row with its
// participants exists: the conference's address. Leaves the list when the
// conference ends.
class LocalConfCallListItem : public CallListItem {
 public:
  LocalConfCallListItem(ListWindow* list, wxWindow* parent,
                        boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference, wxWindowID id = 0,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxTAB_TRAVERSAL, const wxString& name = "LocalConfCallListItem");

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

 private:
  boost::shared_ptr<mdl::adhocconf::IAdHocConfChannel> conference_;
  mdl::adhocconf::IAdHocConfChannel::ConfSignal::Connection terminated_;
};

}  // namespace gui
