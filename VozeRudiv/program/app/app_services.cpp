// What follows the account: the call services, the message windows, the tray and the upgrade.
#include <stdexcept>

#include <wx/utils.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "calls/alerts/alert_handler.h"
#include "calls/call_list/caller_lookup.h"
#include "calls/call_manager/call_manager.h"
#include "calls/external_apps/external_application_launcher.h"
#include "calls/info_messages/info_message_manager.h"
#include "calls/remote_personal_calls/remote_personal_call_handler.h"
#include "calls/services/answer_with_enter.h"
#include "calls/services/desktop_notifier.h"
#include "calls/services/incoming_call_notices.h"
#include "calls/services/mute_state_resetter.h"
#include "calls/services/unstarted_call_notice.h"
#include "contacts/contact_list/contact_list_window.h"
#include "engine/contact/contact_number_search.h"
#include "engine/contact/list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/http/http_request.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/root/engine.h"
#include "engine/sms/isms_manager.h"
#include "engine/useraccount/user_account.h"
#include "messaging/chat_window/im_frame_manager.h"
#include "messaging/chat_window/presentity_chat_presence.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "platform/user_folders.h"
#include "program/app/vozerudiv_app.h"
#include "program/tray/task_bar_icon.h"
#include "program/tray/task_bar_icon_manager.h"
#include "program/upgrade/packagekit_installer.h"
#include "program/upgrade/software_upgrade.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "settings/settings_operations.h"
#include "ui/base/resource_loader.h"
#include "ui/call_device/call_device_look.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "window/standard_view/standard_view2.h"

