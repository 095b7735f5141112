// The program's start: OnInit's steps in their order, with the settings, the one instance, the
// engine, the web engine and the account it makes on the way.
#include <cstdio>
#include <cstdlib>

#include <boost/filesystem/operations.hpp>
#include <boost/log/core/core.hpp>
#include <boost/make_shared.hpp>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/uuid.h"
#include "calls/alerts/alert_handler.h"
#include "calls/info_messages/info_message_manager.h"
#include "calls/services/assert_handler.h"
#include "dialogs/sign_in/sign_in_flow.h"
#include "engine/addressbook/eds_contact_store.h"
#include "engine/engine_version.h"
#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/server_chain_check.h"
#include "engine/useraccount/user_account.h"
#include "engine/webquery/call_service.h"
#include "engine/webserver/http_server.h"
#include "headset/headset_integration.h"
#include "messaging/chat_window/im_frame_manager.h"
#include "messaging/sms_window/sms_frame_manager.h"
#include "platform/isecurity.h"
#include "program/app/headset_start.h"
#include "program/app/page_contact_actions.h"
#include "program/app/rpc_start.h"
#include "program/app/vozerudiv_app.h"
#include "program/app/web_server_options.h"
#include "program/single_instance/instance_channel.h"
#include "program/tray/task_bar_icon_manager.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "settings/settings_operations.h"
#include "ui/base/app_commands.h"
#include "ui/base/command_ids.h"
#include "ui/base/menu_images.h"
#include "ui/base/resource_loader.h"
#include "ui/controls/program_look.h"
#include "ui/lists/tab_round.h"
#include "ui/live_aid/live_aid_item.h"
#include "web/engine/web_engine.h"
#include "web/services_browser/services_browser.h"
#include "window/standard_view/standard_view2.h"

namespace gui {
namespace fs = boost::filesystem;

namespace {

int g_exitCodeOfEndedStart = -1;

void Waits(const wchar_t* step) {
  BLOG_INFO(brisol::log_channel::general) << step << L": waits for its part of the program";
}

}  // namespace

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

bool VozeRudivApp::OnInit() {
  OpenSettings();
  StartLogging();
  LogLoadFilter();
  InstallLoggingAssertHandler();
  BLOG_INFO(brisol::log_channel::general) << L"Starting " << applicationName_ << L" "
                                          << brisol::Utf8ToWide(settings_->GetClientVersion());
  if (!KeepToOneInstance()) return false;
  EnableMenuImages();
  tabRound_ = std::make_unique<TabRound>();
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
    const std::string rpcFailure = StartRpcServer(account_, *settings_, options_.rpcPort);
    if (!rpcFailure.empty()) {
      TellOfLocalInterface(wxString::Format(_("The RPC interface for other applications is off: %s"),
                                            wxString::FromUTF8(rpcFailure))
                               .ToStdWstring());
    }
    if (!webApiFailure_.empty()) TellOfLocalInterface(webApiFailure_);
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
      g_exitCodeOfEndedStart = 0;
      return false;
    case IInstanceChannel::Claim::ending: {
      BLOG_WARNING(brisol::log_channel::general) << L"The program before this start is still ending; ending";
      instance_.reset();
      logging_->Close();
      // Where the user started it: nothing else of this start is on the screen.
      const wxString name(applicationName_);
      wxMessageBox(wxString::Format(_("%s is still ending. Start it again in a moment."), name), name,
                   wxOK | wxICON_INFORMATION);
      g_exitCodeOfEndedStart = 1;
      return false;
    }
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
    // What the server took is what the user is told: the first port may be
    // another program's.
    if (options.webServer && options.webServer->port > 0) {
      const auto server = engine->GetWebServer();
      if (server && server->GetPort() != 0) {
        std::printf("VozeRudiv: the local web API listens on http://127.0.0.1:%u/api/query\n",
                    static_cast<unsigned>(server->GetPort()));
        std::fflush(stdout);
      } else {
        webApiFailure_ =
            wxString::Format(_("The local web API is off: no port from %d on could be taken."), options.webServer->port)
                .ToStdWstring();
      }
    }
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::general) << L"The engine did not start: " << brisol::Utf8ToWide(e.what());
  }
}

void VozeRudivApp::TellOfLocalInterface(const std::wstring& text) {
  BLOG_WARNING(brisol::log_channel::general) << L"Told the user: " << text;
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, mdl::LiveAidItem::AlwaysClosable);
  notice->AddMember(text);
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::LongLifetime);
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

}  // namespace gui
