#pragma once

#include <boost/shared_ptr.hpp>

#include "calls/call_list/call_list_window.h"
#include "ui/tabs/tab_page.h"

namespace gui {

class IMainView;
class CallListPanel;
class TabControl;

// The Calls page of the main window's tabs ("CALLS_TAB"): the call list
// panel.
class CallsTabPage : public TabPage {
 public:
  CallsTabPage(IMainView* mainView, TabControl* parent, CallListServices services);

  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const;
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const;
  CallListPanel* GetPanel() const { return panel_; }

 private:
  CallListPanel* panel_;
};

}  // namespace gui
