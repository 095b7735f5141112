#include "program/app/vozerudiv_app.h"

#include <glib-unix.h>
#include <signal.h>

#include <chrono>

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <iostream>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <boost/log/core/core.hpp>
#include <boost/make_shared.hpp>

#include "dialogs/sign_in/sign_in_flow.h"
#include "calls/alerts/alert_handler.h"
#include "ui/base/app_commands.h"
#include "program/app/log_to_boost.h"
#include "ui/base/menu_images.h"
#include "program/app/modal_dialogs.h"
#include "program/app/page_contact_actions.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/addressbook/eds_contact_store.h"
#include "engine/diversion/diversion_mapping_manager.h"
#include "engine/diversion/diversion_manager.h"
#include "presence/custom_activity_dialog/custom_activity_dialog.h"
#include "engine/cti/icti_call_channel.h"
#include "engine/cti/icti_call_manager.h"
#include "presence/presence_setter/presence_setter.h"
#include "program/app/program_exit.h"
#include "ui/base/resource_loader.h"
#include "program/app/headset_start.h"
#include "program/app/rpc_start.h"
#include "headset/headset_integration.h"
#include "ui/base/service_locator.h"
#include "settings/settings_operations.h"
#include "program/app/web_server_options.h"
#include "calls/call_manager/call_manager.h"
#include "calls/services/answer_with_enter.h"
#include "calls/services/assert_handler.h"
#include "calls/services/desktop_notifier.h"
#include "calls/services/dtmf_sender.h"
#include "calls/services/incoming_call_notices.h"
#include "calls/services/mute_state_resetter.h"
#include "contacts/contact_list/contact_list_window.h"
#include "program/crash_report/crash_report.h"
#include "calls/external_apps/external_application_launcher.h"
#include "engine/http/http_request.h"
#include "program/feature_manager/feature_manager.h"
#include "program/upgrade/packagekit_installer.h"
#include "program/upgrade/software_upgrade.h"
#include "program/help/help_manager.h"
#include "program/remote_control/app_remote.h"
#include "program/remote_control/app_remote_bus_object.h"
#include "ui/base/window_geometry.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/program_look.h"
#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/uuid.h"
#include "engine/mwi/imwi_manager.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/engine_version.h"
#include "engine/account/user_account_event.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/server_chain_check.h"
#include "engine/useraccount/user_account.h"
#include "window/frame/about_dialog.h"
#include "ui/base/call_device_look.h"
#include "ui/base/command_ids.h"
#include "messaging/chat_window/im_frame_manager.h"
#include "messaging/chat_window/presentity_chat_presence.h"
#include "engine/contact/list_contact.h"
#include "engine/contact/remote_list_contact.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/sms/isms_manager.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "calls/info_messages/info_message_manager.h"
#include "window/acd_view/acd_view.h"
#include "window/standard_view/standard_view2.h"
#include "web/collaboration/collaboration_tab.h"
#include "web/collaboration/rudove_widget_panel.h"
#include "web/attendant_page/pa_widget_panel.h"
#include "program/app/web_pages.h"
#include "engine/webquery/call_service.h"
#include "engine/webserver/http_server.h"
#include "program/single_instance/instance_channel.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "platform/isecurity.h"
#include "platform/platform_utils.h"
#include "platform/user_folders.h"
#include "dialogs/preferences/preference_dialog.h"
#include "calls/dial_key/dial_key.h"
#include "calls/remote_personal_calls/remote_personal_call_handler.h"
#include "dialogs/server_settings/dialog_managers.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "program/tray/task_bar_icon.h"
#include "program/tray/task_bar_icon_manager.h"
#include "web/services_browser/services_browser.h"
#include "web/engine/web_engine.h"

