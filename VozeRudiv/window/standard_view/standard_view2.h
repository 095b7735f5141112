#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/weak_ptr.hpp>

#include "calls/services/moxtra_details.h"
#include "history/history_services.h"
#include "window/frame/abstract_view.h"
#include "window/standard_view/standard_view_services.h"

class wxPanel;
class wxSplitterWindow;
class wxStaticText;

namespace mdl {
class ILocalCallChannel;
}

namespace gui {

class AudioControlPanel;
class CallListWindow;
class ContactListWindow;
class DialControlPanel;
class IKwendTab;
class KwendTabControl;
class LiveAidPanel;
class LiveAidSoundHandler;
class StandardLiveAidHandler;
class MenuKeyboardHelper;
class PlaceholderPage;
class CommHistoryPanel;
class VoicemailPanel;

// The program's main window for the standard, attendant and Razever
// Idiravuri views: one frame switched by SetLayout. Top to bottom: the
// signed-in user and a status line, the dial field, the tabs in the left
// pane of a splitter (in the attendant layout the call list sits in its
// right pane), and the branding bar. The first call brings the Calls tab
// forward and the end of the last one brings back the tab shown before.
// GUI thread.
class QueueInfoPanel;
struct QueueInfoServices;

class StandardView2 : public AbstractView {
 public:
  enum ViewLayout { LayoutNone = 0, LayoutStandard = 1, LayoutAttendant = 2, LayoutRazeverIdiravuri = 3 };
  // The fixed tab ids; widget and reseller tabs take ids from 6 on.
  enum TabId { TabRazeverIdiravuri = 0, TabContacts = 1, TabCalls = 2, TabLog = 3, TabVoicemail = 4, TabRudove = 5 };
  static constexpr int kFirstDynamicTabId = 6;

  StandardView2(FrameServices services, StandardViewServices viewServices);
  ~StandardView2() override;

  // The layout a "/general/view" value names; an unknown value is the
  // standard layout.
  static ViewLayout LayoutOfView(const std::wstring& view);

  void Construct() override;
  void SetLayout(ViewLayout layout);
  ViewLayout GetLayout() const { return layout_; }
  void SetSashPosition(int position);
  void EnableCallMenuItems(bool enable);

  // The view id under which the layout is stored ("/view/<id>/...").
  std::wstring GetViewName() const override;
  bool IsAttendantLayout() const override { return layout_ == LayoutAttendant; }
  bool IsRazeverIdiravuriLayout() const override { return layout_ == LayoutRazeverIdiravuri; }
  void ClearDialText();
  void SetDialText(const std::wstring& text) override;
  void FocusDialField() override;
  void SaveLayout() override;
  void UpdateViewMenuChecks() override;
  // Without the program's view change: the layout switches in this window.
  void ChangeViewHere(const std::wstring& view) override;

  void OnUserAccountEvent(const mdl::UserAccountEventPtr& event) override;
  void OnRemoteSettingsUpdated(const mdl::IRemoteSettings& now, const mdl::IRemoteSettings& before) override;
  void ShowCalls() override;
  void ShowContacts(bool setFocus) override;
  void ShowLog() override;
  void ShowMissedCalls() override;
  void DoShowInbox() override;
  void DoShowVoicemail() override;
  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const override;
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const override;
  bool SelectedCallOffers(MenuCallOperation operation) const override;
  // The contact of the focused, respectively selected, row of the Contacts
  // tab (the Attendant menu's blind transfer goes to it); empty without one.
  boost::shared_ptr<mdl::IContact> GetFocusedContact() const override;
  boost::shared_ptr<mdl::IContact> GetSelectedContact() const override;

