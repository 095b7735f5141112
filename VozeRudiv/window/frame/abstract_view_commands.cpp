// The menu commands of the main frame and the rules that enable them.

#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/url_builder.h"
#include "contacts/personal_contact/personal_contact_frame_manager.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/call/icall_manager.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/urlfetcher/url_fetcher.h"
#include "settings/iapp_settings.h"
#include "ui/base/translate.h"
#include "ui/controls/message_dialog.h"
#include "ui/menu_keyboard/menu_keyboard_helper.h"
#include "window/frame/abstract_view.h"

namespace gui {

namespace {

using brisol::log_channel::eventhandler;

}  // namespace

void AbstractView::BindCommands() {
  auto on = [this](int id, const wchar_t* log, std::function<void(wxCommandEvent&)> action) {
    Bind(
        wxEVT_MENU,
        [log, action](wxCommandEvent& event) {
          BLOG_DEBUG(eventhandler) << log;
          action(event);
        },
        id);
  };
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnMenuOptions(e); }, cmd::kOptions);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnMenuViewDialControl(e); }, cmd::kGoToInputField);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnMenuViewCallList(e); }, cmd::kGoToCalls);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnMenuViewContactList(e); }, cmd::kGoToContacts);
  // Every view reaches every other: the View menu is the frame's.
  for (int id : {cmd::kViewStandard, cmd::kViewAttendant, cmd::kViewRazeverIdiravuri, cmd::kViewAcdAgent})
    Bind(wxEVT_MENU, &AbstractView::OnViewCommand, this, id);
  Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
    // What the user sees ticked, for a report of a wrong tick.
    if (event.GetMenu() == viewMenu_ && viewMenu_) {
      std::wstring ticked;
      for (int id : {cmd::kViewStandard, cmd::kViewAttendant, cmd::kViewRazeverIdiravuri, cmd::kViewAcdAgent}) {
        const wxMenuItem* item = viewMenu_->FindItem(id);
        if (item && item->IsChecked()) ticked += (ticked.empty() ? L"" : L",") + ViewNameOfCommand(id);
      }
      BLOG_DEBUG(brisol::log_channel::userinteraction) << L"View menu opened, ticked: " << ticked << L".";
    }
    event.Skip();
  });

  const struct {
    int id;
    MenuCallOperation operation;
    const wchar_t* log;
  } calls[] = {
      {cmd::kAnswer, MenuCallOperation::Answer, L"Handle Answer request"},
      {cmd::kHangup, MenuCallOperation::Hangup, L"Handle Hangup request"},
      {cmd::kStartTransfer, MenuCallOperation::StartTransfer, L"Handle Start Transfer request"},
      {cmd::kStartTransferBypassDiversion, MenuCallOperation::StartTransferBypassDiversion,
       L"Handle Start Transfer Diversion Bypass request"},
      {cmd::kHoldResume, MenuCallOperation::HoldResume, L"Handle Hold/Resume request"},
      {cmd::kRecordingSaveDiscard, MenuCallOperation::RecordingSaveDiscard, L"Handle UC Recording Save/Discard request"},
      {cmd::kRecordingPauseResume, MenuCallOperation::RecordingPauseResume,
       L"Handle UC Recording Pause/Resume request"},
      {cmd::kRecord, MenuCallOperation::Record, L"Handle Record request"},
      {cmd::kConference, MenuCallOperation::Conference, L"Handle Conference request"},
      {cmd::kPark, MenuCallOperation::Park, L"Handle Park request"},
      {cmd::kRequeue, MenuCallOperation::Requeue, L"Handle Requeue request"},
  };
  for (const auto& c : calls) on(c.id, c.log, [this, op = c.operation](wxCommandEvent&) { menuCallOperation_(op); });

  const struct {
    int id;
    MenuAttendantOperation operation;
    const wchar_t* log;
  } attendant[] = {
      {cmd::kAttendantSendSms, MenuAttendantOperation::SendSms, L"Handle Send SMS request"},
      {cmd::kAttendantStartChat, MenuAttendantOperation::SendIm, L"Handle Send IM request"},
      {cmd::kAttendantContactsUp, MenuAttendantOperation::ContactsUp, L"Handle Contact Up request"},
      {cmd::kAttendantContactsDown, MenuAttendantOperation::ContactsDown, L"Handle Contact Down request"},
      {cmd::kAttendantCallsUp, MenuAttendantOperation::CallsUp, L"Handle Call Up request"},
      {cmd::kAttendantCallsDown, MenuAttendantOperation::CallsDown, L"Handle Call Down request"},
  };
  for (const auto& a : attendant)
    on(a.id, a.log, [this, op = a.operation](wxCommandEvent&) { menuAttendantOperation_(op); });
  // The keyboard's transfers go on to the helper only when something can be
  // transferred; otherwise the command travels on to the next handler.
  on(cmd::kAttendantBlindTransfer, L"Handle Blind Transfer request", [this](wxCommandEvent& e) {
    bool campOn = false;
    if (MenuKeyboardHelper::CanDoBlindTransfer(this, campOn)) {
      BLOG_DEBUG(eventhandler) << L"Blind transfer supported";
      menuAttendantOperation_(MenuAttendantOperation::BlindTransfer);
    } else {
      BLOG_DEBUG(eventhandler) << L"Blind transfer not supported";
      e.Skip();
    }
  });
  on(cmd::kAttendantAttendedTransfer, L"Handle Consultative Transfer request", [this](wxCommandEvent& e) {
    if (MenuKeyboardHelper::CanDoConsultativeTransfer(this)) {
      BLOG_DEBUG(eventhandler) << L"Consultative transfer supported";
      menuAttendantOperation_(MenuAttendantOperation::ConsultativeTransfer);
    } else {
      BLOG_DEBUG(eventhandler) << L"Consultative transfer not supported";
      e.Skip();
    }
  });

  on(cmd::kSendMessageEmail, L"Handle Send email to list request", [this](wxCommandEvent&) { sendEmail_(); });
  on(cmd::kSendMessageSms, L"Handle Send SMS to list request", [this](wxCommandEvent&) { sendSms_(); });
  on(cmd::kBypassDiversionNextCall, L"Handle Bypass Diversion Rules", [this](wxCommandEvent& e) {
    BLOG_DEBUG(eventhandler) << L"Handle Bypass Diversion Rules set to " << (e.IsChecked() ? 1 : 0);
    if (mdl::NextCallOptions* options = NextCallOptions()) options->bypassDiversionRules = e.IsChecked();
  });
  on(cmd::kIntrudeOngoingCall, L"Handle Intrude Ongoing Call", [this](wxCommandEvent& e) {
    BLOG_DEBUG(eventhandler) << L"Handle Intrude Ongoing Call set to " << (e.IsChecked() ? 1 : 0);
    if (mdl::NextCallOptions* options = NextCallOptions()) options->intrudeOngoingCall = e.IsChecked();
  });
  on(cmd::kAddContact, L"Handle Add Contact", [this](wxCommandEvent&) { OpenAddContact(); });
  on(cmd::kMyHome, L"Handle Go To Home", [this](wxCommandEvent&) {
    DoGotoPage(L"general/homeurl", GetCurrentRemoteSettings()->GetOneTimeSelfProvisioningUrl(),
               GetCurrentRemoteSettings()->GetSelfProvisioningUrl());
  });
  on(cmd::kMyProfile, L"Handle Go To User Profile", [this](wxCommandEvent&) { GotoUserProfile(); });
  on(cmd::kUcAnalytics, L"Handle Go To Call Recordings", [this](wxCommandEvent&) {
    const std::wstring url = GetCurrentRemoteSettings()->GetCallRecordingsWebPageUrl();
    if (!url.empty()) OpenInBrowser(url);
  });
  on(cmd::kScheduleMeeting, L"Handle Conference", [this](wxCommandEvent&) { OnMenuConference(); });
  on(cmd::kInbox, L"Handle Show Inbox", [this](wxCommandEvent&) { ShowInbox(); });
  on(cmd::kCallRouting, L"Handle Routing", [this](wxCommandEvent&) {
    const std::wstring url = GetCurrentRemoteSettings()->GetCallRoutingUrl();
    if (!url.empty()) OpenServicePage(Tr("Call Routing"), AddTicketIfMissing(url));
  });
  on(cmd::kFuturePresence, L"Handle Future Presence", [this](wxCommandEvent&) {
    if (services_.showFuturePresence) services_.showFuturePresence();
  });
  on(cmd::kActivityDiversion, L"Handle Activity Diversion", [this](wxCommandEvent&) {
    if (services_.showActivityDiversions) services_.showActivityDiversions();
  });
  on(cmd::kNightModeOverride, L"Handle NightMode Override", [this](wxCommandEvent&) {
    const std::wstring url = GetCurrentRemoteSettings()->GetNightmodeUrl();
    if (!url.empty()) OpenServicePage(Tr("Override nightmode"), AddTicketIfMissing(url));
  });
  on(cmd::kSignOut, L"Handle Sign out", [this](wxCommandEvent&) {
    if (services_.signOut) services_.signOut();
  });

  Bind(wxEVT_MENU, &AbstractView::OnRoleMenu, this, cmd::kRoleFirst, cmd::kRoleFirst + cmd::kRoleCount - 1);
  Bind(wxEVT_MENU, &AbstractView::OnCallAsMenu, this, cmd::kCallAsFirst, cmd::kCallAsFirst + cmd::kCallAsCount - 1);
  Bind(wxEVT_MENU, &AbstractView::OnCallWithMenu, this, cmd::kCallWithFirst,
       cmd::kCallWithFirst + cmd::kCallWithCount - 1);
  Bind(wxEVT_UPDATE_UI, &AbstractView::OnUpdateRoleMenu, this, cmd::kRole);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    BLOG_DEBUG(eventhandler) << L"Handle Call As menu update";
    UpdateCallAsMenu();
    event.Enable(UpdateRuleFor(cmd::kCallAs));
  }, cmd::kCallAs);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) {
    BLOG_DEBUG(eventhandler) << L"Handle Call With menu update";
    // The toolkit walks the Call menu's items while it sends this: adding or
    // removing the entry waits until it is done.
    const bool wanted = !IsCallControlEnabled() && GetViewName() != L"RazeverIdiravuri";
    if (wanted != callWithInMenu_) {
      CallAfter([this] { UpdateCallWithMenuItems(); });
    } else {
      UpdateCallWithMenuItems();
    }
  }, cmd::kCallWith);
  for (int id : {cmd::kAddContact, cmd::kMyHome, cmd::kMyProfile, cmd::kUcAnalytics, cmd::kScheduleMeeting,
                 cmd::kInbox, cmd::kCallRouting, cmd::kFuturePresence, cmd::kActivityDiversion, cmd::kNightModeOverride,
                 cmd::kBypassDiversionNextCall, cmd::kIntrudeOngoingCall, cmd::kAttendantAttendedTransfer,
                 cmd::kOptions, cmd::kSignOut, cmd::kHelp, cmd::kAnswer, cmd::kHangup, cmd::kStartTransfer,
                 cmd::kStartTransferBypassDiversion, cmd::kHoldResume, cmd::kRecordingSaveDiscard,
                 cmd::kRecordingPauseResume, cmd::kPark, cmd::kRequeue, cmd::kSendMessageEmail, cmd::kSendMessageSms,
                 cmd::kSendMessageMenu})
    Bind(wxEVT_UPDATE_UI, &AbstractView::OnUpdateRule, this, id);
}