namespace gui {

namespace {

// Set once the user was told that the desktop shows no tray icon.
const wchar_t* const kNoTrayToldKey = L"/general/no-tray-notice-shown";
const wchar_t* const kComesBackToldKey = L"/general/window-comes-back-told";

}  // namespace

void VozeRudivApp::StartCallServices() {
  // Made anew each time this step runs; the old one goes.
  callManager_ = std::make_unique<mdl::CallManager>(mdl::CallManager::ApplicationServices());
  mdl::ILocalCallManager* calls = GetLocalCallManager();
  if (!calls) {
    BLOG_WARNING(brisol::log_channel::general) << L"No local calls: the call services wait for an account";
    return;
  }
  muteStateResetter_ = std::make_unique<MuteStateResetter>(
      *calls, [this]() -> mdl::ISoundSettings* { return engine_ ? engine_->GetSoundSettings() : nullptr; });
  remotePersonalCalls_.reset();
  if (mdl::IMyCallsManager* myCalls = account_ ? account_->GetMyCallsManager() : nullptr) {
    // With call control on, the server's calls have their own rows, whose
    // notices say it; the server's calls are followed all the same, so
    // that a dialog of one of them adds no second notice.
    const bool callControl = settings::IsCallControlEnabled(*settings_);
    remotePersonalCalls_ = std::make_unique<RemotePersonalCallHandler>(
        *myCalls, [this]() -> mdl::IRemoteSettings* { return account_ ? account_->GetRemoteSettings().get() : nullptr; },
        account_->GetCTICallManager(), account_->GetCTIDeviceInfoManager(), !callControl);
  }
  answerWithEnter_.reset();
  answerWithEnter_ = std::make_unique<AnswerWithEnter>(
      *calls, [this] { return settings::GetAnswerWithEnter(*settings_, *branding_); });
  incomingCallNotices_.reset();
  if (!notifier_) notifier_ = std::make_unique<DesktopNotifier>(applicationName_, L"vozerudiv");
  ShowNoTrayNotice();
  callerLookup_.reset();
  callerSearch_ = std::make_shared<mdl::ContactNumberSearch>(*account_);
  callerLookup_ = std::make_shared<CallerLookup>(callerSearch_.get(), mdl::GlibTimerSource());
  // The window in front shows the call already; the desktop shows it when
  // the user is elsewhere.
  incomingCallNotices_ = std::make_unique<IncomingCallNotices>(
      *calls, *notifier_, [this] { if (alertHandler_) alertHandler_->BringToFront(1); },
      [this] { return frame_ == nullptr || !frame_->IsShown() || !frame_->IsActive(); },
      [lookup = std::weak_ptr<CallerLookup>(callerLookup_)](const std::wstring& number,
                                                            std::function<void(const std::wstring&)> found) {
        const auto live = lookup.lock();
        if (!live) return std::shared_ptr<void>();
        const auto named = [found](const CallerLookup::Results& results) {
          if (!results.empty()) found(results.begin()->second.displayName);
        };
        const CallerLookup::Results known = live->GetLocalName(number);
        if (!known.empty()) {
          named(known);
          return std::shared_ptr<void>();
        }
        return std::shared_ptr<void>(std::make_shared<CallerLookup::Connection>(live->ReverseLookup(
            number, [named](const std::wstring&, unsigned, const CallerLookup::Results& results) { named(results); })));
      });
  unstartedCallNotice_.reset();
  unstartedCallNotice_ = std::make_unique<UnstartedCallNotice>(*calls, mdl::LiveAidManager::GetShared());
  // The old launcher lets go of the calls before the new one takes them.
  externalApplications_.reset();
  externalApplications_ = std::make_unique<mdl::ExternalApplicationLauncher>(*settings_, calls);
}

void VozeRudivApp::StartMessageWindows() {
  // Made anew each time this step runs; the old ones go, their windows stay.
  imFrames_.reset();
  infoMessages_.reset();
  smsFrames_.reset();
  if (!account_ || !account_->GetImManager()) {
    BLOG_WARNING(brisol::log_channel::general) << L"No instant messages: the chat windows wait for an account";
    return;
  }
  ChatServices chat;
  chat.settings = settings_.get();
  chat.alertHandler = alertHandler_;
  chat.remoteSettings = [this] {
    return account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  };
  chat.referenceWindow = [this]() -> wxWindow* { return frame_; };
  // The peer's presence from the account's contact list, looked up when the
  // window opens: its own entries and the contact list server's (where the
  // colleagues of a server-kept list are).
  const auto listed = [this] {
    mdl::IContactListManager* list = account_ ? account_->GetContactListManager() : nullptr;
    mdl::ListContacts all = list ? list->GetLocalContacts() : mdl::ListContacts();
    if (list) {
      for (const auto& remote : list->GetRemoteContacts()) all.push_back(remote);
    }
    return all;
  };
  chat.presence = [listed](const boost::shared_ptr<mdl::Contact>& peer) { return FindChatPresence(peer, listed()); };
  chat.listedContact = [listed](const boost::shared_ptr<mdl::Contact>& peer) -> boost::shared_ptr<mdl::Contact> {
    return FindListedContact(peer, listed());
  };
  // The head of the window: the call goes as any call from the window does,
  // with the device the dial buttons show; the SMS as from the contact list.
  chat.call = [this](const boost::shared_ptr<mdl::Contact>& peer) {
    if (callManager_ && peer) callManager_->Create(peer->GetRemoteId().GetNameAddr());
  };
  chat.callDevice = [this] {
    const auto remote = account_ ? account_->GetRemoteSettings() : nullptr;
    return LookOfCallDevice(settings_.get(), remote && remote->IsCtiv5Enabled(),
                            account_ ? account_->GetCTIDeviceInfoManager() : nullptr);
  };
  chat.smsStarted = [this] {
    mdl::ISmsManager* manager = account_ ? account_->GetSmsManager() : nullptr;
    return smsFrames_ && manager && manager->IsRunning();
  };
  chat.sendSms = [this](const boost::shared_ptr<mdl::Contact>& peer) {
    if (smsFrames_ && peer) smsFrames_->OpenSmsFrame(peer, std::wstring(), std::wstring());
  };
  chat.phoneLabels = [this]() -> mdl::labels::IPhoneLabelManager* {
    return account_ ? account_->GetPhoneLabelManager() : nullptr;
  };
  SmsServices sms;
  sms.settings = settings_.get();
  sms.smsManager = [this]() -> mdl::ISmsManager* { return account_ ? account_->GetSmsManager() : nullptr; };
  sms.remoteSettings = chat.remoteSettings;
  sms.phoneLabels = [this]() -> mdl::labels::IPhoneLabelManager* {
    return account_ ? account_->GetPhoneLabelManager() : nullptr;
  };
  // A contact row dragged onto an SMS window, by the address it carries.
  sms.findContact = [this](const std::wstring& id) -> boost::shared_ptr<mdl::Contact> {
    mdl::IContactListManager* list = account_ ? account_->GetContactListManager() : nullptr;
    return list ? ContactListWindow::FindDraggedContact(*list, id) : nullptr;
  };
  InfoMessageServices info;
  info.settings = settings_.get();
  info.sms = sms;
  imFrames_ = std::make_unique<ImFrameManager>(account_->GetImManager(), std::move(chat));
  smsFrames_ = std::make_unique<SmsFrameManager>(std::move(sms));
  infoMessages_ = std::make_unique<InfoMessageManager>(*account_, std::move(info));
}

void VozeRudivApp::StartTrayIcon() {
  TaskBarIconManager::Services services;
  services.applicationName = applicationName_;
  services.account = [this] { return account_.get(); };
  services.localCalls = [this] { return GetLocalCallManager(); };
  services.sound = [this]() -> mdl::ISoundSettings* { return engine_ ? engine_->GetSoundSettings() : nullptr; };
  services.activities = [this] {
    const auto remote = account_ ? account_->GetRemoteSettings() : nullptr;
    return remote ? remote->GetActivities() : mdl::IRemoteSettings::Activities();
  };
  services.currentActivity = [this] {
    auto* presence = account_ ? account_->GetPersonalPresenceManager() : nullptr;
    return presence ? presence->GetActivity().id : std::wstring();
  };
  services.setActivity = [this](const std::wstring& id) {
    auto* presence = account_ ? account_->GetPersonalPresenceManager() : nullptr;
    if (presence) presence->SetActivity(id, mdl::presence::kAvailabilityNotGiven, false, boost::posix_time::ptime(), false);
  };
  services.loadIcon = [this](const std::wstring& name) {
    return resources_->GetIcon(name, wxBITMAP_TYPE_ICO, wxDefaultCoord, wxDefaultCoord);
  };
  services.createIcon = [](TaskBarIconManager& manager) -> std::unique_ptr<ITrayIcon> {
    return std::make_unique<TaskBarIcon>(manager);
  };
  services.trayAvailable = [] { return TaskBarIcon::IsTrayAvailable(); };
  // Told once for the user, on the desktop (the window's status line is
  // soon replaced); the log says it at every start.
  services.sayNoTray = [this](const std::wstring& text) {
    if (settings_->GetBool(kNoTrayToldKey, false)) return;
    noTrayNotice_ = text;
    ShowNoTrayNotice();
  };
  services.notifier = [this] { return notifier_.get(); };
  services.timers = &mdl::GlibTimerSource();
  tray_ = std::make_unique<TaskBarIconManager>(std::move(services));
  tray_->Start();
}

void VozeRudivApp::ShowNoTrayNotice() {
  // The notifier comes with the call services, after the tray.
  if (noTrayNotice_.empty() || !notifier_) return;
  if (notifier_->ShowNotice(applicationName_, noTrayNotice_) != 0) settings_->SetString(kNoTrayToldKey, L"1");
  noTrayNotice_.clear();
}

void VozeRudivApp::TellHowTheWindowComesBack() {
  // With a tray icon its double click opens the window.
  if (TaskBarIcon::IsTrayAvailable()) return;
  BLOG_INFO(brisol::log_channel::general) << L"No tray icon to bring the window back: it is minimised";
  if (settings_->GetBool(kComesBackToldKey, false) || !notifier_) return;
  std::wstring filled = wxGetTranslation(
                             L"%1% keeps running with its window minimised. To bring the window back, start %1% "
                             L"again from your desktop's menu, or choose it in the list of windows (Alt+Tab). File "
                             L"> Exit ends it.")
                             .ToStdWstring();
  for (std::size_t at; (at = filled.find(L"%1%")) != std::wstring::npos;) filled.replace(at, 3, applicationName_);
  if (notifier_->ShowNotice(applicationName_, filled) != 0) settings_->SetString(kComesBackToldKey, L"1");
}

void VozeRudivApp::OnCommandOpen(wxCommandEvent&) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Open the main window";
  if (frame_ == nullptr) return;
  frame_->Show();
  frame_->Iconize(false);
  frame_->Raise();
}

