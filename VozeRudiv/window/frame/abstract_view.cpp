#include "window/frame/abstract_view.h"

#include "engine/moxtra/imoxtra.h"

#include <algorithm>

#include <boost/format.hpp>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textentry.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "ui/base/urgency_hint.h"
#include "ui/base/igui_services.h"
#include "ui/base/iresource_loader2.h"
#include "settings/settings_operations.h"
#include "ui/base/window_geometry.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "ui/base/translate.h"
#include "brisolutils/timer_source.h"
#include "ui/controls/abstract_panel.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"
#include "engine/urlfetcher/url_fetcher.h"
#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/call/icall_manager.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/call/imy_calls_manager.h"
#include "engine/callcontrol/icti_call_control_manager.h"
#include "engine/cti/icti_device_info_manager.h"
#include "engine/cti/icti_call_manager.h"
#include "engine/feature/ifeature_manager.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/settings_batch.h"
#include "window/frame/application_data_refresher.h"
#include "window/frame/call_control_status.h"
#include "ui/base/placeholder_domain.h"
#include "ui/keys/accelerator_helper.h"
#include "ui/keys/key_binding.h"
#include "ui/keys/main_window_key_bindings.h"
#include "ui/live_aid/live_aid_item.h"
#include "contacts/personal_contact/personal_contact_frame_manager.h"
#include "settings/iapp_settings.h"

namespace gui {

namespace {

using brisol::log_channel::eventhandler;

std::wstring Fill(const char* format, const std::wstring& value) {
  return (boost::wformat(Tr(format)) % value).str();
}

wxMenuItem* FindIn(wxMenu* menu, int id) { return menu ? menu->FindChildItem(id) : nullptr; }

void DeleteAllItems(wxMenu* menu) {
  while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(menu->GetMenuItemCount() - 1));
}

size_t PositionOf(wxMenu* menu, int id) {
  size_t position = 0;
  menu->FindChildItem(id, &position);
  return position;
}

}  // namespace

AbstractView::AbstractView(wxWindow* parent, FrameServices services, int orientation, int stretch)
    : wxFrame(parent, wxID_ANY, services.applicationName, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      services_(std::move(services)) {
  Initialise(orientation, stretch, parent == nullptr);
}

AbstractView::~AbstractView() {
  refresher_.reset();
  connections_.clear();
  attentionTimer_.reset();
  diagnosticTimer_.reset();
  diagnosticNotice_.reset();
  if (callWithItem_ && !callWithInMenu_) delete callWithItem_;
}

void AbstractView::Initialise(int orientation, int stretch, bool mainView) {
  SetDoubleBuffered(false);
  const wxColour background = ControlLook().GetStyleColour(L"background-colour", wxNullColour);
  if (background.IsOk()) SetBackgroundColour(background);
  SetWindowStyle(wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN);
  frameSizer_ = new wxBoxSizer(orientation);
  SetSizer(frameSizer_);

  IRefresherHost& host = *this;
  refresher_ = std::make_unique<ApplicationDataRefresherFsm>(host);
  using Event = ApplicationDataRefresherFsm::Event;
  if (mainView) {
    refresher_->ProcessEvent(IsActive() ? Event::Activated : Event::Deactivated);
    refresher_->ProcessEvent(IsUserSignedIn() ? Event::SignedIn : Event::SignedOut);
  } else {
    refresher_->ProcessEvent(Event::Disable);
  }

  if (IGuiServices* gui = GetGuiServices()) {
    try {
      SetIcons(gui->GetResourceLoader().GetIconBundle(L"App.ico", wxBITMAP_TYPE_ICO));
    } catch (const std::invalid_argument& e) {
      BLOG_WARNING(brisol::log_channel::gui) << L"No window icons: " << brisol::Utf8ToWide(e.what());
    }
  }
  content_ = new AbstractPanel(this, frameSizer_, orientation, stretch);

  if (services_.account)
    connections_.push_back(
        services_.account->ConnectOnEvent([this](const mdl::UserAccountEventPtr& e) { OnUserAccountEvent(e); }));
  if (services_.personalPresence)
    connections_.push_back(
        services_.personalPresence->ConnectOnRoleChanged([this](const std::wstring& r) { OnPersonalRoleChanged(r); }));
  if (services_.featureManager)
    connections_.push_back(services_.featureManager->ConnectOnFeatureSetChanged([this] { OnFeatureSetChanged(); }));
  if (services_.remoteSettingsManager)
    connections_.push_back(services_.remoteSettingsManager->ConnectSettingsChanged(
        [this](const mdl::IRemoteSettings& now, const mdl::IRemoteSettings& before, mdl::RemoteSettingsAction*) {
          OnRemoteSettingsUpdated(now, before);
        }));
  OnHighlightSettingChanged();
  OnQueuesChanged();
  connections_.push_back(
      services_.settings->ConnectOnChanged(L"/general/show-ext-search", [this] { OnHighlightSettingChanged(); }));
  if (services_.queues)
    connections_.push_back(services_.queues->ConnectOnQueuesChanged([this] { OnQueuesChanged(); }));
  if (services_.callManager)
    connections_.push_back(services_.callManager->ConnectCallCreated([this] { OnCallCreated(); }));
  if (services_.myCalls) {
    connections_.push_back(
        services_.myCalls->ConnectRemoteCallCreated([this](mdl::IRemoteCallChannel::Ptr) { OnRemoteCallCreated(); }));
    connections_.push_back(services_.myCalls->ConnectRemoteCallTerminated(
        [this](mdl::IRemoteCallChannel::Ptr) { OnRemoteCallTerminated(); }));
  }
  if (services_.ctiDevices)
    connections_.push_back(services_.ctiDevices->ConnectOnDeviceInfoUpdated([this] { OnCTIDeviceInfoUpdated(); }));
  connections_.push_back(services_.settings->ConnectOnChanged(L"/advanced-call-options/device-info-device-id",
                                                              [this] { OnDeviceIdSettingChanged(); }));

  if (HasFeature(mdl::feature::kCtiv5)) {
    InitAnswerPlaceCtiV5();
  } else {
    InitAnswerPlace();
  }

  Bind(wxEVT_ACTIVATE, &AbstractView::OnActivate, this);
  Bind(wxEVT_CLOSE_WINDOW, &AbstractView::OnCloseWindow, this);
  Bind(wxEVT_CHAR_HOOK, &AbstractView::OnCharHook, this);
  BindCommands();
}

// ---------------------------------------------------------------------------
// The state the entries follow

bool AbstractView::IsUserSignedIn() const { return services_.account && services_.account->IsSignedIn(); }

bool AbstractView::IsCallControlEnabled() const { return settings::IsCallControlEnabled(*services_.settings); }

boost::shared_ptr<mdl::IRemoteSettings> AbstractView::GetCurrentRemoteSettings() const {
  boost::shared_ptr<mdl::IRemoteSettings> current;
  if (services_.account) current = services_.account->GetRemoteSettings();
  if (!current && services_.remoteSettingsManager) current = services_.remoteSettingsManager->GetRemoteSettings();
  if (!current) {
    static const boost::shared_ptr<mdl::IRemoteSettings> empty(new mdl::RemoteSettings());
    current = empty;
  }
  return current;
}

bool AbstractView::HasFeature(const wchar_t* name) const { return GetCurrentRemoteSettings()->IsFeatureEnabled(name); }

mdl::NextCallOptions* AbstractView::NextCallOptions() const {
  return services_.callManager ? &services_.callManager->GetNextCallOptions() : nullptr;
}

mdl::ITimerSource& AbstractView::GetTimerSource() {
  return services_.timers ? *services_.timers : mdl::GlibTimerSource();
}

RefreshRequest AbstractView::CollectRefreshRequest() {
  RefreshRequest request;
  const auto remote = GetCurrentRemoteSettings();
  try {
    request.server = settings::GetEffectiveString(*services_.settings, L"/server/address");
  } catch (const std::exception&) {
    // No server yet: the services refuse the request themselves.
  }
  request.domain = remote->GetDomain(kPlaceholderDomain);
  request.userId = remote->GetUserId(L"unknown");
  mdl::IUserTicketManager* tickets = services_.tickets;
  if (!tickets && services_.account) tickets = services_.account->GetUserTicketManager();
  if (tickets) request.ticket = tickets->GetTicket(mdl::TicketCalls);
  request.outboundCallerId = remote->IsFeatureEnabled(mdl::feature::kOutboundCallerId);
  request.ctiv5 = remote->IsFeatureEnabled(mdl::feature::kCtiv5);
  request.callControlEnabled = IsCallControlEnabled();
  request.callRouting = services_.callRouting;
  request.diversion = services_.diversion;
  request.shortcuts = services_.shortcuts;
  request.callControl = services_.callControl;
  return request;
}

// ---------------------------------------------------------------------------
// The frame

bool AbstractView::Show(bool show) {
  if (!show) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Hide";
    return IsShown() ? wxFrame::Show(false) : false;
  }
  BLOG_DEBUG(brisol::log_channel::gui) << L"Show";
  bool result = true;
  if (!IsShown()) {
    result = wxFrame::Show(true);
    SetSize(GetSize());
    SendSizeEvent();
  }
  if (IsIconized()) Iconize(false);
  wxTheApp->SetTopWindow(this);
  Raise();
  return result;
}

