/*
 * Puts the history panels into the main window's tabs and turns typed text into calls. Each page
 * builds its panel in its constructor and passes tab events on to it: activation, deactivation
 * and, depending on the page, searches, keyboard focus or the dial button. Two of the pages keep
 * their own copy of the services next to the one moved into the panel, because they still need it
 * for dialling or for emptying the dial field. Both dial through the same function, so a number is
 * checked and completed alike on either tab.
 */
#include "history/history_tab_pages.h"

#include <wx/bitmap.h>
#include <wx/sizer.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_validators.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/call/icall_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "history/comm_history_row.h"
#include "history/event_log_panel.h"
#include "history/history_panels.h"
#include "ui/tabs/tab_control.h"

namespace gui {

// Returns true only once a call was handed to the call manager. Text that is no phone number, a
// null call manager or an address that can't be parsed gives false, and nothing is dialled.
bool DialTypedNumber(const HistoryServices& services, const std::wstring& text) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Dial from the log: " << text;
  if (!brisol::IsPhoneNumber(text) || !services.callManager) return false;
  // Both the account and its remote settings may be null; the address is then built with an empty
  // domain.
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services.account ? services.account->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  const std::wstring address = mdl::CallAddressFromText(text, remote ? remote->GetDomain(L"") : std::wstring());
  resip::NameAddr target;
  if (!PartyNameAddr(address, std::wstring(), target)) return false;
  services.callManager->Create(target);
  return true;
}

// --- CommHistoryLogTabPage ---------------------------------------------------

CommHistoryLogTabPage::CommHistoryLogTabPage(TabControl* parent, HistoryServices services)
    : TabPage(parent, _("Log"), wxVERTICAL, L"COMM_HIST_LOG_TAB", L"log_tab.png", L"log_tab.png", wxBITMAP_TYPE_PNG),
      services_(services),
      panel_(new CommHistoryPanel(this, std::move(services))) {
  GetMainSizer()->Add(panel_, 1, wxEXPAND, 0);
}

void CommHistoryLogTabPage::OnActivated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Tab Activated";
  panel_->Show(true);
}

void CommHistoryLogTabPage::OnDeactivated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Tab Deactivated";
  panel_->Show(false);
  // The base class handles the event too, after the panel is hidden.
  TabPage::OnDeactivated();
}

bool CommHistoryLogTabPage::OnDialButton(const std::wstring& text) { return DialTypedNumber(services_, text); }

// Looks at the text alone; whether there is a call manager is checked when the button is pressed.
bool CommHistoryLogTabPage::OnDialButtonUpdate(const std::wstring& text) { return brisol::IsPhoneNumber(text); }

void CommHistoryLogTabPage::HandleKeyboardActivation() { panel_->FocusList(); }

void CommHistoryLogTabPage::ShowInbox() {
  // The cast gives null when the parent is no TabControl; the panel then still switches to its
  // inbox, only no tab is selected.
  if (auto* tabs = dynamic_cast<TabControl*>(GetParent())) tabs->SelectTabPage(this);
  panel_->ShowInbox();
}

void CommHistoryLogTabPage::ShowMissedCalls() {
  if (auto* tabs = dynamic_cast<TabControl*>(GetParent())) tabs->SelectTabPage(this);
  panel_->ShowMissedCalls();
}

// --- VoicemailTabPage --------------------------------------------------------

VoicemailTabPage::VoicemailTabPage(TabControl* parent, HistoryServices services)
    : TabPage(parent, _("Voicemail"), wxVERTICAL, L"VOICEMAIL_TAB", L"voicemail_tab.png", L"voicemail_tab.png",
              wxBITMAP_TYPE_PNG),
      panel_(new VoicemailPanel(this, std::move(services))) {
  GetMainSizer()->Add(panel_, 1, wxEXPAND, 0);
}

void VoicemailTabPage::OnActivated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Tab Activated";
  if (auto* tabs = dynamic_cast<TabControl*>(GetParent())) tabs->SelectTabPage(this);
  panel_->Show(true);
}

void VoicemailTabPage::OnDeactivated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Tab Deactivated";
  panel_->Show(false);
  TabPage::OnDeactivated();
}

void VoicemailTabPage::OnSearch(const std::wstring& text) { panel_->OnSearch(text); }

// --- LogTabPage --------------------------------------------------------------

LogTabPage::LogTabPage(TabControl* parent, HistoryServices services)
    : TabPage(parent, _("Log"), wxVERTICAL, L"LOG_TAB_PAGE", L"log_tab.png", L"log_tab.png", wxBITMAP_TYPE_PNG),
      services_(services),
      panel_(new EventLogPanel(this, GetMainSizer(), std::move(services))) {}

void LogTabPage::OnActivated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Tab Activated";
  // The callback is optional, and calling an empty std::function would throw.
  if (services_.clearDialText) services_.clearDialText();
  panel_->OnActivated();
}

void LogTabPage::OnDeactivated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Tab Deactivated";
  if (services_.clearDialText) services_.clearDialText();
  panel_->OnDeactivated();
  TabPage::OnDeactivated();
}

void LogTabPage::OnSearch(const std::wstring& text) { panel_->OnSearch(text); }

bool LogTabPage::OnDialButton(const std::wstring& text) { return DialTypedNumber(services_, text); }

bool LogTabPage::OnDialButtonUpdate(const std::wstring& text) { return brisol::IsPhoneNumber(text); }

void LogTabPage::HandleKeyboardActivation() { panel_->HandleActivation(); }

// Shows the missed calls for one visit to the tab: the filter in use before is kept and put back
// by the deactivation callback.
void LogTabPage::ShowMissedCalls() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Show Missed Calls";
  // Read before SetFilter below replaces it, else the callback would only restore MissedCalls.
  const EventLogPanel::LogCallType before = panel_->GetFilter();
  EventLogPanel* panel = panel_;
  // Captures copies, since both locals are gone by the time the callback runs.
  SetDeactivatedCallback([panel, before] { panel->SetFilter(before); });
  panel_->SetFilter(EventLogPanel::MissedCalls);
  if (auto* tabs = dynamic_cast<TabControl*>(GetParent())) tabs->SelectTabPage(this);
}

}  // namespace gui
