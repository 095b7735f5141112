// The main frame's menu bar and the entries that come and go with the
// configuration and the views offered.

#include <boost/make_shared.hpp>
#include <wx/menu.h>

#include "engine/account/iuser_account.h"
#include "engine/feature/ifeature_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/translate.h"
#include "window/frame/abstract_view.h"

namespace gui {

namespace {

wxMenuItem* FindIn(wxMenu* menu, int id) { return menu ? menu->FindChildItem(id) : nullptr; }

size_t PositionOf(wxMenu* menu, int id) {
  size_t position = 0;
  menu->FindChildItem(id, &position);
  return position;
}

}  // namespace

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

}  // namespace gui
