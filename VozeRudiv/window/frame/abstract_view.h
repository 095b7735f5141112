#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <wx/frame.h>

#include "brisolutils/signal.h"
#include "engine/account/user_account_event.h"
#include "ui/base/command_ids.h"
#include "ui/base/frame_services.h"
#include "ui/base/imain_view.h"
#include "window/frame/refresher_host.h"

class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxBoxSizer;
class wxKeyEvent;
class wxToolBar;
class wxUpdateUIEvent;

namespace mdl {
class Contact;
class IContact;
class ILocalCallChannel;
class ListContact;
class IOneShotTimer;
class LiveAidItem;
class IRemoteSettings;
class URLFetcher;
struct CTIDeviceInfo;
struct NextCallOptions;
}  // namespace mdl

namespace gui {

class AbstractPanel;
class AcceleratorHelper;
class ApplicationDataRefresherFsm;
class MoxtraDetails;
class PersonalContactFrameManager;

// What switching diagnostic logging on or off came to: 1 on (text: the
// folder of the log files), 2 off with every log file removed, 3 off with
// files left (text: their folder), 4 the switch failed (text: the message
// for the user); any other status reports no change.
struct SetupDebugLoggingStatus {
  enum { Unchanged = 0, Enabled = 1, DisabledAndRemoved = 2, DisabledFilesLeft = 3, Failed = 4 };
  int status = Unchanged;
  std::wstring text;
};

// The base of every main window: the frame with its menu bar, the menu
// commands and their enabling rules, the Role, Call As and Call with
// submenus, the application-data refresher, the reactions to the account,
// the configuration and the user's calls, the attention request and the
// navigation signals the lists connect to. Closing it by the title bar only
// puts it away; Close() ends it. GUI thread.
class AbstractView : public wxFrame, public IMainView, private IRefresherHost {
 public:
  // parent null: a main view; otherwise a secondary view, whose refresher is
  // disabled from the start.
  AbstractView(wxWindow* parent, FrameServices services, int orientation, int stretch);
  ~AbstractView() override;

  // Each view builds its content, then the menu bar (CreateMenuBar).
  virtual void Construct() = 0;
  wxWindow* AsWindow() override { return this; }
  std::wstring GetViewName() const override = 0;
  // The key bindings of the menus; null until the menus are built, and
  // without settings.
  AcceleratorHelper* GetAcceleratorHelper() const override { return acceleratorHelper_.get(); }
  void FocusDialField() override = 0;
  // The dial field's text (the lists empty it when they act on a contact).
  void SetDialText(const std::wstring&) override {}
  bool IsAttendantLayout() const override { return false; }
  virtual bool IsRazeverIdiravuriLayout() const { return false; }
  virtual void ShowMissedCalls() {}
  virtual void DoShowInbox() {}
  virtual void DoShowVoicemail() {}
  // The collaboration tab: a script run in its page, with or without
  // bringing the tab forward; nothing where the view has none.
  virtual void RunRudoveScript(const std::wstring&) {}
  virtual void ShowMoxtraRudove(const std::wstring&) {}
  // Shows the contact's conversation in the collaboration tab; false where
  // the view has none (nothing is shown then).
  virtual bool ShowMoxtraCollaboration(mdl::ListContact&) { return false; }
  // The collaboration service's details of the window; null where the view
  // keeps none.
  virtual MoxtraDetails* GetMoxtraDetails() { return nullptr; }
  // What the keyboard's transfers read: the call and contact rows selected
  // or focused, and the contact search; empty where the view has none.
  boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const override { return {}; }
  // Whether the selected call's row would carry out the operation now (the
  // server recording's entries); false where the view has no call rows.
  virtual bool SelectedCallOffers(MenuCallOperation) const { return false; }
  boost::shared_ptr<mdl::ILocalCallChannel> GetFocusedCall() const override { return {}; }
  boost::shared_ptr<mdl::IContact> GetSelectedContact() const override { return {}; }
  boost::shared_ptr<mdl::IContact> GetFocusedContact() const override { return {}; }
  ContactSearchResults GetContactSearch() const override { return {}; }
  // Checks the view-mode entry of the view in use, and only that one.
  virtual void UpdateViewMenuChecks();
  // The "/general/view" name of a View menu entry ("Standard2", "Attendant",
  // "RazeverIdiravuri", "ACD"); empty for any other id.
  static std::wstring ViewNameOfCommand(int id);
  // Stores the window's place under its view name; called when it closes.
  virtual void SaveLayout();
  virtual void UpdateCallWithMenu();