bool AbstractView::CallOperationPossible(int id) const {
  if (IsRazeverIdiravuriLayout()) return false;
  // A call outlives the account's registration: while the account is
  // between two (the registrar gone, a registration under way, a sign-in
  // retried) the call goes on, and the user must still be able to end it.
  // With the command off, its key (Ctrl+H) did nothing then.
  if (id != cmd::kHangup && !IsUserSignedIn()) return false;
  const boost::shared_ptr<mdl::ILocalCallChannel> call = GetSelectedCall();
  if (!call) return false;
  switch (id) {
    case cmd::kAnswer: return call->CanAnswer();
    case cmd::kHangup: return call->CanHangup();
    case cmd::kStartTransfer:
    case cmd::kStartTransferBypassDiversion: return call->CanTransfer();
    case cmd::kHoldResume: return call->IsTalking() || call->IsOnLocalHold();
    // While the row offers the server recording's button the entry presses.
    case cmd::kRecordingSaveDiscard: return SelectedCallOffers(MenuCallOperation::RecordingSaveDiscard);
    case cmd::kRecordingPauseResume: return SelectedCallOffers(MenuCallOperation::RecordingPauseResume);
    // Park and re-queue from the menu are not carried out by the call rows
    // yet.
    default: return false;
  }
}

std::wstring AbstractView::GotoPageUrl(const std::wstring& brandingKey, const std::wstring& url) const {
  const std::wstring branded = services_.branding ? services_.branding->GetString(brandingKey, L"") : L"";
  if (!branded.empty()) return branded;
  if (GetCurrentRemoteSettings()->IsFeatureEnabled(mdl::feature::kOneTimeTicket)) return {};
  return url;
}

