/*
 * Puts a dial field above a tab panel and hands each of them the services it needs. Text typed in
 * the field goes through EVT_DIAL to DialTyped, and its down arrow goes to the tab control.
 * Requests from outside, such as showing missed calls or running a script, are passed on to the
 * tab panel. ConstructCallWindow has to run first: until then both panels are null, and the
 * methods that use them do nothing or return null or false.
 */
#include "window/standard_view/standard_view.h"

#include <boost/make_shared.hpp>
#include <wx/sizer.h>

#include "brisolutils/log.h"
#include "calls/info_messages/info_message_manager.h"
#include "engine/account/iuser_account.h"
#include "engine/contact/contact_number_search.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "messaging/chat_window/email_settings_dialog.h"
#include "messaging/sms_window/isms_frame_manager.h"
#include "settings/settings_operations.h"
#include "ui/controls/abstract_panel.h"
#include "window/dial_field/dial_control_panel.h"
#include "window/standard_view/dial_typed.h"
#include "window/standard_view/standard_view_tab_panel.h"

namespace gui {

StandardView::StandardView(wxWindow* parent, FrameServices services, StandardViewServices viewServices)
    : AbstractView(parent, std::move(services), wxVERTICAL, wxBOTH), viewServices_(std::move(viewServices)) {
  // Skip lets the frame's own size handling run as well.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    Layout();
    Refresh();
    event.Skip();
  });
}

void StandardView::ConstructCallWindow() {
  // The tab panel marks the window as built, so a second call adds nothing.
  if (tabPanel_) return;
  moxtraDetails_.Init();
  AbstractPanel* content = GetContentPanel();
  DialControlServices dial = DialFieldServices(*this, Services());
  // The dial panel is made before the tabs, so the tab panel is looked up at each call and not
  // captured; until it exists the answer is null.
  dial.currentTabPage = [this]() -> TabPage* { return tabPanel_ ? tabPanel_->GetTabControl()->GetCurrentTabPage() : nullptr; };
  // Before the tabs are there (the field's first text), the contact list
  // searches straight away.
  if (mdl::IUserAccount* account = Services().account) {
    dial.searchNow = [account](const std::wstring& text) {
      if (mdl::IContactListManager* contacts = account->GetContactListManager()) contacts->Search(text);
    };
  }
  dialControlPanel_ = new DialControlPanel(content, dial);
  content->GetBoxSizer()->Add(dialControlPanel_, 0, wxEXPAND);
  // The connection is kept in a member because a scoped connection disconnects as soon as its
  // holder goes.
  connections_.push_back(dialControlPanel_->ConnectOnTextKeyDown([this] { OnDialFieldDownArrow(); }));
  Bind(EVT_DIAL, [this](wxCommandEvent& event) {
    std::wstring why;
    // The field is emptied only when a call was placed or transferred. After a refusal the text
    // stays for the user to correct, and the reason goes to the log. An empty reason means there
    // was nothing to call, so nothing is logged.
    if (DialTyped(*this, Services(), viewServices_.appState, event.GetString().ToStdWstring(), why)) {
      dialControlPanel_->ClearText();
    } else if (!why.empty()) {
      BLOG_WARNING(brisol::log_channel::gui) << why;
    }
    event.Skip();
  });
  dialControlPanel_->EnableFocusFromCalls(true);

  StandardViewTabServices tabs;
  tabs.settings = Services().settings;
  tabs.calls.localCalls = Services().localCalls;
  tabs.calls.timers = Services().timers;
  tabs.calls.ctiCalls = Services().ctiCalls;
  tabs.calls.myCalls = Services().myCalls;
  if (mdl::IUserAccount* account = Services().account) {
    // Makes a new search object at each request, owned by whoever asked.
    tabs.calls.makeContactSearch = [account] { return std::make_unique<mdl::ContactNumberSearch>(*account); };
  }
  if (mdl::ISettingsManager* settings = Services().settings) {
    // Asked at each use, so a change of the setting counts without building the window again.
    tabs.calls.callControlEnabled = [settings] { return settings::IsCallControlEnabled(*settings); };
  }
  UseServerFeatures(tabs.calls, Services().account);
  tabs.ctiCalls = Services().ctiCalls;
  tabs.appState = viewServices_.appState;
  tabs.history = HistoryServicesFor(Services(), this);
  tabs.history.clearDialText = [this] { ClearDialText(); };
  tabs.contacts = ContactListServicesFor(Services(), this);
  tabs.contacts.appState = viewServices_.appState;
  tabs.contacts.openChat = viewServices_.openChat;
  tabs.contacts.smsFrames = viewServices_.smsFrames;
  tabs.contacts.infoMessages = viewServices_.infoMessages;
  tabs.contacts.clearDialText = [this] { SetDialText(std::wstring()); };
  // The view name and the selected call are fetched when the list asks for them; at this point
  // there is no tab panel yet to give a call.
  tabs.contacts.viewName = [this] { return GetViewName(); };
  tabs.contacts.selectedCall = [this] { return GetSelectedCall(); };
  tabs.contacts.chooseEmailClient = &EnsureEmailClientChosen;
  tabs.contacts.emailSeparator = &EmailAddressSeparator;
  tabs.widgetTabs = viewServices_.widgetTabs;
  tabPanel_ = new StandardViewTabPanel(this, content, std::move(tabs));
  SetDestroyOnClose(true);
  SetMinSize(wxSize(370, 500));
  Layout();
}