void VozeRudivApp::CreateUpgrade() {
  mdl::SoftwareUpgrade::Services services;
  services.version = brisol::Utf8ToWide(settings_->GetClientVersion());
  services.prompt = [this](const std::wstring& text, bool required) {
    // The desktop's notice tells it; the live aid notice is where the user
    // answers.
    if (tray_) tray_->ShowBalloon(applicationName_, text, 30000, required ? 0x200 : 0x800);
    upgradePrompt_ = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidManager::GetShared(), mdl::LiveAidItem::MessageType,
                                                        mdl::LiveAidItem::AlwaysClosable);
    upgradePrompt_->AddMember(text);
    if (required) upgradePrompt_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
    upgradePrompt_->AddMember(wxGetTranslation(L"Install now").ToStdWstring()).ConnectOnClicked([this] {
      BLOG_INFO(brisol::log_channel::general) << L"Handle click on the upgrade";
      // Not inside the notice's own click.
      CallAfter([this] {
        if (upgrade_) upgrade_->StartUpgrade();
      });
    });
    // Closed by the user: the upgrade is told, after the notice's own
    // close, so that it can ask again tomorrow.
    upgradePromptClosed_ = upgradePrompt_->ConnectOnTerminated([this, closed = upgradePrompt_.get()] {
      CallAfter([this, closed] {
        if (upgrade_ && upgradePrompt_.get() == closed) upgrade_->OnPromptGone();
      });
    });
    upgradePrompt_->Show();
  };
  services.dropPrompt = [this] {
    upgradePromptClosed_.reset();
    upgradePrompt_.reset();
  };
  services.makeRequest = [this](const std::wstring& url) -> std::unique_ptr<mdl::IHttpRequest> {
    if (!account_) throw std::runtime_error("No account to download with");
    return std::make_unique<mdl::MemHttpRequest>(*account_, url, mdl::HttpRequestBase::SuccessCallback(),
                                                 mdl::HttpRequestBase::FailureCallback());
  };
  services.downloadUrl = [this] {
    const auto remote = account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
    return remote ? remote->GetUpgradeDownloadUrl() : std::wstring();
  };
  services.publicKey = [this] {
    return brisol::WideToUtf8(settings_->GetString(L"/general/upgrade-public-key", L""));
  };
  services.openBrowser = [](const std::wstring& url) {
    wxBusyCursor busy;
    wxLaunchDefaultBrowser(url);
  };
  services.notify = [](const std::wstring& title, const std::wstring& details, bool failure) {
    auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, mdl::LiveAidItem::CloseByType);
    notice->AddMember(title);
    if (failure) notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
    if (!details.empty()) notice->SetMoreInfoUrl(details);
    mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime, 0);
  };
  packageInstaller_ = std::make_unique<mdl::PackageKitInstaller>();
  services.installer = packageInstaller_.get();
  services.folder = platform::DataFolder() / "upgrade";
  upgrade_ = std::make_unique<mdl::SoftwareUpgrade>(std::move(services));
}

}  // namespace gui
