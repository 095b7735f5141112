#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "window/acd_view/docking_frame.h"
#include "window/active_call_panel/active_call_panel.h"
#include "window/standard_view/standard_view_services.h"

class wxButton;
class wxMenu;

namespace gui {

class AudioControlPanel;
class LiveAidPanel;
class QueueInfoPanel;
class StandardView;

// What the ACD view needs beyond the frame's services: what its call window
// is built with and the active call panel's managers.
struct AcdViewServices {
  StandardViewServices callWindow;
  ActiveCallPanel::Services activeCall;
};

// The main window of a queue agent: a bar docked at the top of the screen by
// default, showing the agent's queues, the live aid notices, the call the
// agent deals with, "Help Me", "Call..." and the collaboration button, and
// the audio controls. Everything else (dial field, contacts, calls, log) is
// in the call window, a plain standard view made on demand, to which the
// main-view requests go. Its layout keys begin with "/view/ACD/". GUI thread.
class AcdView : public wxDockingFrame {
 public:
  static constexpr int kDockMenuId = 6344;
  static constexpr int kDockTopId = 6345;
  static constexpr int kDockBottomId = 6346;
  static constexpr int kDockNoneId = 6347;
  static constexpr int kCallWindowId = 6348;
  static constexpr int kHelpMeId = 6349;
  static constexpr int kRudoveId = 6350;

  AcdView(FrameServices services, AcdViewServices viewServices);
  ~AcdView() override;

  void Construct() override;
  std::wstring GetViewName() const override { return L"ACD"; }
  void FocusDialField() override {}
  void SetDialText(const std::wstring& text) override;
  void ShowMissedCalls() override;
  void DoShowInbox() override;
  void DoShowVoicemail() override;
  void ShowCalls() override;
  void ShowContacts(bool focusList) override;
  // A contact's conversation goes to the call window's collaboration page
  // when the window is open; none is opened for it.
  bool ShowMoxtraCollaboration(mdl::ListContact& contact) override;
  MoxtraDetails* GetMoxtraDetails() override;
  void UpdateViewMenuChecks() override;
  void OnUserAccountEvent(const mdl::UserAccountEventPtr& event) override;
  void OnRemoteSettingsUpdated(const mdl::IRemoteSettings& now, const mdl::IRemoteSettings& before) override;
  void OnMenuViewDialControl(wxCommandEvent& event) override;
  void Dock(int position) override;
  // The place under "/view/ACD/": the dock edge (default the top) and the
  // docked height, or the floating place.
  void RestoreLayout();
  void SaveLayout() override;
  // Closes the call window first.
  bool Close(bool force = false);

  // Opens the call window, or brings it forward; nothing while signed out.
  void CreateCallWindow();
  StandardView* GetCallWindow() const { return callWindow_; }
  ActiveCallPanel* GetActiveCallPanel() const { return activeCallPanel_; }
  QueueInfoPanel* GetQueueInfoPanel() const { return queueInfoPanel_; }
  wxButton* GetHelpMeButton() const { return helpMeButton_; }
  wxButton* GetCallWindowButton() const { return callWindowButton_; }
  wxButton* GetRudoveButton() const { return rudoveButton_; }
  wxMenu* GetDockMenu() const { return dockMenu_; }
  // Moves a window that would open under a bar docked at the top to just
  // below it.
  void KeepBelowTheBar(wxWindow& window);

 private:
  void OnDockMenu(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnCallWindow(wxCommandEvent& event);
  void OnRudoveButton(wxCommandEvent& event);
  void OnHelpMe(wxCommandEvent& event);
  void EnableHelpMe(bool available);
  void OnCallWindowClosing();
  void SetRefreshFlags();

  AcdViewServices viewServices_;
  wxMenu* dockMenu_ = nullptr;
  wxButton* rudoveButton_ = nullptr;
  wxButton* helpMeButton_ = nullptr;
  wxButton* callWindowButton_ = nullptr;
  StandardView* callWindow_ = nullptr;
  QueueInfoPanel* queueInfoPanel_ = nullptr;
  LiveAidPanel* liveAidPanel_ = nullptr;
  AudioControlPanel* audioControlPanel_ = nullptr;
  ActiveCallPanel* activeCallPanel_ = nullptr;
  std::wstring managerAddress_;
  bool signedIn_ = false;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
  boost::signals2::scoped_connection callWindowClosing_;
};

}  // namespace gui