bool AbstractView::Close(bool force) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Close";
  closing_ = true;
  return wxFrame::Close(force);
}

void AbstractView::OnCloseWindow(wxCloseEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle close window";
  close_();
  SaveLayout();
  // A close the toolkit does not let us refuse (the session ends) ends the
  // frame like Close().
  if (closing_ || destroyOnClose_ || !event.CanVeto()) {
    Destroy();
    return;
  }
  if (!IsIconized()) Iconize(true);
}

void AbstractView::OnActivate(wxActivateEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Got wxActivateEvent " << (event.GetActive() ? 1 : 0);
  refresher_->ProcessEvent(event.GetActive() ? ApplicationDataRefresherFsm::Event::Activated
                                             : ApplicationDataRefresherFsm::Event::Deactivated);
  event.Skip();
}

void AbstractView::SetUrgencyHint(bool urgent) { gui::SetUrgencyHint(*this, urgent); }

void AbstractView::RequestUserAttention(int flags) {
  const bool critical = flags == wxUSER_ATTENTION_ERROR;
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request user attention (" << (critical ? L"critical" : L"non critical") << L")";
  if (!attentionRequested_) {
    attentionRequested_ = true;
    if (!critical) {
      attentionTimer_ = GetTimerSource().StartOneShot(2000, [this] { StopRequestUserAttention(); });
    }
  }
  SetUrgencyHint(true);
}

void AbstractView::StopRequestUserAttention() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Stop request user attention";
  if (!attentionRequested_) return;
  attentionRequested_ = false;
  // Released after the stop: the timer may be the caller.
  auto timer = std::move(attentionTimer_);
  SetUrgencyHint(false);
}

void AbstractView::StopUserAttentionIfNotRequested() {
  if (attentionRequested_) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"Not calling StopRequestUserAttention, as previous notification is in progress";
    return;
  }
  BLOG_DEBUG(brisol::log_channel::gui) << L"Force Stop request user attention";
  attentionRequested_ = true;
  StopRequestUserAttention();
}

// ---------------------------------------------------------------------------
// Navigation

void AbstractView::ShowCalls() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Calls";
  showCalls_();
  focusCallList_();
}

void AbstractView::ShowContacts(bool focusList) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Contacts";
  showContacts_();
  if (focusList) {
    focusContactList_();
  } else {
    FocusDialField();
  }
}

void AbstractView::ShowLog() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Call Log";
  showLog_();
}

void AbstractView::ShowInbox() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Inbox";
  if (settings::IsLogApi2Enabled(*services_.settings, false)) {
    DoShowInbox();
    return;
  }
  const std::wstring url = GetCurrentRemoteSettings()->GetUnifiedMessagingUrl();
  if (url.empty()) return;
  OpenServicePage(Tr("Inbox"), AddTicketIfMissing(url));
}

void AbstractView::ShowVoicemail() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Request to show Voicemail";
  if (settings::IsLogApi2Enabled(*services_.settings, false)) {
    DoShowVoicemail();
    return;
  }
  const auto remote = GetCurrentRemoteSettings();
  const std::wstring url = remote->GetUnifiedMessagingUrl();
  if (url.empty()) return;
  const std::wstring user = remote->GetUserId(L"unknown") + L"@" + remote->GetDomain(kPlaceholderDomain);
  OpenServicePage(Tr("Inbox"), AddQueryParameter(url, L"user", user));
}

bool AbstractView::OnDialFieldKeyDown() {
  if (textKeyDown_.empty()) return false;
  textKeyDown_();
  return true;
}

void AbstractView::FocusContactListItem() {
  BLOG_DEBUG(eventhandler) << L"Handle Focus Contact List";
  focusContactList_();
}

