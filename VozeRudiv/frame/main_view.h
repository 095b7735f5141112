#pragma once

#include <memory>
#include <string>

#include "frame/abstract_view.h"

class wxStaticText;
class wxTextCtrl;

namespace gui {

class CallsTabPage;
class MenuKeyboardHelper;
class TabControl;

// The program's main window until the standard views with their contact
// list exist: the frame with its menus, the signed-in user's name, a status
// line, a dial field and the tabs with the Calls page.
class MainView : public AbstractView {
 public:
  explicit MainView(FrameServices services);
  ~MainView() override;

  void Construct() override;
  std::wstring GetViewName() const override { return L"Standard"; }
  void FocusDialField() override {}
  void OnUserAccountEvent(const mdl::UserAccountEventPtr& event) override;

  void ShowCalls() override;
  TabControl* GetTabControl() const { return tabs_; }
  CallsTabPage* GetCallsTab() const { return callsTab_; }
  // Calls a number or address as typed: true when a call was placed.
  bool Dial(const std::wstring& text);

  void ShowStatus(const std::wstring& text);
  void ShowCallRequest(const std::wstring& uri);
  // The name the window shows for the signed-in user; empty while signed out.
  std::wstring GetShownUserName() const;

  // The calls tab's rows; no contact list yet.
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const override;
  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const override;

 private:
  void ShowUser();
  void OnDial();

  wxStaticText* user_ = nullptr;
  std::wstring userName_;
  wxStaticText* status_ = nullptr;
  wxStaticText* callRequest_ = nullptr;
  wxTextCtrl* dialText_ = nullptr;
  TabControl* tabs_ = nullptr;
  CallsTabPage* callsTab_ = nullptr;
  // The keyboard's transfers (Attendant menu and keys).
  std::unique_ptr<MenuKeyboardHelper> keyboardHelper_;
};

}  // namespace gui