bool AbstractView::UpdateRuleFor(int id) const {
  const bool in = IsUserSignedIn();
  const auto remote = GetCurrentRemoteSettings();
  const auto& store = *services_.settings;
  switch (id) {
    // The personal contact editor where the server keeps personal contacts,
    // else the server's page for contacts, when it names one (as
    // OpenAddContact chooses).
    case cmd::kAddContact:
      return in && (store.GetBool(L"/configuration/personalcontactapi", false) || !remote->GetEditContactsUrl().empty());
    case cmd::kMyHome:
      return in && CanGotoPage(L"general/homeurl", remote->GetOneTimeSelfProvisioningUrl(),
                               remote->GetSelfProvisioningUrl());
    case cmd::kMyProfile:
      return in && store.GetBool(L"/configuration/directoryFields", false) &&
             CanGotoPage(L"general/userprofileurl", remote->GetOneTimeUserProfileUrl(), remote->GetUserProfileUrl());
    case cmd::kUcAnalytics: return in && !remote->GetCallRecordingsWebPageUrl().empty();
    // With collaboration the meetings are the collaboration tab's.
    case cmd::kScheduleMeeting:
      return in && (remote->IsRudoveCollaborationEnabled() || !remote->GetBookConferenceUrl().empty());
    // The server's unified-messaging address stands for the inbox even
    // where the history keeps it (logapi2) and the Log tab shows it.
    case cmd::kInbox: return in && !remote->GetUnifiedMessagingUrl().empty();
    case cmd::kCallRouting: return in && !remote->GetCallRoutingUrl().empty();
    case cmd::kFuturePresence:
      return in && !remote->GetPresenceApiUrl().empty() && static_cast<bool>(services_.showFuturePresence);
    case cmd::kActivityDiversion:
      return in && remote->IsFeatureEnabled(mdl::feature::kActivityDiversion) &&
             static_cast<bool>(services_.showActivityDiversions);
    case cmd::kNightModeOverride: return in && !remote->GetNightmodeUrl().empty();
    case cmd::kAttendantAttendedTransfer:
      if (remote->IsFeatureEnabled(mdl::feature::kCtiv5))
        return in && services_.ctiCalls && services_.ctiCalls->GetCTICallsCount() == 0;
      return in;
    case cmd::kOptions: return static_cast<bool>(services_.showOptions);
    // Signing out is the way out of an account whose sign-in keeps failing
    // (a server given by mistake, a certificate it cannot trust): it must
    // not wait for a sign-in that never comes.
    case cmd::kSignOut: return static_cast<bool>(services_.signOut);
    // The branding's page, else the pages the installation ships.
    case cmd::kHelp:
      return services_.hasHelpPages ||
             (services_.branding && !services_.branding->GetString(L"general/helpurl", L"").empty());
    case cmd::kAnswer:
    case cmd::kHangup:
    case cmd::kStartTransfer:
    case cmd::kStartTransferBypassDiversion:
    case cmd::kHoldResume:
    case cmd::kRecordingSaveDiscard:
    case cmd::kRecordingPauseResume:
    case cmd::kPark:
    case cmd::kRequeue: return CallOperationPossible(id);
    case cmd::kBypassDiversionNextCall:
    case cmd::kIntrudeOngoingCall: return in && !IsRazeverIdiravuriLayout() && NextCallOptions() != nullptr;
    case cmd::kCallAs:
      return in && !IsRazeverIdiravuriLayout() && services_.personalPresence && callAsMenu_ &&
             callAsMenu_->GetMenuItemCount() > 0;
    case cmd::kRole:
      return in && services_.personalPresence && roleMenu_ && roleMenu_->GetMenuItemCount() > 0;
    // The lists of contacts that the messages go to are the contact list's,
    // which carries the commands out once it exists.
    case cmd::kSendMessageEmail: return in && !IsRazeverIdiravuriLayout() && !sendEmail_.empty();
    case cmd::kSendMessageSms:
      return in && !IsRazeverIdiravuriLayout() && !remote->GetSendSmsUrl().empty() && !sendSms_.empty();
    case cmd::kSendMessageMenu: return UpdateRuleFor(cmd::kSendMessageEmail) || UpdateRuleFor(cmd::kSendMessageSms);
    default: return true;
  }
}