// ---------------------------------------------------------------------------
// The menu bar

void AbstractView::CreateMenuBar() {
  const auto& store = *services_.settings;
  auto* fileMenu = new wxMenu;
  toolsMenu_ = new wxMenu;
  fileMenu->Append(cmd::kSignOut, Tr("Sign &out"), Tr("Signs out and shows the sign-in window"));
  fileMenu->AppendSeparator();
  fileMenu->Append(cmd::kExit, Tr("E&xit"), Tr("Exits the application"));
  menuBar_ = new wxMenuBar;
  menuBar_->Append(fileMenu, Tr("&File"));
  menuBar_->Append(toolsMenu_, Tr("&Tools"));
  SetMenuBar(menuBar_);

  const auto remote = GetCurrentRemoteSettings();
  toolsMenu_->Append(cmd::kMyHome, Tr("&My home..."), Tr("Opens your personal homepage"));
  if (store.GetBool(L"/configuration/directoryFields", false))
    toolsMenu_->Append(cmd::kMyProfile, Tr("&My profile..."), Tr("Opens your profile homepage"));
  if (!remote->GetCallRecordingsWebPageUrl().empty())
    toolsMenu_->Append(cmd::kUcAnalytics, Tr("UC Analytics..."), Tr("Opens your call recordings page"));
  toolsMenu_->AppendSeparator();
  toolsMenu_->Append(cmd::kAddContact, Tr("&Add contact..."), Tr("Adds an external contact"));
  toolsMenu_->Append(cmd::kScheduleMeeting, Tr("Schedule a meeting..."), Tr("Opens the meet booking page"));
  toolsMenu_->Append(cmd::kInbox, Tr("&Inbox..."), Tr("Opens your inbox"));
  toolsMenu_->Append(cmd::kCallRouting, Tr("Call &routing..."), Tr("Used for setting call routing rules"));
  if (store.GetBool(L"/configuration/presenceapi", false))
    toolsMenu_->Append(cmd::kFuturePresence, Tr("Future presence..."), Tr("Used for future presence events changes"));
  if (store.GetBool(L"/configuration/availabilityOverride", false))
    toolsMenu_->Append(cmd::kActivityDiversion, Tr("Activity diversion..."),
                       Tr("Used for mapping call diversions to activities"));
  toolsMenu_->AppendSeparator();
  toolsMenu_->Append(cmd::kOptions, Tr("&Options..."), Tr("Change settings for the application"));

  viewMenu_ = new wxMenu;
  menuBar_->Append(viewMenu_, Tr("&View"));
  viewMenu_->AppendSeparator();
  viewMenu_->Append(cmd::kGoToInputField, Tr("Go to &Input field"), Tr("Move focus to the Input/Search field"));
  viewMenu_->Append(cmd::kGoToCalls, Tr("Go to &Calls"), Tr("Move focus to the Active Calls list"));
  viewMenu_->Append(cmd::kGoToContacts, Tr("Go to C&ontacts"), Tr("Move focus to the Contact list"));

  callMenu_ = new wxMenu;
  menuBar_->Append(callMenu_, Tr("&Call"));
  callMenu_->Append(cmd::kAnswer, Tr("&Answer"), Tr("Answer the selected/active call"));
  callMenu_->Append(cmd::kHangup, Tr("&Hangup"), Tr("Hangup the selected/active call"));
  callMenu_->Append(cmd::kStartTransfer, Tr("&Start transfer"), Tr("Start transferring the selected/active call"));
  if (store.GetBool(L"/configuration/transferDiversionBypass", false))
    callMenu_->Append(cmd::kStartTransferBypassDiversion, Tr("Start transfer, b&ypass diversion rules"),
                      Tr("Start transferring the selected/active call, bypassing any diversions"));
  callMenu_->Append(cmd::kHoldResume, Tr("&Hold/Resume"), Tr("Hold/Resume the selected/active call"));
  callMenu_->Append(cmd::kRecordingSaveDiscard, Tr("Save/Discard"), Tr("Save/Discard the selected/active call recording"));
  callMenu_->Append(cmd::kRecordingPauseResume, Tr("Pause/Resume"),
                    Tr("Pause/Resume the selected/active call recording"));
  callMenu_->Append(cmd::kPark, Tr("Park"), Tr("Park the selected/active call"));
  callMenu_->Append(cmd::kRequeue, Tr("Re-queue"), Tr("Put back the selected/active call in queue"));
  callMenu_->AppendSeparator();
  callMenu_->AppendCheckItem(cmd::kBypassDiversionNextCall, Tr("Bypass diversion rules for next call"),
                             Tr("Force next call to bypass diversion rules set by the called party"));
  callMenu_->AppendCheckItem(cmd::kIntrudeOngoingCall, Tr("Intrude ongoing call"),
                             Tr("Used for making sure that the user can be reached even if he is in a call"));
  callAsMenu_ = new wxMenu;
  callMenu_->Append(cmd::kCallAs, Tr("Call As"), callAsMenu_, wxEmptyString);
  callWithMenu_ = new wxMenu;
  callWithItem_ = new wxMenuItem(callMenu_, cmd::kCallWith, Tr("Call with"), wxEmptyString, wxITEM_NORMAL, callWithMenu_);
  if (!IsCallControlEnabled()) {
    callMenu_->Append(callWithItem_);
    callWithInMenu_ = true;
  }

  servicesMenu_ = new wxMenu;
  menuBar_->Append(servicesMenu_, Tr("&Services"));
  servicesMenu_->Append(cmd::kNightModeOverride, Tr("Override &nightmode..."), Tr("Open settings for overriding nightmode"));
  servicesMenu_->AppendSeparator();
  auto* sendMessage = new wxMenu;
  sendMessage->Append(cmd::kSendMessageEmail, Tr("Email"));
  sendMessage->Append(cmd::kSendMessageSms, Tr("SMS"));
  servicesMenu_->Append(cmd::kSendMessageMenu, Tr("Send message to listed contacts"), sendMessage,
                        Tr("Send a message to all contacts listed in the contacts list"));
  roleMenu_ = new wxMenu;
  roleItem_ = servicesMenu_->Append(cmd::kRole, Tr("&Role"), roleMenu_, wxEmptyString);

  helpMenu_ = new wxMenu;
  helpMenu_->Append(cmd::kAbout, Tr("&About"), Tr("About the application"));
  auto* diagnostics = new wxMenu;
  diagnostics->AppendCheckItem(cmd::kCollectDiagnostics, Tr("Collect diagnostics"));
  diagnostics->Append(cmd::kEmailDiagnosticsCurrent, Tr("Email collected diagnostics (current session)"));
  diagnostics->Append(cmd::kEmailDiagnosticsPrevious, Tr("Email collected diagnostics (previous session)"));
  diagnostics->Append(cmd::kOpenDiagnosticsFolder, Tr("Open diagnostics files storage"));
  helpItem_ = helpMenu_->Append(cmd::kHelp, Tr("H&elp"), Tr("Open Help"));
  helpMenu_->Append(cmd::kDiagnosticsMenu, Tr("Diagnostics"), diagnostics, wxEmptyString);
  menuBar_->Append(helpMenu_, Tr("&Help"));
  OnDiagnosticLoggingEnabled(SetupDebugLoggingStatus(), store.GetBool(L"/diagnostics/enable-debug-logs", false));

  UpdateViewModeMenu();
  UpdateRoleAndCallMenus();
  InitKeyBindings();
  mdl::UserAccountEventPtr last = services_.account ? services_.account->GetLastEvent() : nullptr;
  if (!last) last = boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::NetworkStateUnknown);
  OnUserAccountEvent(last);
}

