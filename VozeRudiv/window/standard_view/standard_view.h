#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "calls/services/moxtra_details.h"
#include "window/frame/abstract_view.h"
#include "window/standard_view/standard_view_services.h"

namespace mdl {
class ILocalCallChannel;
}

namespace gui {

class DialControlPanel;
class StandardViewTabPanel;
class TabControl;

// The plain standard view: a dial field above the notebook of Contacts,
// Calls and the log. A secondary window (the ACD view's call window): it has
// no menu bar, and closing it ends it after its place was saved under
// "/view/Standard/". GUI thread.
class StandardView : public AbstractView {
 public:
  StandardView(wxWindow* parent, FrameServices services, StandardViewServices viewServices);

  // Builds the window; nothing is there before.
  void ConstructCallWindow();
  void Construct() override { ConstructCallWindow(); }

  std::wstring GetViewName() const override { return L"Standard"; }
  TabControl* GetTabControl() const;
  void ClearDialText();
  void SetDialText(const std::wstring& text);
  void FocusDialField() override;
  void ShowMissedCalls() override;
  void DoShowInbox() override;
  void DoShowVoicemail() override;
  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const override;
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const override;
  DialControlPanel* GetDialControlPanel() const { return dialControlPanel_; }
  // The collaboration page of the notebook (the queue view's collaboration
  // button and a page's "chat" reach it through these).
  void RunRudoveScript(const std::wstring& script) override;
  void ShowMoxtraRudove(const std::wstring& script) override;
  bool ShowMoxtraCollaboration(mdl::ListContact& contact) override;
  MoxtraDetails* GetMoxtraDetails() override { return &moxtraDetails_; }

 private:
  void OnDialFieldDownArrow();

  StandardViewServices viewServices_;
  StandardViewTabPanel* tabPanel_ = nullptr;
  DialControlPanel* dialControlPanel_ = nullptr;
  MoxtraDetails moxtraDetails_;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
};

}  // namespace gui