TabControl* StandardView::GetTabControl() const { return tabPanel_ ? tabPanel_->GetTabControl() : nullptr; }

void StandardView::ClearDialText() {
  if (dialControlPanel_) dialControlPanel_->ClearText();
}

void StandardView::SetDialText(const std::wstring& text) {
  if (dialControlPanel_) dialControlPanel_->SetText(text);
}

void StandardView::FocusDialField() {
  if (dialControlPanel_) dialControlPanel_->SetFocus();
}

void StandardView::OnDialFieldDownArrow() {
  // Before the tabs are built there is no control to move into, and the key does nothing.
  if (TabControl* tabs = GetTabControl()) tabs->HandleKeyboardActivation();
}

void StandardView::ShowMissedCalls() {
  if (tabPanel_) tabPanel_->GetTabControl()->Select(StandardViewTabControl::kLog);
}

void StandardView::DoShowInbox() {
  // Unlike missed calls, which open the log tab in either case, the inbox needs the communication
  // history; with the plain log the request is dropped.
  if (tabPanel_ && tabPanel_->GetTabControl()->HasCommHistoryLog())
    tabPanel_->GetTabControl()->Select(StandardViewTabControl::kLog);
}

void StandardView::DoShowVoicemail() {
  if (tabPanel_ && tabPanel_->GetTabControl()->HasCommHistoryLog())
    tabPanel_->GetTabControl()->Select(StandardViewTabControl::kVoicemail);
}

void StandardView::RunRudoveScript(const std::wstring& script) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Run specific script on Rudove tab\r\n" << script;
  if (tabPanel_) tabPanel_->RunRudoveScript(script);
}

void StandardView::ShowMoxtraRudove(const std::wstring& script) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show Rudove tab with specific script\r\n" << script;
  if (tabPanel_) tabPanel_->ShowMoxtraRudove(script);
}

bool StandardView::ShowMoxtraCollaboration(mdl::ListContact& contact) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show contact in Rudove tab";
  // The contact's script needs the organisations, so the view lends its own details object. False
  // tells the caller that no page took the contact.
  return tabPanel_ && tabPanel_->ShowMoxtraCollaboration(contact, &moxtraDetails_);
}

boost::shared_ptr<mdl::ILocalCallChannel> StandardView::GetFocusedCall() const {
  return tabPanel_ ? tabPanel_->GetFocusedCall() : nullptr;
}

boost::shared_ptr<mdl::ILocalCallChannel> StandardView::GetSelectedCall() const {
  return tabPanel_ ? tabPanel_->GetSelectedCall() : nullptr;
}

}  // namespace gui