void AbstractView::UpdateViewMenuChecks() {
  const std::wstring name = GetViewName();
  const int current = name == L"Attendant"          ? cmd::kViewAttendant
                      : name == L"RazeverIdiravuri" ? cmd::kViewRazeverIdiravuri
                      : name == L"ACD"              ? cmd::kViewAcdAgent
                                                    : cmd::kViewStandard;
  for (int id : {cmd::kViewAttendant, cmd::kViewAcdAgent, cmd::kViewRazeverIdiravuri, cmd::kViewStandard}) {
    if (wxMenuItem* item = FindIn(viewMenu_, id)) item->Check(id == current);
  }
}

void AbstractView::SaveLayout() { settings::SaveWindowGeometry(*services_.settings, GetViewName(), this); }

void AbstractView::UpdateViewModeMenu() {
  if (!viewMenu_) return;
  const mdl::IFeatureManager::Views views =
      services_.featureManager ? services_.featureManager->GetAvailableViews() : mdl::IFeatureManager::Views();
  for (int id : {cmd::kViewAttendant, cmd::kViewAcdAgent, cmd::kViewRazeverIdiravuri, cmd::kViewStandard}) {
    if (FindIn(viewMenu_, id)) viewMenu_->Destroy(id);
  }
  if (views.count(mdl::AvailableView::RazeverIdiravuri))
    viewMenu_->InsertCheckItem(0, cmd::kViewRazeverIdiravuri, Tr("&Razever Idiravuri view"),
                               Tr("Changes the application to run in Razever Idiravuri mode"));
  if (views.count(mdl::AvailableView::AcdAgent))
    viewMenu_->InsertCheckItem(0, cmd::kViewAcdAgent, Tr("A&CD Agent view"), Tr("Changes the application to run in ACD mode"));
  if (views.count(mdl::AvailableView::Attendant))
    viewMenu_->InsertCheckItem(0, cmd::kViewAttendant, Tr("&Attendant view"),
                               Tr("Changes the application to run in Attendant mode"));
  viewMenu_->InsertCheckItem(0, cmd::kViewStandard, Tr("&Standard view"),
                             Tr("Changes the application to run in Standard mode"));
  UpdateViewMenuChecks();
  if (wxMenuItem* diversion = menuBar_->FindItem(cmd::kActivityDiversion))
    diversion->Enable(UpdateRuleFor(cmd::kActivityDiversion));
}

void AbstractView::UpdateUCAnalyticsMenuItem() {
  if (!toolsMenu_) return;
  const bool wanted = !GetCurrentRemoteSettings()->GetCallRecordingsWebPageUrl().empty();
  const bool present = FindIn(toolsMenu_, cmd::kUcAnalytics) != nullptr;
  if (!wanted && present) {
    toolsMenu_->Destroy(cmd::kUcAnalytics);
  } else if (wanted && !present) {
    const int below = FindIn(toolsMenu_, cmd::kMyProfile) ? cmd::kMyProfile : cmd::kMyHome;
    toolsMenu_->Insert(PositionOf(toolsMenu_, below) + 1, cmd::kUcAnalytics, Tr("UC Analytics..."),
                       Tr("Opens your call recordings page"));
  }
}

void AbstractView::UpdateLegalMenuItems() {
  if (!helpMenu_) return;
  const auto remote = GetCurrentRemoteSettings();
  bool privacyInserted = false;
  if (!remote->GetPrivacyUrl().empty() && !privacyItem_) {
    privacyItem_ = helpMenu_->Insert(2, cmd::kPrivacyPolicy, Tr("Privacy policy"), Tr("Show privacy policy"));
    privacyInserted = true;
  } else if (remote->GetPrivacyUrl().empty() && privacyItem_) {
    helpMenu_->Destroy(privacyItem_);
    privacyItem_ = nullptr;
  }
  if (!remote->GetLegalUrl().empty() && !legalItem_) {
    legalItem_ = helpMenu_->Insert(privacyInserted ? 3 : 2, cmd::kLegalInformation, Tr("Legal information"),
                                   Tr("Show legal information"));
  } else if (remote->GetLegalUrl().empty() && legalItem_) {
    helpMenu_->Destroy(legalItem_);
    legalItem_ = nullptr;
  }
}

void AbstractView::OnDiagnosticLoggingEnabled(const SetupDebugLoggingStatus& status, bool enabled) {
  BLOG_DEBUG(eventhandler) << L"Handle diagnostic logging changed to " << (enabled ? L"enabled" : L"disabled");
  if (menuBar_) {
    menuBar_->Check(cmd::kCollectDiagnostics, enabled);
    menuBar_->Enable(cmd::kEmailDiagnosticsCurrent, enabled);
    menuBar_->Enable(cmd::kOpenDiagnosticsFolder, enabled);
    const bool previous = enabled && services_.findLogFile && !services_.findLogFile(true).empty();
    menuBar_->Enable(cmd::kEmailDiagnosticsPrevious, previous);
  }
  std::wstring text;
  switch (status.status) {
    case SetupDebugLoggingStatus::Enabled:
      text = Fill("Diagnostic logging is enabled. Log files are stored in the folder: %1%", status.text);
      break;
    case SetupDebugLoggingStatus::DisabledAndRemoved:
      text = Tr("Diagnostic logging has been disabled and all log files have been removed.");
      break;
    case SetupDebugLoggingStatus::DisabledFilesLeft:
      text = Fill(
          "Diagnostic logging has been disabled, but not all log files could be removed. Please check the folder %1% "
          "and remove them manually.",
          status.text);
      break;
    case SetupDebugLoggingStatus::Failed:
      // Modeless like every question of the program; it goes by itself.
      new MessageDialog(this, Tr("Collect diagnostics"), status.text, wxOK | wxICON_ERROR, "wxART_ERROR");
      return;
    default:
      diagnosticTimer_.reset();
      diagnosticNotice_.reset();
      return;
  }
  // The old notice goes first: a notice takes itself off the shown list.
  diagnosticTimer_.reset();
  diagnosticNotice_.reset();
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->AddMember(text);
  if (status.status == SetupDebugLoggingStatus::DisabledFilesLeft) notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  notice->Show();
  diagnosticNotice_ = std::move(notice);
  diagnosticTimer_ = GetTimerSource().StartOneShot(30000, [this] {
    // The timer is not deleted inside its own callback.
    diagnosticNotice_.reset();
  });
}

