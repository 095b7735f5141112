#pragma once

#include <boost/shared_ptr.hpp>

#include "calls/call_list/call_list_window.h"
#include "ui/controls/abstract_panel.h"

namespace gui {

class IMainView;
class CallsTabPage;

// The panel of the Calls page: the call list, filling it.
class CallListPanel : public AbstractPanel {
 public:
  CallListPanel(IMainView* mainView, CallsTabPage* parent, CallListServices services);

  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const { return list_->GetFocusedCall(); }
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const { return list_->GetSelectedCall(); }
  CallListWindow* GetCallList() const { return list_; }

 private:
  CallListWindow* list_;
};

}  // namespace gui