namespace gui {
namespace fs = boost::filesystem;

namespace {

int g_exitCodeOfEndedStart = -1;

// Set once the user was told that the desktop shows no tray icon.
const wchar_t* const kNoTrayToldKey = L"/general/no-tray-notice-shown";

void Waits(const wchar_t* step) {
  BLOG_INFO(brisol::log_channel::general) << step << L": waits for its part of the program";
}

}  // namespace

VozeRudivApp::VozeRudivApp(AppOptions options, std::vector<std::wstring> arguments)
    : options_(std::move(options)), arguments_(std::move(arguments)) {
  RegisterAppServices(this, this);
}

VozeRudivApp::~VozeRudivApp() {
  // Records written after the application (static destructors) must not
  // reach a handler bound to it.
  boost::log::core::get()->set_exception_handler(boost::log::core::exception_handler_type());
  RegisterAppServices(nullptr, nullptr);
}

int VozeRudivApp::ExitCodeOfEndedStart() { return g_exitCodeOfEndedStart; }

bool VozeRudivApp::Initialize(int& argc, wxChar** argv) {
  // Runs inside the core's catch block, on the thread that logged.
  boost::log::core::get()->set_exception_handler([this] {
    try {
      throw;
    } catch (const std::exception& e) {
      OnLoggingFailure(e.what());
    } catch (...) {
      OnLoggingFailure("unknown error");
    }
  });
  // The first GTK client of an X server looks for its best GL visual (later
  // clients read the choice back from the server), and that maps the system's
  // GL driver, Mesa's with libLLVM (some 45 MB), into a program whose windows
  // draw nothing with GL; pages of the web engine draw in processes of their
  // own. A GDK_GL the user gave stays, and ours is gone once the toolkit has
  // read it, so that no program started from here inherits it.
  const bool glOffHere = std::getenv("GDK_GL") == nullptr && setenv("GDK_GL", "disable", 0) == 0;
  const bool initialized = wxApp::Initialize(argc, argv);
  if (glOffHere) unsetenv("GDK_GL");
  return initialized;
}

void VozeRudivApp::OnLoggingFailure(const std::string& what) {
  if (loggingFailureReported_.exchange(true)) {
    return;
  }
  // The log itself is what failed: tell the terminal now and the window on
  // the GUI thread.
  std::cerr << "Log files cannot be written: " << what << std::endl;
  CallAfter([this, text = brisol::Utf8ToWide(what)] {
    if (frame_ != nullptr) {
      frame_->ShowStatus(L"Log files cannot be written: " + text);
    }
  });
}

bool VozeRudivApp::OnInit() {
  OpenSettings();
  StartLogging();
  LogLoadFilter();
  InstallLoggingAssertHandler();
  BLOG_INFO(brisol::log_channel::general) << L"Starting " << applicationName_ << L" "
                                          << brisol::Utf8ToWide(settings_->GetClientVersion());
  if (!KeepToOneInstance()) {
    g_exitCodeOfEndedStart = 0;
    return false;
  }
  EnableMenuImages();
  // GTK reads PNG pictures by itself; the windows' icon file (ICO) needs
  // wx's own reader, without which every window is left without its icon.
  wxInitAllImageHandlers();
  resources_ = std::make_unique<ResourceLoader>(ResourceLoader::DefaultFolder());
  BLOG_INFO(brisol::log_channel::general) << L"Resources in " << resources_->GetUnpackedResourcesFolder();
  wxTranslations* translations = new wxTranslations;
  wxTranslations::Set(translations);
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(resources_->GetLocalesFolder());
  StoreInstanceId();
  settings_->DeleteLegacyProtectedValues();
  StartEngine();
  gui::InstallProgramLook();

  alertHandler_ = boost::make_shared<mdl::AlertHandler>(mdl::AlertHandler::ApplicationServices());
  StartWebEngine();

  Bind(wxEVT_MENU, &VozeRudivApp::OnCommandExit, this, kCommandExit);
  Bind(wxEVT_MENU, &VozeRudivApp::OnCommandHelp, this, kCommandHelp);
  Bind(wxEVT_MENU, &VozeRudivApp::OnCommandAbout, this, kCommandAbout);
  Bind(wxEVT_MENU, &VozeRudivApp::OnLogout, this, kCommandLogout);
  Bind(wxEVT_MENU, &VozeRudivApp::OnCommandOptions, this, kCommandOptions);
  Bind(wxEVT_MENU, &VozeRudivApp::OnCommandOpen, this, TaskBarIconManager::kOpen);
  Bind(wxEVT_MENU, &VozeRudivApp::OnCollectDiagnostics, this, cmd::kCollectDiagnostics);
  Bind(wxEVT_MENU, &VozeRudivApp::OnEmailDiagnostics, this, cmd::kEmailDiagnosticsCurrent);
  Bind(wxEVT_MENU, &VozeRudivApp::OnEmailDiagnostics, this, cmd::kEmailDiagnosticsPrevious);
  Bind(wxEVT_MENU, &VozeRudivApp::OnOpenDiagnosticsFolder, this, cmd::kOpenDiagnosticsFolder);
  Bind(wxEVT_MENU, &VozeRudivApp::OnOpenServerPage, this, cmd::kLegalInformation);
  Bind(wxEVT_MENU, &VozeRudivApp::OnOpenServerPage, this, cmd::kPrivacyPolicy);
  // The desktop's address books are read by a helper process: their client
  // library (Evolution Data Server's) brings libsoup 3, which aborts any
  // process that also holds the web engine's libsoup 2 (WebKitGTK 4.0, the
  // flavour wx's web view links). Before the account, whose searches use it.
  // The switch for the books also puts the program's Evolution module in
  // place for the user, named by the program's branding.
  mdl::addressbook::UseAddressBooksForContactSearch(
      std::string(), (ResourceLoader::DefaultFolder() / "appsettings.dat").string());
  CreateAccount();
  CreateFeatureManager();
  CreateHelp();
  StartTrayIcon();
  CreateProgramExit();
  CreateDialKey();
  // Before the first window: the sign-in dialog may be up for long, and a
  // signal must end the program from there too.
  InstallSignalHandlers();
  ActivationDialog::Services services;
  services.settings = settings_.get();
  services.branding = branding_.get();
  if (engine_) services.http = engine_->GetHttpManager();
  SignInFlow::Hooks hooks;
  hooks.closeMainWindow = [this] { CloseMainWindow(); };
  hooks.startMainWindow = [this](const std::wstring& view) { ShowMainWindow(view); };
  hooks.exit = [this] {
    wxCommandEvent exit(wxEVT_MENU, kCommandExit);
    wxPostEvent(this, exit);
  };
  signIn_ = std::make_unique<SignInFlow>(services, account_, std::move(hooks), mdl::GlibTimerSource());
  // The sign-in dialog may wait long for the user: what came before it goes
  // to disk now.
  logging_->FlushLogFiles();
  if (!signIn_->SignInAtStartUp()) {
    ExitCleanUp();
    g_exitCodeOfEndedStart = 0;
    return false;
  }
  StartCallServices();
  StartMessageWindows();
  Waits(L"GUI managers");

  ShowMainWindow(settings_->GetString(L"/general/view", L"Standard2"));
  OfferRemoteControl();
  if (!options_.callUri.empty()) {
    HandleCallRequest(options_.callUri);
  }

  CallAfter([this] {
    headsets_ = StartHeadsetIntegration(options_);
    StartRpcServer(account_, *settings_, options_.rpcPort);
    BLOG_INFO(brisol::log_channel::general) << L"Start-up done";
    logging_->FlushLogFiles();
  });
  return true;
}

void VozeRudivApp::LogLoadFilter() {
  for (const std::string& name : loadFilter_.dropped) {
    BLOG_WARNING(brisol::log_channel::general) << L"The library " << brisol::Utf8ToWide(name)
                                               << L" of hooks/exclude-hooks is one the program needs: not refused";
  }
  if (!loadFilter_.failure.empty()) {
    BLOG_ERROR(brisol::log_channel::general) << L"VozeRudivApp::Initialize. Exception caught: "
                                             << brisol::Utf8ToWide(loadFilter_.failure);
  } else if (loadFilter_.active) {
    BLOG_INFO(brisol::log_channel::general) << L"Library-load filter active";
  }
}

void VozeRudivApp::OpenSettings() {
  branding_ = std::make_unique<AppSettings>(ResourceLoader::DefaultFolder() / "appsettings.dat");
  settings_ = boost::make_shared<mdl::SettingsManager>(mdl::DefaultSettingsLocation(), mdl::CreateSecurity());
  settings::ApplyChoicesForThisStart(*settings_);
  applicationName_ = branding_->GetApplicationName();
  if (!options_.activationHost.empty()) {
    branding_->SetActivationHostOverride(options_.activationHost);
  }
  if (!options_.useActivation.empty()) {
    branding_->SetUseActivationOverride(options_.useActivation);
  }
  if (!options_.paUrl.empty()) {
    branding_->SetPaUrlOverride(options_.paUrl);
  }
}

void VozeRudivApp::StartLogging() {
  // Reports now carry the branding's name and the version; those of it
  // beyond two weeks, or beyond the ten newest, go.
  try {
    const std::string name = brisol::WideToUtf8(branding_->GetAsciiApplicationName());
    crashreport::Install(crashreport::DefaultFolder(), name, settings_->GetClientVersion());
    crashreport::Prune(crashreport::DefaultFolder(), name, std::chrono::system_clock::now());
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::general) << L"No crash reports: " << brisol::Utf8ToWide(e.what());
  }
  logFolder_ = (platform::StateFolder() / "logs").wstring();
  logging_ = brisol::Logging::Instance();
  // Log files only while the user collects diagnostics (Help > Diagnostics).
  if (settings_->GetBool(L"/diagnostics/enable-debug-logs", false)) {
    loggingFailureReported_ = false;
    logging_->EnableFileOutput(logFolder_, branding_->GetAsciiApplicationName(),
                               brisol::WideToUtf8(applicationName_ + L" " +
                                                  brisol::Utf8ToWide(settings_->GetClientVersion())));
  }
  delete wxLog::SetActiveTarget(new LogToBoost);
}