  // The message-waiting counts changed: the Log and Voicemail badges.
  void OnMWIUpdated();
  // The log and voicemail tabs' badges from the current counts.
  void UpdateMessageBadges();
  // A web page reported its title (widget and reseller tabs).
  void OnTabTitleChanged(IKwendTab* tab, const std::wstring& title);
  // The collaboration tab: a binder's timeline, a script with and without
  // bringing the tab forward.
  void OnShowStream(wxCommandEvent& event);
  void RunRudoveScript(const std::wstring& script) override;
  void ShowMoxtraRudove(const std::wstring& script) override;
  // "showOrCreateBinder" of the contact's address (and the organisation of
  // its domain, when the collaboration service links one) in the Rudove
  // tab, brought forward.
  bool ShowMoxtraCollaboration(mdl::ListContact& contact) override;
  MoxtraDetails* GetMoxtraDetails() override { return &moxtraDetails_; }

  // Calls a number or address as typed: true when a call was placed.
  bool Dial(const std::wstring& text);
  void ShowStatus(const std::wstring& text);
  // The line under the user's name while a call request waits or its call
  // lasts: shown by ShowCallRequest, told the request's call (null: none was
  // placed, the line goes), and gone when that call ends.
  void ShowCallRequest(const std::wstring& uri);
  void FollowCallRequest(const boost::shared_ptr<mdl::ILocalCallChannel>& call);
  void EndCallRequest();
  bool IsCallRequestShown() const;
  // The name the window shows for the signed-in user; empty while signed out.
  std::wstring GetShownUserName() const { return userName_; }
  wxStaticText* GetStatusLine() const { return status_; }

  KwendTabControl* GetKwendTabControl() const { return tabControl_; }
  CallListWindow* GetCallListWindow() const { return callListWindow_; }
  ContactListWindow* GetContactListWindow() const { return contactListWindow_; }
  DialControlPanel* GetDialControlPanel() const { return dialControlPanel_; }
  AudioControlPanel* GetAudioControlPanel() const { return audioControlPanel_; }
  LiveAidPanel* GetLiveAidPanel() const { return liveAidPanel_; }
  QueueInfoPanel* GetQueueInfoPanel() const { return queueInfoPanel_; }
  wxSplitterWindow* GetSplitter() const { return splitter_; }
  const std::vector<int>& GetWidgetTabIds() const { return widgetTabIds_; }
  int GetResellerTabId() const { return resellerTabId_; }
  // The tab a call brought forward will give way to.
  int GetTabBeforeCall() const { return tabBeforeCall_; }

 private:
  void AddContactsTab();
  void AddCallsTab();
  void AddLogTab();
  void AddVoicemailTab();
  void AddAttendantTab();
  void RemoveCallsTab();
  // In the Razever Idiravuri layout the attendant page lists the calls; the
  // Calls tab stays while there is no such page (no address for it, or no
  // web page in this build), else a call would show nowhere.
  bool AttendantPageListsCalls() const;
  void FollowAttendantPage();
  void CreateWidget(const std::wstring& address);
  void GetWidgetTabLook(const std::wstring& address, std::wstring& image, std::wstring& title) const;
  void CreateResellerWebpageTab(const std::wstring& address);
  void RemoveResellerWebpageTab();
  void ReinitWidgetsFromRemoteSettings(const mdl::IRemoteSettings& now, const mdl::IRemoteSettings& before);
  void DoHandleUserAccountEvent(const mdl::UserAccountEventPtr& event);
  void RemoveServerTabs();
  wxWindow* MakeWebPage(const std::wstring& address, const wxString& name, WebPageRequest::Kind kind, int tabId);
  HistoryServices MakeHistoryServices();
  // Contacts, or the attendant page in the Razever Idiravuri layout, where
  // there is no Contacts tab (the Calls tab while there is no page).
  int HomeTabId() const;

  void BuildAttendantPane();
  QueueInfoServices QueueServices();
  void OnShowQueueSettingsChanged();
  void DropAttendantPane();
  // The attendant or the Razever Idiravuri menu, at position 4 of the bar.
  void InsertLayoutMenu(bool attendant);
  void RemoveLayoutMenu(bool attendant);

