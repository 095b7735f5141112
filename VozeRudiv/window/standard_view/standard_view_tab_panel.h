#pragma once

#include <boost/shared_ptr.hpp>

#include "ui/controls/abstract_panel.h"
#include "window/standard_view/standard_view_tab_control.h"

namespace gui {

// The panel of the plain standard view that holds its tabs and passes the
// view's questions on to them.
class StandardViewTabPanel : public AbstractPanel {
 public:
  StandardViewTabPanel(AbstractView* view, AbstractPanel* parent, StandardViewTabServices services);

  StandardViewTabControl* GetTabControl() const { return tabControl_; }
  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const { return tabControl_->GetFocusedCall(); }
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const { return tabControl_->GetSelectedCall(); }
  void RunRudoveScript(const std::wstring& script) { tabControl_->RunRudoveScript(script); }
  void ShowMoxtraRudove(const std::wstring& script) { tabControl_->ShowMoxtraRudove(script); }
  bool ShowMoxtraCollaboration(mdl::ListContact& contact, MoxtraDetails* details) {
    return tabControl_->ShowMoxtraCollaboration(contact, details);
  }

 private:
  StandardViewTabControl* tabControl_;
};

}  // namespace gui