void VozeRudivApp::ApplyDiagnosticLogging(bool enabled) {
  gui::SetupDebugLoggingStatus status;
  if (enabled) {
    // A failure of the files is told again from now on.
    loggingFailureReported_ = false;
    logging_->EnableFileOutput(logFolder_, branding_->GetAsciiApplicationName(),
                               brisol::WideToUtf8(applicationName_ + L" " +
                                                  brisol::Utf8ToWide(settings_->GetClientVersion())));
    BLOG_INFO(brisol::log_channel::general) << L"Diagnostic logging on";
    status = {gui::SetupDebugLoggingStatus::Enabled, logFolder_};
  } else {
    BLOG_INFO(brisol::log_channel::general) << L"Diagnostic logging off";
    logging_->DisableFileOutput();
    // What was collected goes with it (see the README's "Log files").
    const bool removed = logging_->RemoveLogFiles(logFolder_, branding_->GetAsciiApplicationName());
    status = {removed ? gui::SetupDebugLoggingStatus::DisabledAndRemoved : gui::SetupDebugLoggingStatus::DisabledFilesLeft,
              logFolder_};
  }
  if (engine_) engine_->SetSipStackLogging(enabled);
  if (frame_ != nullptr) frame_->OnDiagnosticLoggingEnabled(status, enabled);
}

void VozeRudivApp::OnCollectDiagnostics(wxCommandEvent&) {
  const bool enabled = !settings_->GetBool(L"/diagnostics/enable-debug-logs", false);
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Collect diagnostics " << (enabled ? L"on" : L"off");
  settings_->SetString(L"/diagnostics/enable-debug-logs", enabled ? L"1" : L"0");
  ApplyDiagnosticLogging(enabled);
}

void VozeRudivApp::OnEmailDiagnostics(wxCommandEvent& event) {
  const bool previous = event.GetId() == cmd::kEmailDiagnosticsPrevious;
  if (!previous) logging_->FlushLogFiles();
  const std::wstring file = FindLogFile(previous);
  if (file.empty()) {
    ShowStatus(L"There are no diagnostics files to send.");
    return;
  }
  // The desktop's own mail program, with the file attached: the user
  // chooses the address and sends it.
  const std::string subject = brisol::WideToUtf8(applicationName_ + L" diagnostics");
  const std::string attachment = brisol::WideToUtf8(file);
  const char* const argv[] = {"xdg-email", "--subject", subject.c_str(), "--attach", attachment.c_str(), nullptr};
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Email diagnostics file " << file;
  if (wxExecute(argv, wxEXEC_ASYNC) <= 0) ShowStatus(L"No mail program could be started (xdg-email).");
}

void VozeRudivApp::OnOpenDiagnosticsFolder(wxCommandEvent&) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Open the diagnostics folder " << logFolder_;
  if (!wxLaunchDefaultApplication(wxString(logFolder_))) ShowStatus(L"The diagnostics folder cannot be opened.");
}