  virtual void OnUserAccountEvent(const mdl::UserAccountEventPtr& event);
  virtual void OnRemoteSettingsUpdated(const mdl::IRemoteSettings& now, const mdl::IRemoteSettings& before);
  virtual void OnMenuOptions(wxCommandEvent& event);
  virtual void OnMenuViewDialControl(wxCommandEvent& event);
  virtual void OnMenuViewCallList(wxCommandEvent& event);
  virtual void OnMenuViewContactList(wxCommandEvent& event);

  bool Show(bool show = true) override;
  // Ends the frame: the next close event destroys it.
  bool Close(bool force = false);
  // Close() was called: the close event ends the frame.
  bool IsClosing() const { return closing_; }
  void RequestUserAttention(int flags = wxUSER_ATTENTION_INFO) override;
  void StopRequestUserAttention() override;
  void StopUserAttentionIfNotRequested();
  bool IsAttentionRequested() const { return attentionRequested_; }
  bool IsContactListHighlighted() const { return highlight_; }

  // Navigation.
  void ShowCalls() override;
  virtual void ShowContacts(bool focusList);
  virtual void ShowLog();
  void ShowInbox();
  void ShowVoicemail();
  // The user's profile page (Tools' "My Profile", and the password notice).
  void GotoUserProfile();
  void FocusContactListItem() override;
  // The server's page that adds a contact, in the services browser.
  void OpenAddContactPage() override;

  bool IsUserSignedIn() const;
  bool IsCallControlEnabled() const;
  // The configuration now in force; an empty one before the first.
  boost::shared_ptr<mdl::IRemoteSettings> GetCurrentRemoteSettings() const override;
  ApplicationDataRefresherFsm& GetRefresher() { return *refresher_; }
  // The personal contact editors opened for contacts, one per contact.
  PersonalContactFrameManager& GetPersonalContactFrameManager();
  void OpenContactEditor(const boost::shared_ptr<mdl::Contact>& contact) override;
  // The configuration's "edit-contacts-url" for the contact's list
  // address, in the services page; nothing without one.
  void OpenEditContactPage(const std::wstring& title, const std::wstring& uri) override;
  AbstractPanel* GetContentPanel() const { return content_; }

  // Applies every update rule of the menu bar now, as the toolkit does when a
  // menu opens.
  void UpdateMenuStates();
  // Whether the entry (or tool) of a command can act now: its update rule.
  bool IsCommandEnabled(int id) const { return UpdateRuleFor(id); }

  // The tool bar of the Tools commands (My home, My profile, Inbox, Add
  // contact, Schedule a meeting, Call routing, Future presence), which share
  // the entries' ids and rules. The arguments are ignored. Throws
  // std::invalid_argument, leaving no tool bar, when a picture is missing.
  wxToolBar* CreateToolBar(long style = -1, wxWindowID id = wxID_ANY, const wxString& name = "toolbar") override;

  boost::signals2::connection ConnectOnFocusContactList(const std::function<void()>& slot) override {
    return focusContactList_.connect(slot);
  }
  boost::signals2::connection ConnectOnFocusCallList(const std::function<void()>& slot) {
    return focusCallList_.connect(slot);
  }
  boost::signals2::connection ConnectOnFocusDialField(const std::function<void()>& slot) {
    return focusDialField_.connect(slot);
  }
  // The down arrow in the dial field, followed by the history list shown
  // (it takes the focus into its rows). OnDialFieldKeyDown tells it, and
  // answers false when no list follows it.
  boost::signals2::connection ConnectOnTextKeyDown(const std::function<void()>& slot) override {
    return textKeyDown_.connect(slot);
  }
  bool OnDialFieldKeyDown();
  boost::signals2::connection ConnectOnMenuCallOperation(
      const std::function<void(const MenuCallOperation&)>& slot) override {
    return menuCallOperation_.connect(slot);
  }
  boost::signals2::connection ConnectOnMenuAttendantOperation(
      const std::function<void(const MenuAttendantOperation&)>& slot) override {
    return menuAttendantOperation_.connect(slot);
  }
  boost::signals2::connection ConnectOnSendEmail(const std::function<void()>& slot) override {
    return sendEmail_.connect(slot);
  }
  boost::signals2::connection ConnectOnSendSms(const std::function<void()>& slot) override {
    return sendSms_.connect(slot);
  }
  boost::signals2::connection ConnectOnCallWithChanged(const std::function<void()>& slot) {
    return callWithChanged_.connect(slot);
  }
  boost::signals2::connection ConnectOnSignedInChanged(const std::function<void(bool)>& slot) {
    return signedInChanged_.connect(slot);
  }
  boost::signals2::connection ConnectOnClose(const std::function<void()>& slot) { return close_.connect(slot); }
  Signal<void()>::Connection ConnectOnShowContacts(const Signal<void()>::Slot& slot) {
    return showContacts_.Connect(slot);
  }
  Signal<void()>::Connection ConnectOnShowCalls(const Signal<void()>::Slot& slot) override {
    return showCalls_.Connect(slot);
  }
  Signal<void()>::Connection ConnectOnShowLog(const Signal<void()>::Slot& slot) { return showLog_.Connect(slot); }