void AbstractView::InitKeyBindings() {
  if (!services_.settings) return;
  auto next = CreateMainWindowKeyBindings(*this, *services_.settings);
  acceleratorHelper_ = std::move(next);
}

wxToolBar* AbstractView::CreateToolBar(long, wxWindowID, const wxString&) {
  const auto& store = *services_.settings;
  struct Tool {
    int id;
    const wchar_t* picture;
    const wchar_t* disabledPicture;
    const char* label;
    const char* tip;
    bool present;
  };
  const Tool tools[] = {
      {cmd::kMyHome, L"tb_home.png", L"tb_home_d.png", "Open My home", "Open My home", true},
      {cmd::kMyProfile, L"tb_profile.png", L"tb_profile_d.png", "Open My profile", "Open My profile",
       store.GetBool(L"/configuration/directoryFields", false)},
      {cmd::kInbox, L"tb_inbox.png", L"tb_inbox_d.png", "Open Inbox", "Open Inbox", true},
      {cmd::kAddContact, L"tb_contact.png", L"tb_contact_d.png", "Add a contact", "Add contact", true},
      {cmd::kScheduleMeeting, L"tb_meets.png", L"tb_meets_d.png", "Schedule a meeting", "Schedule a meeting", true},
      {cmd::kCallRouting, L"tb_routing.png", L"tb_routing_d.png", "Open Call routing", "Open Call routing", true},
      {cmd::kFuturePresence, L"top-calendar_n.png", L"top-calendar_d.png", "Future presence", "Future presence",
       store.GetBool(L"/configuration/presenceapi", false)},
  };
  // Every picture first: a missing one throws before the bar exists.
  std::vector<std::pair<wxBitmap, wxBitmap>> pictures;
  for (const Tool& tool : tools)
    pictures.emplace_back(ControlLook().GetBitmap(tool.picture), ControlLook().GetBitmap(tool.disabledPicture));
  wxToolBar* bar = wxFrame::CreateToolBar(wxTB_HORIZONTAL, wxID_ANY, "toolbar");
  bar->SetToolBitmapSize(pictures.front().first.GetSize());
  for (size_t i = 0; i < std::size(tools); ++i) {
    if (!tools[i].present) continue;
    bar->AddTool(tools[i].id, Tr(tools[i].label), pictures[i].first, pictures[i].second, wxITEM_NORMAL,
                 Tr(tools[i].tip), wxEmptyString);
  }
  bar->Realize();
  // The tools share the entries' rules; until the toolkit asks them, their
  // state is the entries'.
  for (const Tool& tool : tools)
    if (tool.present) bar->EnableTool(tool.id, UpdateRuleFor(tool.id));
  return bar;
}

void AbstractView::OnCharHook(wxKeyEvent& event) {
  static const int kCallKeys[] = {cmd::kAnswer,      cmd::kHangup,          cmd::kStartTransfer,
                                  cmd::kStartTransferBypassDiversion,         cmd::kHoldResume,
                                  cmd::kRecordingSaveDiscard, cmd::kRecordingPauseResume,
                                  cmd::kPark,        cmd::kRequeue};
  if (acceleratorHelper_ && dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) != nullptr) {
    KeyBinding pressed;
    pressed.modifierFlags = (event.AltDown() ? kKeyAlt : 0) | (event.ControlDown() ? kKeyCtrl : 0) |
                            (event.ShiftDown() ? kKeyShift : 0);
    pressed.keyCode = event.GetKeyCode();
    const int id = pressed.modifierFlags != 0 ? acceleratorHelper_->FindCommandId(pressed) : -1;
    if (std::find(std::begin(kCallKeys), std::end(kCallKeys), id) != std::end(kCallKeys) && UpdateRuleFor(id)) {
      BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Call key " << id << L" from a text field";
      wxCommandEvent command(wxEVT_MENU, id);
      command.SetEventObject(this);
      ProcessWindowEvent(command);
      return;
    }
  }
  event.Skip();
}

// ---------------------------------------------------------------------------
// Reactions

namespace {

void EnableIfPresent(wxMenuBar* bar, wxMenu* extra, int id, bool enable) {
  wxMenuItem* item = bar ? bar->FindItem(id) : nullptr;
  if (!item && extra) item = extra->FindChildItem(id);
  if (item) item->Enable(enable);
}

}  // namespace