void VozeRudivApp::OnOpenServerPage(wxCommandEvent& event) {
  const bool legal = event.GetId() == cmd::kLegalInformation;
  const auto remote = account_ ? account_->GetRemoteSettings() : nullptr;
  const std::wstring url = remote ? (legal ? remote->GetLegalUrl() : remote->GetPrivacyUrl()) : std::wstring();
  BLOG_INFO(brisol::log_channel::userinteraction) << (legal ? L"Open legal information " : L"Open privacy policy ")
                                                  << url;
  // The entry is there only while the configuration names the page.
  if (url.empty()) return;
  if (!wxLaunchDefaultBrowser(url)) ShowStatus(L"The page cannot be opened: " + url);
}

void VozeRudivApp::ShowStatus(const std::wstring& text) {
  BLOG_INFO(brisol::log_channel::general) << text;
  if (frame_ != nullptr) frame_->ShowStatus(text);
}

bool VozeRudivApp::KeepToOneInstance() {
  if (options_.noSingleInstanceCheck) {
    BLOG_INFO(brisol::log_channel::general) << L"Single instance check skipped";
    return true;
  }
  instance_ = CreateSessionBusInstanceChannel();
  if (!instance_) {
    instance_ = CreateLocalSocketInstanceChannel();
  }
  const auto claim =
      instance_->ClaimOrForward(arguments_, [this](const std::vector<std::wstring>& forwarded) { OnForwarded(forwarded); });
  switch (claim) {
    case IInstanceChannel::Claim::owned:
      BLOG_INFO(brisol::log_channel::general) << L"This is the running instance (" << instance_->Describe() << L")";
      return true;
    case IInstanceChannel::Claim::forwarded:
      BLOG_INFO(brisol::log_channel::general) << L"Command line handed to the running instance ("
                                              << instance_->Describe() << L"); ending";
      instance_.reset();
      logging_->Close();
      return false;
    case IInstanceChannel::Claim::failed:
      break;
  }
  BLOG_ERROR(brisol::log_channel::general) << L"Single instance check failed (" << instance_->Describe()
                                           << L"): starting anyway";
  instance_.reset();
  return true;
}

void VozeRudivApp::StoreInstanceId() {
  if (settings_->GetString(L"/server/instance", std::wstring()).empty()) {
    settings_->SetString(L"/server/instance", L"<urn:uuid:" + mdl::GenerateUuid() + L">");
  }
}

void VozeRudivApp::StartEngine() {
  try {
    auto engine = boost::make_shared<mdl::Engine>(settings_);
    engine->SetSipStackLogging(settings_->GetBool(L"/diagnostics/enable-debug-logs", false));
    engine->SetCertificateDirectory((fs::path(settings_->GetDataDirectory(false)) / "certs").wstring());
    engine->SetUserAgentString(brisol::WideToUtf8(applicationName_) + "/" + settings_->GetClientVersion() +
                               " (Linux)");
    mdl::EngineOptions options;
    options.validateCertificates = settings_->GetBool(L"/ssl/validate-certificates", true);
    // The first SIP port (TCP; TLS on the next): the desk may keep 5060 for
    // another phone, or run a second program beside this one.
    const int sipPort = settings_->GetInt(L"/server/sip-port", options.sipPort);
    if (sipPort >= 1 && sipPort <= 65534) {
      options.sipPort = static_cast<std::uint16_t>(sipPort);
    } else {
      BLOG_WARNING(brisol::log_channel::general) << L"No SIP port " << sipPort << L" (1 to 65534); taking "
                                                 << options.sipPort;
    }
    // The local web server, on the loopback address; its pages lie in the
    // unpacked resources.
    options.webServer =
        gui::WebServerSettings(*settings_, resources_->GetUnpackedResourcesFolder() + L"/webapps");
    options.describeCallFailure = &gui::DescribeFailedCall;
    engine->StartWithOptions(options);
    PageContactActions::Windows pageWindows;
    pageWindows.chats = [this]() -> IImFrameManager* { return imFrames_.get(); };
    pageWindows.sms = [this]() -> ISmsFrameManager* { return smsFrames_.get(); };
    pageWindows.mainView = [this]() -> AbstractView* { return frame_; };
    pageWindows.callMessages = [this]() -> InfoMessageManager* { return infoMessages_.get(); };
    pageContactActions_ = std::make_unique<PageContactActions>(
        std::move(pageWindows), [this](const std::wstring& name) { return ContactActivityMenuServices(name); });
    engine->SetContactActions(pageContactActions_.get());
    engine_ = engine;
    BLOG_INFO(brisol::log_channel::general) << L"Engine started";
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << L"The engine did not start: " << brisol::Utf8ToWide(e.what());
  }
}

void VozeRudivApp::StartWebEngine() {
  gui::WebEngineSettings web;
  web.language = settings_->GetString(L"/locale/language", L"en");
  web.remoteDebug = options_.cefRemoteDebug;
  web.remoteDebugPort = GetCefRemoteDebugPort();
  std::wstring engineVersion;
  if (engine_ && engine_->GetVersion()) engineVersion = engine_->GetVersion()->GetFullVersion();
  web.version = brisol::Utf8ToWide(settings_->GetClientVersion()) + L"[" + engineVersion + L"]";
  web.downloadFolder = [this] { return settings_->GetString(L"/general/cef-download-path", L""); };
  web.storeDownloadFolder = [this](const std::wstring& folder) {
    settings_->SetString(L"/general/cef-download-path", folder, true);
  };
  // Pages trust what the program trusts: a company CA the user accepted
  // holds for its pages as for its calls, though the desktop knows nothing
  // of it.
  web.whyUntrusted = [this](const std::vector<std::string>& chainPem, const std::string& host) {
    if (!engine_) return std::wstring(L"no certificate store");
    return mdl::WhyServerChainIsUntrusted(engine_->GetCertificateDirectory(), chainPem, host);
  };
  web.downloadFailed = [this](const std::wstring& why) {
    ShowStatus(_("The download failed: ").ToStdWstring() + why);
  };
  gui::WebEngine::Configure(std::move(web));
  // WebKit starts with the first page (its first panel), not here: its
  // set-up maps the GL drivers, which a start without pages must not pay.
  BLOG_INFO(brisol::log_channel::general) << L"Embedded browser: starts with the first page";
  gui::ServicesBrowser::Parts parts;
  parts.mainView = [this]() -> wxWindow* { return frame_; };
  parts.frameServices.localCallManager = [this] { return GetLocalCallManager(); };
  parts.frameServices.serverAddress = [this] { return settings_->GetString(L"/server/address", L""); };
  parts.frameServices.sound = [this]() -> mdl::ISoundSettings* { return engine_ ? engine_->GetSoundSettings() : nullptr; };
  servicesBrowser_ = std::make_unique<gui::ServicesBrowser>(std::move(parts));
}

