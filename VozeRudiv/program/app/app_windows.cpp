// The main window (the standard view or the queue agent's bar) the feature manager drives, and
// what its dialogs and pages are handed.
#include <algorithm>

#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/timer_source.h"
#include "calls/alerts/alert_handler.h"
#include "calls/call_manager/call_manager.h"
#include "calls/info_messages/info_message_manager.h"
#include "dialogs/server_settings/dialog_managers.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/account/user_account_event.h"
#include "engine/diversion/diversion_manager.h"
#include "engine/diversion/diversion_mapping_manager.h"
#include "engine/mwi/imwi_manager.h"
#include "engine/root/engine.h"
#include "engine/useraccount/user_account.h"
#include "engine/webserver/http_server.h"
#include "messaging/chat_window/im_frame_manager.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "presence/custom_activity_dialog/custom_activity_dialog.h"
#include "presence/presence_setter/presence_setter.h"
#include "program/app/vozerudiv_app.h"
#include "program/app/web_pages.h"
#include "program/feature_manager/feature_manager.h"
#include "program/help/help_manager.h"
#include "program/upgrade/software_upgrade.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "ui/base/app_commands.h"
#include "ui/base/resource_loader.h"
#include "ui/base/window_geometry.h"
#include "ui/live_aid/live_aid_manager.h"
#include "web/attendant_page/pa_widget_panel.h"
#include "web/collaboration/collaboration_tab.h"
#include "web/collaboration/rudove_widget_panel.h"
#include "web/services_browser/services_browser.h"
#include "window/acd_view/acd_view.h"
#include "window/standard_view/standard_view2.h"

namespace gui {

void VozeRudivApp::CloseMainWindow() {
  // The sign-in dialog follows: the program goes on without a window, and
  // a restart notice of the user who leaves goes with them.
  if (features_) {
    features_->StopView(true);
  } else {
    CloseWindow();
  }
}

void VozeRudivApp::CloseWindow() {
  SetExitOnFrameDelete(false);
  if (acdView_ != nullptr) {
    acdView_->Hide();
    acdView_->Close(true);
    acdView_ = nullptr;
  }
  if (frame_ == nullptr) {
    return;
  }
  // The frame's own close saves its place and destroys it (with its
  // dialogs); OnFrameClose forgets it.
  frame_->Hide();
  frame_->Close(true);
  frame_ = nullptr;
}

void VozeRudivApp::CreateFeatureManager() {
  CreateUpgrade();
  mdl::FeatureManager::Services services;
  services.upgrade = upgrade_.get();
  services.remoteSettings = account_ ? account_->GetRemoteSettingsManager() : nullptr;
  services.settings = settings_.get();
  services.host = this;
  services.acdWindow = true;
  services.timers = &mdl::GlibTimerSource();
  services.notifyProxySettingsChanged = [this] {
    if (account_) account_->NotifyProxySettingsChanged();
  };
  services.applicationName = applicationName_;
  services.razeverIdiravuriOption = options_.premiumAttendant;
  // The restart notice belongs in the main window's panel.
  services.liveAid = mdl::LiveAidManager::GetShared();
  features_ = std::make_unique<mdl::FeatureManager>(std::move(services));
  features_->ApplyLanguage(settings_->GetString(L"/locale/language", std::wstring()));
  if (account_) {
    // A new user's first window waits for the first configuration; when
    // none is coming, the window shows why at once.
    firstWindowConnection_ = account_->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) {
      if (!event || !features_ || !features_->IsViewWaiting()) return;
      switch (event->kind) {
        case mdl::UserAccountEvent::SignInFailed:
        case mdl::UserAccountEvent::SignedOut:
        case mdl::UserAccountEvent::ConfigurationFailed:
        case mdl::UserAccountEvent::NetworkDisconnected:
        case mdl::UserAccountEvent::NetworkConnectionFailed:
          features_->StartWaitingView();
          break;
        default:
          break;
      }
    });
  }
}

mdl::IViewHost::WindowKind VozeRudivApp::RunningWindow() const {
  return frame_ != nullptr ? StandardWindow : acdView_ != nullptr ? AcdWindow : NoWindow;
}

void VozeRudivApp::SetLayout(int layout) {
  if (frame_ != nullptr) frame_->SetLayout(static_cast<StandardView2::ViewLayout>(layout));
}

void VozeRudivApp::SaveLayout() {
  if (frame_ != nullptr) frame_->SaveLayout();
  if (acdView_ != nullptr) acdView_->SaveLayout();
}

void VozeRudivApp::RestoreLayout() {
  if (frame_ != nullptr) settings::RestoreWindowGeometry(*settings_, frame_->GetViewName(), frame_);
  if (acdView_ != nullptr) acdView_->RestoreLayout();
}