void AbstractView::OnUpdateRule(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  if (id == cmd::kBypassDiversionNextCall || id == cmd::kIntrudeOngoingCall) {
    BLOG_DEBUG(eventhandler) << (id == cmd::kBypassDiversionNextCall ? L"Handle Bypass Diversion Rules menu update"
                                                                     : L"Handle Intrude Ongoing Call menu update");
    const mdl::NextCallOptions* options = NextCallOptions();
    // Without the call manager there is no next call to set up.
    event.Enable(UpdateRuleFor(id));
    event.Check(options && (id == cmd::kBypassDiversionNextCall ? options->bypassDiversionRules
                                                                : options->intrudeOngoingCall));
    return;
  }
  event.Enable(UpdateRuleFor(id));
}

void AbstractView::UpdateMenuStates() {
  if (!menuBar_) return;
  for (size_t i = 0; i < menuBar_->GetMenuCount(); ++i) menuBar_->GetMenu(i)->UpdateUI(this);
  if (callWithItem_ && !callWithInMenu_) callWithMenu_->UpdateUI(this);
  if (wxToolBar* tools = GetToolBar()) tools->UpdateWindowUI();
}

void AbstractView::OnMenuOptions(wxCommandEvent&) {
  BLOG_DEBUG(eventhandler) << L"Handle show Options";
  if (services_.showOptions) services_.showOptions(this);
}