void VozeRudivApp::CreateAccount() {
  if (!engine_) {
    return;
  }
  try {
    account_ = engine_->CreateUserAccount(alertHandler_, this, nullptr);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << L"No user account: " << brisol::Utf8ToWide(e.what());
  }
}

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
    // With call control on, the server's calls have their own rows and
    // their notices would say it twice.
    const bool callControl = settings::IsCallControlEnabled(*settings_);
    remotePersonalCalls_ = std::make_unique<RemotePersonalCallHandler>(
        *myCalls, [this]() -> mdl::IRemoteSettings* { return account_ ? account_->GetRemoteSettings().get() : nullptr; },
        callControl ? nullptr : account_->GetCTICallManager(), account_->GetCTIDeviceInfoManager());
  }
  answerWithEnter_.reset();
  answerWithEnter_ = std::make_unique<AnswerWithEnter>(
      *calls, [this] { return settings::GetAnswerWithEnter(*settings_, *branding_); });
  incomingCallNotices_.reset();
  if (!notifier_) notifier_ = std::make_unique<DesktopNotifier>(applicationName_, L"vozerudiv");
  ShowNoTrayNotice();
  // The window in front shows the call already; the desktop shows it when
  // the user is elsewhere.
  incomingCallNotices_ = std::make_unique<IncomingCallNotices>(
      *calls, *notifier_, [this] { if (alertHandler_) alertHandler_->BringToFront(1); },
      [this] { return frame_ == nullptr || !frame_->IsShown() || !frame_->IsActive(); });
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
  chat.presence = [this](const boost::shared_ptr<mdl::Contact>& peer) {
    mdl::IContactListManager* list = account_ ? account_->GetContactListManager() : nullptr;
    mdl::ListContacts listed = list ? list->GetLocalContacts() : mdl::ListContacts();
    if (list) {
      for (const auto& remote : list->GetRemoteContacts()) listed.push_back(remote);
    }
    return FindChatPresence(peer, listed);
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

InfoMessageManager* VozeRudivApp::GetInfoMessageManager() { return infoMessages_.get(); }

IImFrameManager* VozeRudivApp::GetImFrameManager() { return imFrames_.get(); }

ISmsFrameManager* VozeRudivApp::GetSmsFrameManager() { return smsFrames_.get(); }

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

void VozeRudivApp::OnCommandOpen(wxCommandEvent&) {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"Open the main window";
  if (frame_ == nullptr) return;
  frame_->Show();
  frame_->Iconize(false);
  frame_->Raise();
}

mdl::IEngine* VozeRudivApp::GetEngine() { return engine_.get(); }

mdl::ILocalCallManager* VozeRudivApp::GetLocalCallManager() {
  return account_ ? account_->GetLocalCallManager() : nullptr;
}

mdl::ICTICallManager* VozeRudivApp::GetCTICallManager() { return account_ ? account_->GetCTICallManager() : nullptr; }

boost::shared_ptr<mdl::IAlertHandler> VozeRudivApp::GetAlertHandler() { return alertHandler_; }

mdl::ICallManager* VozeRudivApp::GetCallManager() { return callManager_.get(); }

mdl::IUserAccount* VozeRudivApp::GetUserAccount() { return account_.get(); }

mdl::IRemoteSettings* VozeRudivApp::GetRemoteSettings() {
  return account_ ? account_->GetRemoteSettings().get() : nullptr;
}

void VozeRudivApp::OnLogout(wxCommandEvent&) {
  if (signIn_ && !signIn_->IsLogoutPending()) {
    signIn_->Logout();
  }
}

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

void VozeRudivApp::CreateHelp() {
  HelpManager::Services services;
  services.resources = ResourceLoader::DefaultFolder();
  services.language = [this] {
    const auto remote = account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
    return remote ? remote->GetLanguage() : std::wstring();
  };
  services.open = [](const std::wstring& uri, std::string* error) { return LaunchWithDefaultHandler(uri, error); };
  help_ = std::make_unique<HelpManager>(std::move(services));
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

mdl::IFeatureManager* VozeRudivApp::GetFeatureManager() { return features_.get(); }

mdl::IExternalApplicationHelper* VozeRudivApp::GetExternalApplicationLauncher() {
  return externalApplications_.get();
}

void VozeRudivApp::OfferRemoteControl() {
  if (!instance_ || instance_->SessionBus() == nullptr) {
    BLOG_INFO(brisol::log_channel::general) << L"No session bus: no remote control for other programs";
    return;
  }
  mdl::AppRemote::Services services;
  services.signedIn = [this] { return account_ && account_->IsSignedIn(); };
  const auto remoteSettings = [this] {
    return account_ ? account_->GetRemoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  };
  services.domain = [remoteSettings] {
    const auto remote = remoteSettings();
    return remote ? remote->GetDomain(L"") : std::wstring();
  };
  services.answerPlaces = [remoteSettings] {
    const auto remote = remoteSettings();
    return remote ? remote->GetAnswerPlaces() : mdl::IRemoteSettings::AnswerPlaces();
  };
  services.callHere = [this](const resip::NameAddr& target) {
    const resip::Data aor = target.uri().getAor();
    BLOG_INFO(brisol::log_channel::general) << L"Remote control: call "
                                            << brisol::Utf8ToWide(std::string(aor.data(), aor.size()));
    mdl::ILocalCallManager* calls = GetLocalCallManager();
    if (calls && calls->CreateOutgoing(target, true)) return true;
    // Where the dial field says it: the other program only hears "no".
    ShowStatus(wxGetTranslation(mdl::WhyNoCallNow(engine_ ? engine_->GetSoundSettings() : nullptr)).ToStdWstring());
    return false;
  };
  services.callFrom = [this](const resip::NameAddr& target, const std::wstring& answerPlaceType) {
    const resip::Data aor = target.uri().getAor();
    BLOG_INFO(brisol::log_channel::general) << L"Remote control: call from the answer place " << answerPlaceType
                                            << L": " << brisol::Utf8ToWide(std::string(aor.data(), aor.size()));
    // The program's manager, so that a call from another place keeps its
    // notice and hears the server's answer; the answer place is this call's
    // alone, and the user's options for the next call stay theirs. It tells
    // the user of a call it could not place.
    mdl::ICallManager* calls = GetCallManager();
    if (!calls) return false;
    mdl::NextCallOptions& options = calls->GetNextCallOptions();
    const mdl::NextCallOptions users = options;
    options = mdl::NextCallOptions();
    options.answerPlaceType = answerPlaceType;
    // A call from another place is the server's to make: asked for, it is
    // placed as far as this program can tell.
    const bool elsewhere = calls->IsCallingWithOtherDevice();
    const bool placed = calls->Create(target) != nullptr || elsewhere;
    options = users;
    return placed;
  };
  services.bringToFront = [this] {
    if (alertHandler_) alertHandler_->BringToFront(1);
  };
  remote_ = std::make_unique<mdl::AppRemote>(std::move(services));
  try {
    remoteObject_ = std::make_unique<mdl::AppRemoteBusObject>(instance_->SessionBus(), *remote_);
    if (account_) {
      remoteStatusConnection_ = account_->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) {
        if (!event || !remoteObject_) return;
        if (event->kind == mdl::UserAccountEvent::SignedIn || event->kind == mdl::UserAccountEvent::SignedOut) {
          remoteObject_->StatusChanged();
        }
      });
    }
    BLOG_INFO(brisol::log_channel::general) << L"Remote control offered at "
                                            << brisol::Utf8ToWide(mdl::AppRemoteBusObject::kObjectPath);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << L"No remote control for other programs: "
                                             << brisol::Utf8ToWide(e.what());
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

IMainView* VozeRudivApp::GetMainView() {
  if (frame_ != nullptr) return frame_;
  return acdView_;
}

void VozeRudivApp::OnForwarded(const std::vector<std::wstring>& arguments) {
  const CommandLineResult parsed = ParseCommandLine(arguments);
  if (parsed.exitCode) {
    BLOG_WARNING(brisol::log_channel::general) << L"Forwarded command line not understood: " << parsed.message;
    return;
  }
  if (!parsed.options.callUri.empty()) {
    HandleCallRequest(parsed.options.callUri);
    return;
  }
  if (frame_ != nullptr) {
    frame_->Show();
    frame_->Iconize(false);
    frame_->Raise();
  }
}

void VozeRudivApp::HandleCallRequest(const std::wstring& uri) {
  BLOG_INFO(brisol::log_channel::general) << L"Call request: " << uri;
  if (frame_ != nullptr) {
    frame_->ShowCallRequest(uri);
  }
  HandleOpenUrl(uri);
  // A request from the desktop is rare and worth having on disk at once.
  logging_->FlushLogFiles();
}

void VozeRudivApp::HandleOpenUrl(const std::wstring& uri) {
  if (account_ && account_->IsSignedIn()) {
    PlaceCallRequest(uri);
    return;
  }
  if (!account_) {
    BLOG_WARNING(brisol::log_channel::general) << L"No account to place the requested call with";
    return;
  }
  // The first start hands its request over before the account has signed
  // in; a later one replaces it, as the user asked last.
  BLOG_INFO(brisol::log_channel::general) << L"The call request waits for the sign-in";
  pendingCallRequest_ = uri;
  accountEventConnection_ = account_->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) {
    if (!event || event->kind != mdl::UserAccountEvent::SignedIn || pendingCallRequest_.empty()) return;
    const std::wstring request = std::move(pendingCallRequest_);
    pendingCallRequest_.clear();
    // Not inside the account's own signal.
    CallAfter([this, request] { PlaceCallRequest(request); });
  });
}