  void OnLocalCallCreated(const boost::shared_ptr<mdl::ILocalCallChannel>& channel);
  void OnLocalCallTerminated(const boost::shared_ptr<mdl::ILocalCallChannel>& channel);
  void HandleCallCreated(bool outgoing);
  void HandleCallRemoved();
  std::size_t CountCalls() const;
  void OnTransferProgress();
  void OnTextKeyDown();
  void OnTabChanged(wxCommandEvent& event);
  void OnDial(wxCommandEvent& event);
  void OnStartSearch(wxCommandEvent& event);
  void Search(const std::wstring& text);
  void OnMinimize(wxIconizeEvent& event);
  void OnSize(wxSizeEvent& event);
  // The layout's minimum, or more where the controls at the current font
  // need it.
  void UpdateMinSize();
  void ShowUser();
  // The status line's sign-in state: signed in or not.
  void ShowSignInState();
  void Keep(const boost::signals2::connection& connection);
  void Keep(const boost::shared_ptr<boost::signals2::scoped_connection>& connection) { connections_.push_back(connection); }

  StandardViewServices viewServices_;
  ViewLayout layout_ = LayoutNone;
  wxStaticText* user_ = nullptr;
  std::wstring userName_;
  wxStaticText* status_ = nullptr;
  // What ShowSignInState last wrote.
  wxString signInText_;
  wxStaticText* callRequest_ = nullptr;
  boost::weak_ptr<mdl::ILocalCallChannel> callRequestCall_;
  // The request's call as it changes: a call placed on another device (the
  // desk phone's) never passes through this device's call list.
  boost::shared_ptr<boost::signals2::scoped_connection> callRequestState_;
  boost::shared_ptr<boost::signals2::scoped_connection> callRequestEnded_;
  // Counts the calls the line followed: an end told late is that of the
  // call still followed only when no other came since.
  unsigned callRequestFollowed_ = 0;
  LiveAidPanel* liveAidPanel_ = nullptr;
  DialControlPanel* dialControlPanel_ = nullptr;
  AudioControlPanel* audioControlPanel_ = nullptr;
  wxSplitterWindow* splitter_ = nullptr;
  wxPanel* leftPane_ = nullptr;
  wxPanel* rightPane_ = nullptr;
  // The agent's queues over the tabs (by "/general/show-queue-in-standard",
  // plain layout only) and under the calls in the attendant layout.
  QueueInfoPanel* queueInfoPanel_ = nullptr;
  QueueInfoPanel* attendantQueueInfoPanel_ = nullptr;
  wxPanel* brandingBar_ = nullptr;
  KwendTabControl* tabControl_ = nullptr;
  IKwendTab* logTab_ = nullptr;
  IKwendTab* voicemailTab_ = nullptr;
  ContactListWindow* contactListWindow_ = nullptr;
  CallListWindow* callListWindow_ = nullptr;
  // The communication history ("/configuration/logapi2"), else the event
  // log.
  wxWindow* logPanel_ = nullptr;
  CommHistoryPanel* commHistoryPanel_ = nullptr;
  VoicemailPanel* voicemailPanel_ = nullptr;
  wxWindow* rudoveWidgetPanel_ = nullptr;
  // The collaboration organisations of the contacts' domains.
  MoxtraDetails moxtraDetails_;
  wxWindow* paWidgetPanel_ = nullptr;
  std::vector<int> widgetTabIds_;
  int resellerTabId_ = -1;
  int nextTabId_ = kFirstDynamicTabId;
  bool callActive_ = false;
  int tabBeforeCall_ = TabContacts;
  bool preventMinimize_ = false;
  // The standard notices of the live aid panel.
  std::unique_ptr<StandardLiveAidHandler> liveAidHandler_;
  std::unique_ptr<LiveAidSoundHandler> soundNotices_;
  // The keyboard's transfers (Attendant menu and keys).
  std::unique_ptr<MenuKeyboardHelper> keyboardHelper_;
  // Last: they end before the windows they reach.
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
};

}  // namespace gui