std::wstring AbstractView::ViewNameOfCommand(int id) {
  switch (id) {
    case cmd::kViewStandard:
      return L"Standard2";
    case cmd::kViewAttendant:
      return L"Attendant";
    case cmd::kViewRazeverIdiravuri:
      return L"RazeverIdiravuri";
    case cmd::kViewAcdAgent:
      return L"ACD";
    default:
      return std::wstring();
  }
}

void AbstractView::OnViewCommand(wxCommandEvent& event) {
  const std::wstring view = ViewNameOfCommand(event.GetId());
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Switch to the view " << view;
  // The toolkit ticks the entry clicked: the ticks follow the view the
  // change ends in, not the click.
  UpdateViewMenuChecks();
  if (services_.changeView) {
    services_.changeView(view);
    return;
  }
  ChangeViewHere(view);
}

void AbstractView::OnMenuViewDialControl(wxCommandEvent&) {
  BLOG_DEBUG(eventhandler) << L"Handle Focus on Dial Control";
  focusDialField_();
}

void AbstractView::OnMenuViewCallList(wxCommandEvent&) {
  BLOG_DEBUG(eventhandler) << L"Handle Go To Calls";
  ShowCalls();
}

void AbstractView::OnMenuViewContactList(wxCommandEvent&) {
  BLOG_DEBUG(eventhandler) << L"Handle Go To Contacts";
  ShowContacts(true);
}