void VozeRudivApp::PlaceCallRequest(const std::wstring& uri) {
  mdl::ILocalCallManager* calls = GetLocalCallManager();
  if (!callManager_ || !calls || !account_) {
    BLOG_WARNING(brisol::log_channel::general) << L"No account to place the requested call with";
    if (frame_ != nullptr) frame_->EndCallRequest();
    return;
  }
  const auto [number, digits] = DtmfSender::SplitDialString(uri);
  const boost::shared_ptr<mdl::IRemoteSettings> remote = account_->GetRemoteSettings();
  boost::shared_ptr<mdl::ILocalCallChannel> call;
  try {
    call = callManager_->Create(mdl::MakeDialUri(number, remote ? remote->GetDomain(L"") : std::wstring()));
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::general) << L"The call request is no address to call: " << number << L" ("
                                               << brisol::Utf8ToWide(e.what()) << L")";
    if (frame_ != nullptr) frame_->EndCallRequest();
    return;
  }
  if (frame_ != nullptr) frame_->FollowCallRequest(call);
  callRequestReported_.disconnect();
  mdl::ICTICallManager* ctiCalls = GetCTICallManager();
  if (call && ctiCalls != nullptr && boost::dynamic_pointer_cast<mdl::ICTICallChannel>(call)) {
    callRequestReported_ = ctiCalls->ConnectOnCTICallCreated([this](const boost::shared_ptr<mdl::ICTICallChannel>& c) {
      callRequestReported_.disconnect();
      BLOG_INFO(brisol::log_channel::general) << L"The call request's call is reported: "
                                              << (c ? c->GetCTICallId() : std::wstring());
      if (frame_ != nullptr) frame_->FollowCallRequest(c);
    });
  }
  if (!call) return;
  if (frame_ != nullptr) frame_->ShowCalls();
  if (digits.empty()) return;
  // A new account brings its own call manager: the sender follows it.
  if (!dtmfSender_ || dtmfSenderAccount_.lock() != account_) {
    dtmfSender_ = std::make_unique<DtmfSender>(*calls, mdl::GlibTimerSource());
    dtmfSenderAccount_ = account_;
  }
  dtmfSender_->QueueDtmfString(call, digits);
}