void AbstractView::OnUserAccountEvent(const mdl::UserAccountEventPtr& event) {
  const int kind = event ? event->kind : mdl::UserAccountEvent::NetworkStateUnknown;
  BLOG_DEBUG(eventhandler) << L"AbstractView::OnUserAccountEvent: " << kind;
  BLOG_DEBUG(eventhandler) << L"Handle UserAccount event: " << kind;
  const bool signedIn = kind == mdl::UserAccountEvent::SignedIn;
  refresher_->ProcessEvent(signedIn ? ApplicationDataRefresherFsm::Event::SignedIn
                                    : ApplicationDataRefresherFsm::Event::SignedOut);
  if (menuBar_) {
    // The entries that follow more than the sign-in take their rules' state
    // (the toolkit asks the rules again when a menu opens or a key is used).
    for (int id : {cmd::kRole, cmd::kHelp, cmd::kAnswer, cmd::kHangup, cmd::kStartTransfer,
                   cmd::kStartTransferBypassDiversion, cmd::kHoldResume, cmd::kRecordingSaveDiscard,
                   cmd::kRecordingPauseResume, cmd::kPark, cmd::kRequeue, cmd::kBypassDiversionNextCall,
                   cmd::kIntrudeOngoingCall, cmd::kCallAs})
      EnableIfPresent(menuBar_, nullptr, id, UpdateRuleFor(id));
    if (settings::IsCallControlEnabled(*services_.settings) || GetViewName() == L"RazeverIdiravuri") {
      RemoveCallWithMenu();
    } else {
      AddCallWithMenu();
      callWithItem_->Enable(signedIn && CallWithHasEntries());
    }
    const bool smsPossible = !GetCurrentRemoteSettings()->GetSendSmsUrl().empty();
    if (attendantMenu_) {
      for (int id : {cmd::kAttendantBlindTransfer, cmd::kAttendantAttendedTransfer, cmd::kAttendantStartChat,
                     cmd::kAttendantContactsUp, cmd::kAttendantContactsDown, cmd::kAttendantCallsUp,
                     cmd::kAttendantCallsDown})
        EnableIfPresent(nullptr, attendantMenu_, id, signedIn);
      EnableIfPresent(nullptr, attendantMenu_, cmd::kAttendantSendSms, signedIn && smsPossible);
    }
    if (razeverIdiravuriMenu_) {
      for (int id = cmd::kRiBlindTransfer; id <= cmd::kRiTransferBypassDiversion; ++id)
        EnableIfPresent(nullptr, razeverIdiravuriMenu_, id, false);
    }
    for (int id : {cmd::kSendMessageEmail, cmd::kSendMessageSms, cmd::kMyHome, cmd::kMyProfile, cmd::kInbox,
                   cmd::kAddContact, cmd::kScheduleMeeting, cmd::kFuturePresence, cmd::kCallRouting})
      EnableIfPresent(menuBar_, nullptr, id, UpdateRuleFor(id));
  }
  if (signedIn) {
    if (!HasFeature(mdl::feature::kCtiv5)) InitAnswerPlace();
  } else if (mdl::NextCallOptions* options = NextCallOptions()) {
    options->bypassDiversionRules = false;
    options->intrudeOngoingCall = false;
    options->callAsRole.clear();
  }
  if (signedIn != signedIn_) {
    signedIn_ = signedIn;
    if (signedIn) {
      mdl::SettingsBatch batch(*services_.settings, true);
      batch.SetInt(L"/general/last-login-attempt-successful", 1);
    }
    signedInChanged_(signedIn);
  }
}

void AbstractView::OnRemoteSettingsUpdated(const mdl::IRemoteSettings& now, const mdl::IRemoteSettings&) {
  BLOG_DEBUG(eventhandler) << L"Handle Remote Settings Updated";
  // The collaboration access fetches only while the configuration enables
  // the service.
  if (services_.account) {
    if (const auto collaboration = services_.account->GetMoxtra()) {
      collaboration->SetRudoveEnabled(now.IsRudoveCollaborationEnabled());
    }
  }
  UpdateRoleAndCallMenus();
  UpdateLegalMenuItems();
  UpdateUCAnalyticsMenuItem();
  refresher_->ProcessEvent(ApplicationDataRefresherFsm::Event::RemoteSettingsUpdated);
}

void AbstractView::OnFeatureSetChanged() {
  BLOG_DEBUG(eventhandler) << L"Handle FeatureSet changed";
  if (callMenu_) {
    if (IsCallControlEnabled() || GetViewName() == L"RazeverIdiravuri") {
      RemoveCallWithMenu();
    } else {
      AddCallWithMenu();
      callWithItem_->Enable(IsUserSignedIn() && CallWithHasEntries());
    }
  }
  UpdateViewModeMenu();
}

void AbstractView::OnHighlightSettingChanged() {
  BLOG_DEBUG(eventhandler) << L"Handle highlight settings changed";
  externalSearch_ = services_.settings->GetInt(L"/general/show-ext-search", 1) == 1;
  SetHighlight(externalSearch_ && attendantQueue_);
}

void AbstractView::OnQueuesChanged() {
  BLOG_DEBUG(eventhandler) << L"Handle Queues changed";
  attendantQueue_ = false;
  if (services_.queues) {
    for (const auto& queue : services_.queues->GetQueues()) {
      if (queue.active && queue.queueType == L"attendant") {
        attendantQueue_ = true;
        break;
      }
    }
  }
  SetHighlight(externalSearch_ && attendantQueue_);
}

void AbstractView::SetHighlight(bool highlight) {
  if (highlight == highlight_) return;
  highlight_ = highlight;
  // The contact list reads it when it exists.
  BLOG_DEBUG(brisol::log_channel::gui) << L"Contact list highlight " << (highlight ? 1 : 0);
}

void AbstractView::OnCallCreated() {
  BLOG_DEBUG(eventhandler) << L"Handle Call Created";
  UpdateCallAsMenu();
}

void AbstractView::OnRemoteCallCreated() {
  BLOG_DEBUG(eventhandler) << L"Handle Remote Call Created";
  const auto& store = *services_.settings;
  if (store.GetBool(L"/notifications/remote-calls-visual", false)) {
    BLOG_DEBUG(eventhandler) << L"Remote calls visual is enabled: request user attenation";
    RequestUserAttention(wxUSER_ATTENTION_INFO);
  }
  if (!store.GetBool(L"/notifications/remote-calls-sound", false)) {
    BLOG_DEBUG(eventhandler) << L"Remote calls sound is disabled";
    return;
  }
  BLOG_DEBUG(eventhandler) << L"Remote calls sound is enabled";
  mdl::ILocalCallManager* local = services_.account ? services_.account->GetLocalCallManager() : nullptr;
  const bool ongoing = local && !local->GetChannels().empty();
  std::wstring sound;
  if (!ongoing) {
    BLOG_DEBUG(eventhandler) << L"No call is ongoing";
    sound = L"remote_call.wav";
  } else {
    BLOG_DEBUG(eventhandler) << L"Call is ongoing";
    if (store.GetBool(L"/notifications/remote-calls-sound-while-in-call", false)) {
      BLOG_DEBUG(eventhandler) << L"Remote calls sound while in a call is enabled: play sound";
      sound = L"remote_call_alert_soft.wav";
    }
  }
  if (!sound.empty() && services_.playSound) services_.playSound(sound);
}

void AbstractView::OnRemoteCallTerminated() {
  BLOG_DEBUG(eventhandler) << L"Handle Remote Call Terminated";
  if (!services_.myCalls || !services_.myCalls->GetRemoteCalls().empty()) return;
  if (services_.settings->GetBool(L"/notifications/remote-calls-visual", false)) StopRequestUserAttention();
  if (services_.stopSound) services_.stopSound();
}