// ---------------------------------------------------------------------------
// Pages of the server

std::wstring AbstractView::AddQueryParameter(const std::wstring& url, const std::wstring& key,
                                             const std::wstring& value) {
  url_builder builder(url);
  builder.add_parameter(key, brisol::UrlEscape(value, true));
  return builder.str();
}

std::wstring AbstractView::AddTicketIfMissing(const std::wstring& url) const {
  url_builder builder(url);
  if (builder.has_parameter(L"t")) return url;
  mdl::IUserTicketManager* tickets = services_.tickets;
  if (!tickets && services_.account) tickets = services_.account->GetUserTicketManager();
  const std::wstring ticket = tickets ? tickets->GetTicket(mdl::TicketUser) : std::wstring();
  builder.add_parameter(L"t", brisol::UrlEscape(ticket, true));
  BLOG_DEBUG(brisol::log_channel::gui) << L"Ticket missing from url, adding one.";
  return builder.str();
}

void AbstractView::OpenInBrowser(const std::wstring& url) {
  if (services_.openInBrowser) {
    services_.openInBrowser(url);
  } else {
    wxLaunchDefaultBrowser(url, 0);
  }
}

void AbstractView::OpenServicePage(const std::wstring& title, const std::wstring& url) {
  if (services_.openServicePage) {
    services_.openServicePage(title, url);
  } else {
    OpenInBrowser(url);
  }
}

void AbstractView::DoGotoPage(const std::wstring& brandingKey, const std::wstring& oneTimeUrl,
                              const std::wstring& url) {
  const std::wstring page = GotoPageUrl(brandingKey, url);
  if (!page.empty()) {
    OpenInBrowser(page);
    return;
  }
  // With one-time tickets the short-lived page address is fetched from the
  // server first. A fetch still under way is replaced (and withdrawn).
  if (!services_.account || oneTimeUrl.empty() ||
      !GetCurrentRemoteSettings()->IsFeatureEnabled(mdl::feature::kOneTimeTicket)) {
    return;
  }
  urlFetcher_ = std::make_unique<mdl::URLFetcher>(*services_.account, oneTimeUrl);
  urlFetcher_->ConnectOnURLGetFinished(
      [this](long code, const std::wstring& address) { OnURLGetFinished(code, address); });
  urlFetcher_->Fetch();
}

void AbstractView::GotoUserProfile() {
  DoGotoPage(L"general/userprofileurl", GetCurrentRemoteSettings()->GetOneTimeUserProfileUrl(),
             GetCurrentRemoteSettings()->GetUserProfileUrl());
}

bool AbstractView::CanGotoPage(const std::wstring& brandingKey, const std::wstring& oneTimeUrl,
                               const std::wstring& url) const {
  if (!GotoPageUrl(brandingKey, url).empty()) return true;
  return services_.account && !oneTimeUrl.empty() &&
         GetCurrentRemoteSettings()->IsFeatureEnabled(mdl::feature::kOneTimeTicket);
}