void VozeRudivApp::ShowWindow(bool show) {
  if (acdView_ != nullptr && show) {
    // Docked, the bar is shown where it belongs already.
    acdView_->Show();
    BLOG_INFO(brisol::log_channel::general) << L"ACD view shown";
    return;
  }
  if (frame_ == nullptr) return;
  if (!show) {
    BLOG_INFO(brisol::log_channel::general) << L"Started in the background";
    return;
  }
  frame_->Show();
  frame_->Iconize(false);
  frame_->Raise();
  BLOG_INFO(brisol::log_channel::general) << L"Main window shown";
}

void VozeRudivApp::GrowWindow(int dx, int dy) {
  if (frame_ != nullptr) frame_->SetSize(frame_->GetSize() + wxSize(dx, dy));
}

void VozeRudivApp::CreateServerDialogManagers() {
  // The account's parts of the moment the user opens a dialog.
  auto services = [this] {
    ServerDialogServices s;
    s.settings = settings_.get();
    s.remoteSettings = [this] {
      return account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
    };
    if (account_) {
      s.tickets = account_->GetUserTicketManager();
      s.diversionMappings = account_->GetDiversionMappingManager();
      s.callRouting = account_->GetCallRoutingManager();
    }
    return s;
  };
  diversionDialogs_ = CreateCallDiversionDialogManager(settings_.get(), services);
  callerIdDialogs_ = CreateCallerIdDialogManager(settings_.get(), services);
  shortcutDialogs_ = CreatePresenceShortcutDialogManager(settings_.get(), [this] {
    ShortcutDialogServices s;
    s.settings = settings_.get();
    s.remoteSettings = [this] {
      return account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
    };
    if (account_) s.shortcuts = account_->GetShortcutManager();
    return s;
  });
  scheduleDialogs_ = CreateSchedulePresenceDialogManager(settings_.get(), [this] {
    ScheduleDialogServices s;
    s.settings = settings_.get();
    s.remoteSettings = [this] {
      return account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
    };
    if (account_) {
      s.presences = account_->GetPresenceManager();
      s.timeZones = account_->GetTimeZoneManager();
    }
    return s;
  });
}

ActivityMenuServices VozeRudivApp::ContactActivityMenuServices(const std::wstring& displayName) {
  ActivityMenuServices s;
  s.remoteSettings = [this] {
    return account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  };
  if (!account_) return s;
  s.presenceSetter = std::make_unique<PresenceSetter>(*account_);
  s.openCustomActivity = [this](const CustomActivityRequest& request) -> std::shared_ptr<ICustomActivityDialog> {
    if (!account_) return nullptr;
    CustomActivityDialogServices dialog;
    dialog.remoteSettings = [this] {
      return account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
    };
    dialog.settings = settings_.get();
    dialog.tickets = account_->GetUserTicketManager();
    dialog.accountMappings = account_->GetDiversionMappingManager();
    return OpenCustomActivityDialog(_("Custom activity"), request, dialog);
  };
  s.openFuturePresence = [this, displayName](const ActivityContact& contact, bool write, bool activity, bool role,
                                             bool note) {
    SchedulePresenceRights rights;
    rights.mayEdit = write;
    rights.mayChangeActivity = activity;
    rights.mayChangeRole = role;
    rights.mayChangeNote = note;
    scheduleDialogs_->ShowForContact(
        {contact.remoteAddress, displayName.empty() ? contact.remoteAddress : displayName, contact.picture}, rights);
  };
  if (engine_) {
    const boost::weak_ptr<mdl::IHttpManager> http = engine_->GetHttpManager();
    s.makeDiversionManager = [http] { return mdl::diversion::DiversionManager::Create(http); };
    s.makeDiversionMappingManager = [http] { return mdl::diversion::DiversionMappingManager::Create(http); };
  }
  s.serverAddress = settings_ ? settings_->GetString(L"/server/address", L"") : std::wstring();
  if (mdl::IUserTicketManager* tickets = account_->GetUserTicketManager()) {
    s.contactTicket = tickets->GetTicket(mdl::TicketContact);
  }
  return s;
}

void VozeRudivApp::ShowMainWindow(const std::wstring& view) {
  // The first start of a run in the background stays hidden; a start after
  // a new sign-in is the user's own.
  const bool show = !options_.background || startedOnce_;
  startedOnce_ = true;
  if (features_) {
    features_->StartView(view, show);
  } else if (CreateWindow(StandardWindow)) {
    SetLayout(StandardView2::LayoutOfView(view));
    RestoreLayout();
    ShowWindow(show);
  }
}