  // The diagnostics entries follow `enabled`; statuses 1 to 3 are told in a
  // closable notice that goes after 30 s or with the next report, a failure
  // in a message box.
  void OnDiagnosticLoggingEnabled(const SetupDebugLoggingStatus& status, bool enabled);
  // The notice of the last report; null when there is none.
  const mdl::LiveAidItem* GetDiagnosticNotice() const { return diagnosticNotice_.get(); }

 protected:
  // Builds the whole menu bar and installs it; once per frame, from Construct.
  void CreateMenuBar();
  void UpdateViewModeMenu();
  void UpdateUCAnalyticsMenuItem();
  void UpdateLegalMenuItems();
  void UpdateRoleAndCallMenus();
  void UpdateCallAsMenu();
  void UpdateCallWithMenuItems();
  void AddCallWithMenu();
  void RemoveCallWithMenu();
  // The key bindings write their accelerators into the labels. Called again
  // whenever the menus are rebuilt: the new bindings are made before the old
  // ones are dropped.
  virtual void InitKeyBindings();
  void UpdateAnswerPlace(const std::wstring& answerPlace, const mdl::CTIDeviceInfo& device);

  const FrameServices& Services() const { return services_; }
  // The menus a layout adds at position 4 of the menu bar; the base keeps
  // their entries' enabling up to date. Null while not in the bar.
  wxMenu* GetAttendantMenu() const { return attendantMenu_; }
  void SetAttendantMenu(wxMenu* menu) { attendantMenu_ = menu; }
  wxMenu* GetRazeverIdiravuriMenu() const { return razeverIdiravuriMenu_; }
  void SetRazeverIdiravuriMenu(wxMenu* menu) { razeverIdiravuriMenu_ = menu; }
  wxMenu* GetCallMenu() const { return callMenu_; }
  wxMenu* GetViewMenu() const { return viewMenu_; }
  // A view that is not the program's main window ends when closed instead
  // of being put away.
  void SetDestroyOnClose(bool destroy) { destroyOnClose_ = destroy; }
  // A View menu entry chosen while the program has no view change of its
  // own (services' changeView empty): the view may switch by itself.
  virtual void ChangeViewHere(const std::wstring&) {}

 private:
  // IRefresherHost
  bool IsAccountSignedIn() override { return IsUserSignedIn(); }
  RefreshRequest CollectRefreshRequest() override;
  mdl::callrouting::ICallRoutingManager* GetCallRoutingManager() override { return services_.callRouting; }
  mdl::presence::IPersonalPresenceManager* GetPersonalPresenceManager() override {
    return services_.personalPresence;
  }
  mdl::ITimerSource& GetTimerSource() override;