void AbstractView::OnURLGetFinished(long code, const std::wstring& url) {
  // The fetcher goes after its signal has returned, unless a newer one has
  // replaced it by then.
  const mdl::URLFetcher* done = urlFetcher_.get();
  CallAfter([this, done] {
    if (urlFetcher_.get() == done) urlFetcher_.reset();
  });
  BLOG_DEBUG(brisol::log_channel::gui) << L"Handle URL Get Finished. Result=" << code << L" URL: " << url;
  const bool taken = code >= 200 && code <= 299;
  if (taken && !url.empty()) {
    OpenInBrowser(url);
    return;
  }
  if (taken) {
    BLOG_WARNING(brisol::log_channel::gui) << L"Retrieved URL is empty";
  } else {
    BLOG_WARNING(brisol::log_channel::gui) << L"Error while retrieving URL. Code: " << code;
  }
  // A refused fetch may still name an address: it is not the page asked for.
  if (url.empty()) {
    (new MessageDialog(this, Tr("Error"), Tr("Unable to open the page."), wxOK | wxICON_EXCLAMATION,
                       "wxART_WARNING"))
        ->Show();
  }
}

namespace {

PersonalContactFrame::Services EditorServices(const FrameServices& services) {
  PersonalContactFrame::Services editor;
  if (mdl::IUserAccount* account = services.account) {
    editor.contacts = account->GetContactManager();
    editor.labels = account->GetPhoneLabelManager();
  }
  if (services.settings) editor.language = services.settings->GetString(L"/locale/language", L"en");
  return editor;
}

}  // namespace

PersonalContactFrameManager& AbstractView::GetPersonalContactFrameManager() {
  if (!contactEditors_) {
    // Children of the main window: they go with the account's services.
    contactEditors_ = std::make_unique<PersonalContactFrameManager>(this, services_.account,
                                                                    [this] { return EditorServices(services_); });
  }
  return *contactEditors_;
}

void AbstractView::OpenContactEditor(const boost::shared_ptr<mdl::Contact>& contact) {
  GetPersonalContactFrameManager().OpenForContact(contact);
}

void AbstractView::OpenEditContactPage(const std::wstring& title, const std::wstring& uri) {
  const std::wstring url = GetCurrentRemoteSettings()->GetEditContactsUrl();
  if (url.empty()) return;
  url_builder builder(AddTicketIfMissing(url));
  builder.add_parameter(L"operation", L"edit");
  builder.add_parameter(L"uri", brisol::UrlEscape(uri, true));
  OpenServicePage(title, builder.str());
}

void AbstractView::OpenAddContact() {
  if (services_.settings->GetBool(L"/configuration/personalcontactapi", false)) {
    // A child of the main window: it goes with the account's services.
    auto* frame = new PersonalContactFrame(this, EditorServices(services_), nullptr, -1, Tr("Add contact"));
    frame->Show();
    return;
  }
  OpenAddContactPage();
}

void AbstractView::OpenAddContactPage() {
  const std::wstring url = GetCurrentRemoteSettings()->GetEditContactsUrl();
  if (url.empty()) return;
  url_builder builder(AddTicketIfMissing(url));
  builder.add_parameter(L"operation", L"add");
  OpenServicePage(Tr("Add contact"), builder.str());
}

void AbstractView::OnMenuConference() {
  const auto remote = GetCurrentRemoteSettings();
  if (remote->IsRudoveCollaborationEnabled()) {
    BLOG_DEBUG(eventhandler) << L"Rudove enabled: book Meet";
    // The tab comes forward: the user chose the menu entry to see them.
    ShowMoxtraRudove(L"showRudoveViewAllMeets()");
    return;
  }
  BLOG_DEBUG(eventhandler) << L"Rudove not enabled: book Conference";
  const std::wstring url = remote->GetBookConferenceUrl();
  if (!url.empty()) OpenServicePage(Tr("Meetings"), AddTicketIfMissing(url));
}

}  // namespace gui