bool VozeRudivApp::CreateWindow(WindowKind kind) {
  if (kind != StandardWindow && kind != AcdWindow) return false;
  FrameServices services;
  services.settings = settings_.get();
  services.branding = branding_.get();
  services.applicationName = applicationName_;
  services.hasHelpPages = help_ && help_->HasPages();
  services.findLogFile = [this](bool previous) { return FindLogFile(previous); };
  services.account = account_.get();
  services.localCalls = GetLocalCallManager();
  // What the Contacts tab and the history rows place their calls through
  // (without it their call buttons, and Enter on a found contact, did
  // nothing); it outlives the windows.
  services.callManager = callManager_.get();
  if (account_) {
    services.callControl = account_->GetCallControlManager();
    services.ctiCallControl = account_->GetCTICallControlManager();
    services.ctiDevices = account_->GetCTIDeviceInfoManager();
    services.ctiCalls = account_->GetCTICallManager();
    services.myCalls = account_->GetMyCallsManager();
    // The window's refresher asks for the caller id in use again after a
    // change (else its notice names the old one) and with each refresh.
    services.callRouting = account_->GetCallRoutingManager();
    // The Role and Call As menus, and the refresher's diversion and
    // shortcut requests, work with the account's own services, which
    // outlive the window.
    services.personalPresence = account_->GetPersonalPresenceManager();
    services.shortcuts = account_->GetShortcutManager();
    services.diversion = account_->GetDiversionManager();
  }
  // Both through the application's commands, after the menu's handler has
  // returned: Sign out destroys the frame, and a second one while the first
  // is pending is ignored there.
  services.signOut = [this] {
    wxCommandEvent logout(wxEVT_MENU, kCommandLogout);
    wxPostEvent(this, logout);
  };
  services.showOptions = [this](wxWindow*) {
    wxCommandEvent options(wxEVT_MENU, kCommandOptions);
    wxPostEvent(this, options);
  };
  CreateServerDialogManagers();
  services.showActivityDiversions = [this] { diversionDialogs_->ShowDialog(); };
  services.showPresenceShortcuts = [this] { shortcutDialogs_->ShowDialog(); };
  services.showFuturePresence = [this] { scheduleDialogs_->Show(); };
  services.contactActivityMenus = [this](const std::wstring& name) { return ContactActivityMenuServices(name); };
  services.featureManager = features_.get();
  services.playSound = [this](const std::wstring& file) {
    if (alertHandler_) alertHandler_->PlayRemoteCallSound(file);
  };
  services.stopSound = [this] {
    if (alertHandler_) alertHandler_->StopRemoteCallSound();
  };
  // Not inside the notice's own click, as the upgrade prompt's.
  services.startUpgrade = [this] {
    CallAfter([this] {
      if (upgrade_) upgrade_->StartUpgrade();
    });
  };
  services.openServicePage = [this](const std::wstring& title, const std::wstring& url) {
    if (servicesBrowser_) servicesBrowser_->OpenServiceUrl(title, url);
  };
  // After the menu's handler has returned: the change may close the window.
  services.changeView = [this](const std::wstring& view) {
    CallAfter([this, view] {
      if (features_) features_->ChangeView(view);
    });
  };
  StandardViewServices views;
  views.appState = account_ ? account_->GetAppStateManager() : nullptr;
  if (account_) {
    // The window follows each new configuration (its server tabs, the
    // attendant and collaboration pages).
    services.remoteSettingsManager = account_->GetRemoteSettingsManager();
    services.queues = account_->GetQueueManager();
    if (mdl::IMwiManager* mwi = account_->GetMwiManager()) {
      views.messageWaiting = mwi;
      const auto counts = [mwi](void (mdl::IMwiManager::*get)(std::int32_t&, std::int32_t&) const) {
        return [mwi, get] {
          std::int32_t fresh = 0, old = 0;
          (mwi->*get)(fresh, old);
          return MessageCounts{static_cast<unsigned>(std::max(fresh, 0)), static_cast<unsigned>(std::max(old, 0))};
        };
      };
      views.missedCalls = counts(&mdl::IMwiManager::GetMissedCallsMessages);
      views.voicemails = counts(&mdl::IMwiManager::GetVoiceMessages);
      views.faxes = counts(&mdl::IMwiManager::GetFaxMessages);
    }
  }
  views.attendantPageUrl = options_.paUrl;
  views.openChat = [this](mdl::Contact& contact) {
    if (imFrames_) imFrames_->OpenImFrame(contact);
  };
  views.smsFrames = [this]() -> ISmsFrameManager* { return smsFrames_.get(); };
  views.infoMessages = [this] { return infoMessages_.get(); };
  views.sound = engine_ ? engine_->GetSoundSettings() : nullptr;
  WidgetServices widgets;
  widgets.callManager = callManager_.get();
  widgets.tellNotPlaced = [this](const std::wstring& why) { ShowStatus(why); };
  widgets.remoteSettings = [this] {
    return account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  };
  widgets.localesFolder = resources_->GetLocalesFolder();
  widgets.resourcesFolder = resources_->GetUnpackedResourcesFolder();
  widgets.webServerPort = [this]() -> unsigned {
    const auto server = engine_ ? engine_->GetWebServer() : boost::shared_ptr<mdl::webserver::HttpServer>();
    return server ? server->GetPort() : 0u;
  };
  MakeWebWidgetServices();
  // The queue view's call window: its notebook's widget tabs, the
  // collaboration tab first when the configuration switches it on.
  views.widgetTabs = [this, widgets](TabControl* tabs) {
    WidgetTabServices tabServices;
    tabServices.widget = widgets;
    tabServices.remoteSettings = account_ ? account_->GetRemoteSettingsManager() : nullptr;
    tabServices.account = account_.get();
    tabServices.notifications = mdl::NotificationCentre::Instance();
    tabServices.createCollaborationTab = CollaborationTabMaker(*collabServices_);
    return std::make_unique<WidgetTabManager>(tabs, std::move(tabServices));
  };
  // The attendant and collaboration pages are panels of their own; the
  // widgets' and the reseller's, the widget panels.
  views.createWebPage = [this, widgets](const WebPageRequest& request) -> wxWindow* {
    if (request.kind == WebPageRequest::Attendant) return new PAWidgetPanel(request.parent, *paServices_);
    if (request.kind == WebPageRequest::Collaboration) return new RudoveWidgetPanel(request.parent, *collabServices_);
    return CreateWebPage(request, widgets);
  };
  views.reloadAttendantPage = [](wxWindow* page) {
    if (auto* pa = dynamic_cast<PAWidgetPanel*>(page)) pa->Reload();
  };
  views.followUnreadChats = [](wxWindow* page, std::function<void(unsigned int)> showCount) {
    auto* collaboration = dynamic_cast<RudoveWidgetPanel*>(page);
    if (!collaboration) return;
    collaboration->ConnectOnUnreadCountsChanged([showCount](RudoveWidgetPanel* panel) {
      showCount(static_cast<unsigned int>(std::max(0, panel->GetUnreadChatCount())));
    });
  };
  views.followAttendantKeyBindings = [](wxWindow* page) {
    if (auto* pa = dynamic_cast<PAWidgetPanel*>(page)) pa->ConnectKeyBindingChanges();
  };
  views.checkCollaborationAlive = [](wxWindow* page) {
    if (auto* collaboration = dynamic_cast<RudoveWidgetPanel*>(page)) collaboration->CheckRudoveAlive();
  };
  if (kind == AcdWindow) {
    AcdViewServices acd;
    acd.callWindow = std::move(views);
    acd.activeCall.localCalls = services.localCalls;
    acd.activeCall.callManager = callManager_.get();
    acdView_ = new AcdView(std::move(services), std::move(acd));
    acdView_->Construct();
    acdView_->Bind(wxEVT_CLOSE_WINDOW, &VozeRudivApp::OnAcdViewClose, this);
    SetTopWindow(acdView_);
    SetExitOnFrameDelete(true);
    return true;
  }
  frame_ = new StandardView2(std::move(services), std::move(views));
  frame_->Construct();
  frame_->Bind(wxEVT_CLOSE_WINDOW, &VozeRudivApp::OnFrameClose, this);
  if (!engine_) {
    frame_->ShowStatus(L"The engine did not start (see the log).");
  }
  SetTopWindow(frame_);
  SetExitOnFrameDelete(true);
  return true;
}

void VozeRudivApp::OnAcdViewClose(wxCloseEvent& event) {
  if (acdView_ != nullptr && (acdView_->IsClosing() || !event.CanVeto())) {
    BLOG_INFO(brisol::log_channel::general) << L"ACD view closed";
    acdView_ = nullptr;
  }
  event.Skip();
}

void VozeRudivApp::OnFrameClose(wxCloseEvent& event) {
  // The frame itself saves its place, and puts itself away unless it ends.
  if (frame_->IsClosing() || !event.CanVeto()) {
    BLOG_INFO(brisol::log_channel::general) << L"Main window closed";
    frame_ = nullptr;
  } else {
    BLOG_INFO(brisol::log_channel::general) << L"Main window put away";
    TellHowTheWindowComesBack();
    // A window put away may be left so until the session ends: what is
    // logged so far reaches the file now.
    if (logging_) logging_->FlushLogFiles();
  }
  event.Skip();
}

}  // namespace gui