void VozeRudivApp::CreateDialKey() {
  gui::DialKeyServices services;
  services.settings = settings_.get();
  // As a call request from outside the window: it follows in the window.
  services.dial = [this](const std::wstring& number) { PlaceCallRequest(number); };
  services.tell = [this](const std::wstring& text) { ShowStatus(text); };
  services.selectedText = gui::SelectedTextOnTheDesktop;
  dialKey_ = std::make_unique<gui::DialKey>(std::move(services));
}

void VozeRudivApp::OnCommandExit(wxCommandEvent&) {
  if (exit_) exit_->Request(ProgramExit::Asker::user);
}

void VozeRudivApp::CreateProgramExit() {
  modalDialogs_ = std::make_unique<ModalDialogs>();
  ProgramExit::Hooks hooks;
  hooks.calls = [this] {
    mdl::ILocalCallManager* calls = GetLocalCallManager();
    return calls ? calls->GetChannels() : std::vector<mdl::ILocalCallChannel::Ptr>();
  };
  hooks.ask = [this](const std::wstring& text) { AskBeforeExit(text); };
  hooks.dropQuestion = [this] {
    if (exitQuestion_ != nullptr) exitQuestion_->Destroy();
  };
  hooks.stopTray = [this] {
    if (tray_) tray_->Stop();
  };
  hooks.dropPendingSignIn = [this] {
    if (signIn_) signIn_->DropPending();
  };
  hooks.endInnermostModalDialog = [this] { return modalDialogs_ && modalDialogs_->EndInnermost(); };
  hooks.account = [this]() -> mdl::IStoppable* { return account_.get(); };
  hooks.closeWindows = [this] { CloseEveryWindow(); };
  hooks.leaveMainLoop = [this] {
    // Before the main loop runs (the first sign-in dialog) start-up ends
    // by itself once its dialog has gone.
    ExitMainLoop();
    wxWakeUpIdle();
  };
  exit_ = std::make_unique<ProgramExit>(std::move(hooks), mdl::GlibTimerSource());
}

void VozeRudivApp::AskBeforeExit(const std::wstring& text) {
  exitQuestion_ = new MessageDialog(frame_, _("Exit"), wxString(text), wxYES | wxNO, wxART_QUESTION);
  exitQuestion_->SetName("exitQuestion");
  // After the dialog's own handler: the answer may close every window.
  exitQuestion_->okSignal.connect([this] { CallAfter([this] { if (exit_) exit_->Answer(true); }); });
  exitQuestion_->cancelSignal.connect([this] { CallAfter([this] { if (exit_) exit_->Answer(false); }); });
  exitQuestion_->closedSignal.connect([this] { exitQuestion_ = nullptr; });
}

void VozeRudivApp::CloseEveryWindow() {
  SetExitOnFrameDelete(false);
  // First, without asking them: a chat window's close would save its place.
  if (imFrames_) imFrames_->CloseAllImFrames();
  if (smsFrames_) smsFrames_->CloseEverySmsFrame();
  if (infoMessages_) infoMessages_->GetSmsFrameManager().CloseEverySmsFrame();
  if (frame_ != nullptr) {
    // Its own close saves its place; OnFrameClose forgets it.
    frame_->Close(true);
    frame_ = nullptr;
  }
  // The dial pad, the about box, notices: whatever else is open.
  for (wxWindow* window : wxTopLevelWindows) {
    if (!window->IsBeingDeleted()) window->Destroy();
  }
}