  void Initialise(int orientation, int stretch, bool mainView);
  void BindCommands();
  void OnViewCommand(wxCommandEvent& event);
  void OnActivate(wxActivateEvent& event);
  // A focused text field keeps some keys for itself (Ctrl+A selects its
  // text): a Call menu key that can act on the call goes to the call first.
  void OnCharHook(wxKeyEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  void SetUrgencyHint(bool urgent);

  void OnFeatureSetChanged();
  void OnHighlightSettingChanged();
  void OnQueuesChanged();
  void OnCallCreated();
  void OnRemoteCallCreated();
  void OnRemoteCallTerminated();
  void OnPersonalRoleChanged(const std::wstring& role);
  void OnCTIDeviceInfoUpdated();
  void OnDeviceIdSettingChanged();
  void SetHighlight(bool highlight);
  void InitAnswerPlace();
  void InitAnswerPlaceCtiV5();

  void FillCallWithMenu();
  // The record of this device in the CTI device list; empty when the list
  // does not hold it.
  mdl::CTIDeviceInfo ServedCtiDevice() const;
  void FillCTIv5CallWithMenu();
  void UpdateCallWithChecks();
  void DoCTIv5UpdateCallWithMenu();
  void OnRoleMenu(wxCommandEvent& event);
  void OnCallAsMenu(wxCommandEvent& event);
  void OnCallWithMenu(wxCommandEvent& event);
  void OnCTICallWithMenu(wxCommandEvent& event);
  void OnCTIv5CallWithMenu(wxCommandEvent& event);
  void OnUpdateRoleMenu(wxUpdateUIEvent& event);
  void AfterCallWithChoice();

  void RaiseCall(MenuCallOperation operation, const wchar_t* log);
  void RaiseAttendant(MenuAttendantOperation operation, const wchar_t* log);
  void OnUpdateRule(wxUpdateUIEvent& event);
  bool UpdateRuleFor(int id) const;
  // The Call menu's operations on the selected call: only what the call
  // allows now, and only the operations the call rows carry out.
  bool CallOperationPossible(int id) const;
  // The page a Tools entry or tool opens, when it opens one: the branding's
  // own page, else the configuration's (none while the page needs a
  // one-time ticket: its address is then fetched, see DoGotoPage).
  std::wstring GotoPageUrl(const std::wstring& brandingKey, const std::wstring& url) const;
  // True when the entry's page opens: a page address, or, with one-time
  // tickets, an address to fetch it from.
  bool CanGotoPage(const std::wstring& brandingKey, const std::wstring& oneTimeUrl, const std::wstring& url) const;
  bool CallWithHasEntries() const { return !callWithEntries_.empty(); }

  std::wstring AddTicketIfMissing(const std::wstring& url) const;
  static std::wstring AddQueryParameter(const std::wstring& url, const std::wstring& key, const std::wstring& value);
  void OpenInBrowser(const std::wstring& url);
  void OpenServicePage(const std::wstring& title, const std::wstring& url);
  void DoGotoPage(const std::wstring& brandingKey, const std::wstring& oneTimeUrl, const std::wstring& url);
  void OnURLGetFinished(long code, const std::wstring& url);
  void OpenAddContact();
  void OnMenuConference();
  mdl::NextCallOptions* NextCallOptions() const;
  bool HasFeature(const wchar_t* name) const;

  FrameServices services_;
  wxBoxSizer* frameSizer_ = nullptr;
  AbstractPanel* content_ = nullptr;

  wxMenuBar* menuBar_ = nullptr;
  wxMenu* toolsMenu_ = nullptr;
  wxMenu* viewMenu_ = nullptr;
  wxMenu* callMenu_ = nullptr;
  wxMenu* callAsMenu_ = nullptr;
  // Kept while its entry is out of the Call menu; owned here then.
  wxMenu* callWithMenu_ = nullptr;
  wxMenuItem* callWithItem_ = nullptr;
  bool callWithInMenu_ = false;
  // What each entry of the call-with submenu stands for, in its order: the
  // answer-place type (or, with CTI version 5, the device id) and the label.
  struct CallWithEntry {
    std::wstring key;
    std::wstring label;
  };
  std::vector<CallWithEntry> callWithEntries_;
  wxMenu* servicesMenu_ = nullptr;
  wxMenu* roleMenu_ = nullptr;
  wxMenuItem* roleItem_ = nullptr;
  wxMenu* helpMenu_ = nullptr;
  wxMenuItem* helpItem_ = nullptr;
  wxMenuItem* privacyItem_ = nullptr;
  wxMenuItem* legalItem_ = nullptr;
  wxMenu* attendantMenu_ = nullptr;
  wxMenu* razeverIdiravuriMenu_ = nullptr;

  bool closing_ = false;
  bool destroyOnClose_ = false;
  bool highlight_ = false;
  bool externalSearch_ = false;
  bool attendantQueue_ = false;
  bool signedIn_ = false;
  bool attentionRequested_ = false;
  std::unique_ptr<mdl::IOneShotTimer> attentionTimer_;
  std::unique_ptr<PersonalContactFrameManager> contactEditors_;
  // The one page address being fetched; a newer fetch replaces it.
  std::unique_ptr<mdl::URLFetcher> urlFetcher_;
  std::unique_ptr<mdl::LiveAidItem> diagnosticNotice_;
  std::unique_ptr<mdl::IOneShotTimer> diagnosticTimer_;

  boost::signals2::signal<void()> focusContactList_;
  boost::signals2::signal<void()> focusCallList_;
  boost::signals2::signal<void()> focusDialField_;
  boost::signals2::signal<void()> textKeyDown_;
  boost::signals2::signal<void(const MenuCallOperation&)> menuCallOperation_;
  boost::signals2::signal<void(const MenuAttendantOperation&)> menuAttendantOperation_;
  boost::signals2::signal<void()> sendEmail_;
  boost::signals2::signal<void()> sendSms_;
  boost::signals2::signal<void()> callWithChanged_;
  boost::signals2::signal<void(bool)> signedInChanged_;
  boost::signals2::signal<void()> close_;
  Signal<void()> showContacts_;
  Signal<void()> showCalls_;
  Signal<void()> showLog_;

  std::unique_ptr<ApplicationDataRefresherFsm> refresher_;
  std::unique_ptr<AcceleratorHelper> acceleratorHelper_;
  // Connections last: they go first.
  std::vector<boost::shared_ptr<void>> connections_;
};

}  // namespace gui