void AbstractView::InitAnswerPlace() {
  const std::wstring type = settings::GetAnswerPlaceType(*services_.settings);
  if (mdl::NextCallOptions* options = NextCallOptions()) options->answerPlaceType = type;
}

mdl::CTIDeviceInfo AbstractView::ServedCtiDevice() const {
  mdl::CTIDeviceInfo device;
  const std::wstring thisDevice = GetCurrentRemoteSettings()->GetDeviceId();
  if (!services_.ctiDevices || thisDevice.empty() ||
      !services_.ctiDevices->GetCTIDeviceInfoByDeviceId(thisDevice, device))
    return mdl::CTIDeviceInfo();
  return device;
}

void AbstractView::InitAnswerPlaceCtiV5() {
  settings::SetAnswerPlaceType(*services_.settings, L"");
  // With CTI version 5 the answer place is the chosen device's type; the
  // program serves this device only, whatever was chosen before.
  const mdl::CTIDeviceInfo device = ServedCtiDevice();
  if (!device.deviceId.empty() && settings::GetDeviceInfoDeviceId(*services_.settings) != device.deviceId)
    settings::SetDeviceInfoDeviceId(*services_.settings, device.deviceId);
  if (mdl::NextCallOptions* options = NextCallOptions()) options->answerPlaceType = device.deviceType;
}

void AbstractView::AddCallWithMenu() {
  if (!callMenu_ || callWithInMenu_) return;
  callMenu_->Append(callWithItem_);
  callWithInMenu_ = true;
}

void AbstractView::RemoveCallWithMenu() {
  if (!callMenu_ || !callWithInMenu_) return;
  callWithItem_->Enable(false);
  callMenu_->Remove(callWithItem_);
  callWithInMenu_ = false;
}

// ---------------------------------------------------------------------------
// Role, Call As and Call with

void AbstractView::UpdateRoleAndCallMenus() {
  if (!roleMenu_) return;
  const auto remote = GetCurrentRemoteSettings();
  DeleteAllItems(roleMenu_);
  int index = 0;
  for (const auto& role : remote->GetRoles()) {
    if (index == cmd::kRoleCount) break;
    roleMenu_->AppendCheckItem(cmd::kRoleFirst + index++, role.text);
  }
  DeleteAllItems(callAsMenu_);
  if (services_.personalPresence) {
    index = 0;
    for (const auto& role : services_.personalPresence->GetRoles()) {
      if (index == cmd::kCallAsCount) break;
      callAsMenu_->AppendCheckItem(cmd::kCallAsFirst + index++, role.second);
    }
  }
  UpdateCallAsMenu();
  DeleteAllItems(callWithMenu_);
  if (remote->IsFeatureEnabled(mdl::feature::kCtiv5)) {
    FillCTIv5CallWithMenu();
  } else {
    FillCallWithMenu();
  }
  UpdateCallWithMenuItems();
  if (wxToolBar* tools = GetToolBar()) tools->EnableTool(cmd::kCallRouting, UpdateRuleFor(cmd::kCallRouting));
}

void AbstractView::FillCallWithMenu() {
  if (callWithMenu_->GetMenuItemCount() > 0) return;
  callWithEntries_.clear();
  int id = cmd::kCallWithFirst;
  // Every place is offered: a call with another of the user's places is
  // placed by the server from there (mdl::CallManager).
  for (const auto& place : GetCurrentRemoteSettings()->GetAnswerPlaces()) {
    if (id == cmd::kCallWithFirst + cmd::kCallWithCount) break;
    callWithMenu_->AppendCheckItem(id++, place.label);
    callWithEntries_.push_back({place.type, place.label});
  }
}

void AbstractView::FillCTIv5CallWithMenu() {
  if (callWithMenu_->GetMenuItemCount() > 0) return;
  callWithEntries_.clear();
  const mdl::CTIDeviceInfo device = ServedCtiDevice();
  if (device.deviceId.empty()) return;
  callWithMenu_->AppendCheckItem(cmd::kCallWithFirst, device.deviceName, device.deviceId);
  callWithEntries_.push_back({device.deviceId, device.deviceName});
}

void AbstractView::UpdateCallAsMenu() {
  if (!callMenu_) return;
  wxMenuItem* callAs = callMenu_->FindChildItem(cmd::kCallAs);
  if (!callAs) return;
  callAs->SetItemLabel(Tr("Call As"));
  if (!services_.personalPresence) return;
  const mdl::NextCallOptions* options = NextCallOptions();
  std::wstring inUse = options ? options->callAsRole : std::wstring();
  if (inUse.empty()) inUse = services_.personalPresence->GetRole();
  int index = 0;
  for (const auto& role : services_.personalPresence->GetRoles()) {
    if (index == cmd::kCallAsCount) break;
    const bool current = role.first == inUse;
    if (wxMenuItem* item = callAsMenu_->FindChildItem(cmd::kCallAsFirst + index)) item->Check(current);
    if (current) callAs->SetItemLabel(Fill("Calling as %1% role", role.second));
    ++index;
  }
}

void AbstractView::UpdateCallWithMenuItems() {
  if (!callMenu_) return;
  if (IsCallControlEnabled()) {
    RemoveCallWithMenu();
    return;
  }
  if (GetViewName() == L"RazeverIdiravuri") {
    RemoveCallWithMenu();
  } else {
    AddCallWithMenu();
    callWithItem_->Enable(IsUserSignedIn() && CallWithHasEntries());
  }
  if (HasFeature(mdl::feature::kCtiv5)) {
    DoCTIv5UpdateCallWithMenu();
  } else {
    UpdateCallWithChecks();
  }
}

void AbstractView::UpdateCallWithChecks() {
  const mdl::NextCallOptions* options = NextCallOptions();
  const std::wstring current = options ? options->answerPlaceType : std::wstring();
  callWithItem_->SetItemLabel(Tr("Call with"));
  int id = cmd::kCallWithFirst;
  for (const CallWithEntry& entry : callWithEntries_) {
    const bool chosen = entry.key == current;
    if (wxMenuItem* item = callWithMenu_->FindChildItem(id)) item->Check(chosen);
    if (chosen) callWithItem_->SetItemLabel(Fill("Calling with %1%", entry.label));
    ++id;
  }
}