void VozeRudivApp::InstallSignalHandlers() {
  // A session that ends (logout, shutdown) asks with SIGTERM, a terminal
  // with SIGINT: the program ends as File > Exit ends it, without asking.
  for (int signalNumber : {SIGTERM, SIGINT}) {
    signalSources_.push_back(g_unix_signal_add(
        signalNumber,
        [](gpointer self) -> gboolean {
          auto* app = static_cast<VozeRudivApp*>(self);
          BLOG_INFO(brisol::log_channel::general) << L"Asked to end by a signal";
          // Through the toolkit's queue, which every dialog's loop also
          // serves: windows destroyed straight from a GLib source wait for
          // an event to go.
          app->CallAfter([app] {
            if (app->exit_) app->exit_->Request(ProgramExit::Asker::signal);
          });
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

void VozeRudivApp::OnCommandHelp(wxCommandEvent&) { ShowHelp(); }

void VozeRudivApp::OnCommandAbout(wxCommandEvent&) {
  if (frame_ == nullptr) return;
  AboutInfo info;
  info.applicationName = applicationName_;
  info.clientVersion = brisol::Utf8ToWide(settings_->GetClientVersion());
  if (engine_) {
    if (const auto version = engine_->GetVersion()) info.engineVersion = version->GetFullVersion();
  }
  info.hideCopyright = branding_->IsCopyrightHiddenInAboutBox();
  try {
    ShowAboutDialog(frame_, info);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << L"The about box cannot be shown: " << brisol::Utf8ToWide(e.what());
  }
}

void VozeRudivApp::OnCommandOptions(wxCommandEvent&) {
  if (frame_) ShowPreferenceDialog(frame_);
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
    // A window put away may be left so until the session ends: what is
    // logged so far reaches the file now.
    if (logging_) logging_->FlushLogFiles();
  }
  event.Skip();
}

int VozeRudivApp::OnExit() {
  ExitCleanUp();
  return wxApp::OnExit();
}

void VozeRudivApp::ExitCleanUp() {
  BLOG_INFO(brisol::log_channel::general) << L"Shutdown";
  for (unsigned source : signalSources_) {
    g_source_remove(source);
  }
  signalSources_.clear();
  // The service pages' frames, then every page left, before the windows'
  // toolkit and the engine go.
  servicesBrowser_.reset();
  gui::WebEngine::ShutDown();
  exit_.reset();
  modalDialogs_.reset();
  // The tray goes first: nothing may reach it while the rest ends.
  if (tray_) tray_->Stop();
  signIn_.reset();
  remoteObject_.reset();
  remote_.reset();
  instance_.reset();
  // What follows the account's calls before the account; the headsets'
  // clients first, while the server still answers them.
  if (headsets_) headsets_->Stop();
  headsets_.reset();
  StopRpcServer();
  accountEventConnection_.reset();
  dtmfSender_.reset();
  dialKey_.reset();
  answerWithEnter_.reset();
  remotePersonalCalls_.reset();
  muteStateResetter_.reset();
  incomingCallNotices_.reset();
  externalApplications_.reset();
  tray_.reset();
  notifier_.reset();
  callManager_.reset();
  // The chat windows destroyed at the end are deleted here, before the
  // account their conversations belong to.
  if (engine_) engine_->SetContactActions(nullptr);
  pageContactActions_.reset();
  if (imFrames_) imFrames_->CloseAllImFrames();
  if (smsFrames_) smsFrames_->CloseEverySmsFrame();
  if (infoMessages_) infoMessages_->GetSmsFrameManager().CloseEverySmsFrame();
  DeletePendingObjects();
  imFrames_.reset();
  infoMessages_.reset();
  smsFrames_.reset();
  // After the main window, which reads it, and before the account it follows.
  features_.reset();
  // The server dialogs hold the account's services.
  if (scheduleDialogs_) scheduleDialogs_->CloseAll();
  if (shortcutDialogs_) shortcutDialogs_->CloseDialog();
  // The account before the engine it was made on.
  account_.reset();
  alertHandler_.reset();
  engine_.reset();
  if (logging_) {
    BLOG_INFO(brisol::log_channel::general) << L"Ended";
    logging_->Close();
  }
}

void VozeRudivApp::ReportCurrentException(const wchar_t* where) {
  try {
    throw;
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << where << L": " << brisol::Utf8ToWide(e.what());
  } catch (...) {
    BLOG_ERROR(brisol::log_channel::general) << where << L": an exception of unknown type";
  }
}

bool VozeRudivApp::OnExceptionInMainLoop() {
  ReportCurrentException(L"Exception left an event handler; going on");
  return true;
}

void VozeRudivApp::OnUnhandledException() { ReportCurrentException(L"Unhandled exception"); }

mdl::ISettingsManager* VozeRudivApp::GetSettingsManager() { return settings_.get(); }

int VozeRudivApp::GetCefRemoteDebugPort() const {
  return options_.cefRemoteDebugPort ? static_cast<int>(*options_.cefRemoteDebugPort) : 0;
}

IResourceLoader2& VozeRudivApp::GetResourceLoader() {
  if (!resources_) {
    throw std::logic_error("resources are not loaded yet");
  }
  return *resources_;
}

std::wstring VozeRudivApp::FindLogFile(bool previous) {
  std::vector<std::pair<std::time_t, fs::path>> files;
  boost::system::error_code error;
  const std::wstring prefix = branding_->GetAsciiApplicationName() + L"_";
  for (fs::directory_iterator it(fs::path(logFolder_), error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (path.extension() == ".log" && path.filename().wstring().rfind(prefix, 0) == 0) {
      files.emplace_back(fs::last_write_time(path, error), path);
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const std::size_t wanted = previous ? 1 : 0;
  return files.size() > wanted ? files[wanted].second.wstring() : std::wstring();
}

void VozeRudivApp::ShowHelp() {
  const std::wstring url = branding_->GetHelpUrl();
  if (url.empty()) {
    std::wstring problem;
    if (!help_ || help_->ShowHelp(&problem)) return;
    // Where the user asked: the main window's status line, else (the
    // sign-in dialog's link) a message over the dialog.
    if (frame_ != nullptr) {
      frame_->ShowStatus(problem);
    } else {
      wxMessageBox(problem, applicationName_, wxOK | wxICON_WARNING, wxGetActiveWindow());
    }
    return;
  }
  if (!wxLaunchDefaultBrowser(url)) {
    BLOG_WARNING(brisol::log_channel::general) << L"Cannot open the help address " << url;
  }
}

}  // namespace gui