void AbstractView::DoCTIv5UpdateCallWithMenu() {
  if (!services_.ctiDevices || services_.ctiDevices->GetCTIDeviceInfoList().empty()) return;
  auto& store = *services_.settings;
  // The program places no calls on the user's other devices: a choice of
  // one (stored by an earlier version) is read as this device.
  const mdl::CTIDeviceInfo chosen = ServedCtiDevice();
  if (!chosen.deviceId.empty() && settings::GetDeviceInfoDeviceId(store) != chosen.deviceId) {
    BLOG_DEBUG(eventhandler) << L"System Selected device " << chosen.deviceName << L" where device id is "
                             << chosen.deviceId << L" for CTI call control";
    settings::SetDeviceInfoDeviceId(store, chosen.deviceId);
    services_.ctiDevices->SetSelectedDeviceInfo(chosen);
  }
  if (services_.ctiCallControl && !chosen.deviceId.empty()) {
    const auto type = CallControlStatus::FromText(chosen.deviceType, true);
    services_.ctiCallControl->SetSelectedDevice(CallControlStatus::ToText(type, true));
  }
  FillCTIv5CallWithMenu();
  callWithItem_->SetItemLabel(Tr("Call with"));
  int id = cmd::kCallWithFirst;
  for (const CallWithEntry& entry : callWithEntries_) {
    const bool current = entry.key == chosen.deviceId;
    if (wxMenuItem* item = callWithMenu_->FindChildItem(id)) item->Check(current);
    if (current) callWithItem_->SetItemLabel(Fill("Calling with %1%", entry.label));
    ++id;
  }
}

void AbstractView::UpdateAnswerPlace(const std::wstring& answerPlace, const mdl::CTIDeviceInfo& device) {
  if (HasFeature(mdl::feature::kCtiv5)) {
    BLOG_DEBUG(eventhandler) << L"User Selected device " << device.deviceName << L" where device id is " << device.deviceId
                             << L" for CTI call control";
    settings::SetDeviceInfoDeviceId(*services_.settings, device.deviceId);
    if (services_.ctiDevices) services_.ctiDevices->SetSelectedDeviceInfo(device);
  } else {
    settings::SetAnswerPlaceType(*services_.settings, answerPlace);
  }
  if (mdl::NextCallOptions* options = NextCallOptions()) options->answerPlaceType = answerPlace;
}

void AbstractView::UpdateCallWithMenu() {
  BLOG_DEBUG(eventhandler) << L"Handle Call Options changed from Menu";
  UpdateCallWithMenuItems();
}

void AbstractView::OnRoleMenu(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle Role request";
  const auto roles = GetCurrentRemoteSettings()->GetRoles();
  const size_t index = static_cast<size_t>(event.GetId() - cmd::kRoleFirst);
  if (index >= roles.size() || !services_.personalPresence) return;
  BLOG_DEBUG(eventhandler) << L"Set Role to " << roles[index].text;
  services_.personalPresence->SetRole(roles[index].id);
}

void AbstractView::OnCallAsMenu(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle Call As";
  // The entries were made from the presence manager's list: read the choice
  // back from that list, not from another one of a different length.
  if (!services_.personalPresence) return;
  const auto roles = services_.personalPresence->GetRoles();
  const size_t index = static_cast<size_t>(event.GetId() - cmd::kCallAsFirst);
  if (index >= roles.size()) return;
  if (mdl::NextCallOptions* options = NextCallOptions()) options->callAsRole = roles[index].first;
  UpdateCallAsMenu();
}

void AbstractView::OnCallWithMenu(wxCommandEvent& event) {
  if (HasFeature(mdl::feature::kCtiv5)) {
    OnCTIv5CallWithMenu(event);
  } else {
    OnCTICallWithMenu(event);
  }
}

void AbstractView::AfterCallWithChoice() {
  UpdateCallWithMenuItems();
  callWithChanged_();
}

void AbstractView::OnCTICallWithMenu(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle OnCTICallWithMenu";
  const size_t index = static_cast<size_t>(event.GetId() - cmd::kCallWithFirst);
  if (index >= callWithEntries_.size()) {
    BLOG_DEBUG(eventhandler) << L"Answer place not found";
    return;
  }
  BLOG_INFO(eventhandler) << L"Calls are made with " << callWithEntries_[index].label << L" ("
                          << callWithEntries_[index].key << L")";
  UpdateAnswerPlace(callWithEntries_[index].key,
                    services_.ctiDevices ? services_.ctiDevices->GetSelectedDeviceInfo() : mdl::CTIDeviceInfo());
  AfterCallWithChoice();
}

void AbstractView::OnCTIv5CallWithMenu(wxCommandEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle OnCTIv5CallWithMenu";
  const size_t index = static_cast<size_t>(event.GetId() - cmd::kCallWithFirst);
  if (index >= callWithEntries_.size() || !services_.ctiDevices) return;
  const std::wstring& id = callWithEntries_[index].key;
  mdl::CTIDeviceInfo device;
  if (!services_.ctiDevices->GetCTIDeviceInfoByDeviceId(id, device)) {
    BLOG_DEBUG(eventhandler) << L"Selected device Id (" << id << L"), is not available in the device list";
    return;
  }
  UpdateAnswerPlace(device.deviceType, device);
  AfterCallWithChoice();
}

void AbstractView::OnPersonalRoleChanged(const std::wstring& role) {
  BLOG_DEBUG(eventhandler) << L"Handle PersonalRole Changed to " << role;
  UpdateCallAsMenu();
}

void AbstractView::OnCTIDeviceInfoUpdated() {
  BLOG_DEBUG(eventhandler) << L"Handle OnCTIDeviceInfoUpdated";
  UpdateRoleAndCallMenus();
}

void AbstractView::OnDeviceIdSettingChanged() {
  if (!HasFeature(mdl::feature::kCtiv5)) return;
  RunRudoveScript(L"updateSelectedDeviceID(\"" + settings::GetDeviceInfoDeviceId(*services_.settings) + L"\")");
}

void AbstractView::OnUpdateRoleMenu(wxUpdateUIEvent& event) {
  BLOG_DEBUG(eventhandler) << L"Handle Role menu update";
  event.Enable(UpdateRuleFor(cmd::kRole));
  if (!roleMenu_ || !UpdateRuleFor(cmd::kRole)) return;
  const std::wstring current = services_.personalPresence->GetRole();
  int index = 0;
  for (const auto& role : GetCurrentRemoteSettings()->GetRoles()) {
    if (index == cmd::kRoleCount) break;
    if (wxMenuItem* item = roleMenu_->FindChildItem(cmd::kRoleFirst + index)) item->Check(role.id == current);
    ++index;
  }
}

}  // namespace gui
