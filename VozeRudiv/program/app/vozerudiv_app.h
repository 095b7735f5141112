#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/weak_ptr.hpp>
#include <wx/app.h>

#include "dialogs/server_settings/dialog_managers.h"
#include "engine/settings/iapp_services.h"
#include "platform/library_load_filter.h"
#include "presence/schedule_dialog/schedule_presence_dialog_manager.h"
#include "presence/shortcut_dialog/presence_shortcut_dialog_manager.h"
#include "program/app/command_line.h"
#include "program/app/exit_watchdog.h"
#include "program/feature_manager/iview_host.h"
#include "ui/base/activity_menu_services.h"
#include "ui/base/iapp_information.h"
#include "ui/base/igui_services.h"

class AppSettings;
class MessageDialog;

namespace brisol {
class Logging;
}

namespace mdl {
class Engine;
class AppRemote;
class AppRemoteBusObject;
class ExternalApplicationLauncher;
class FeatureManager;
class LiveAidItem;
class PackageKitInstaller;
class SoftwareUpgrade;
class HeadsetIntegration;
class SettingsManager;
class UserAccount;
}  // namespace mdl

namespace mdl {
class AlertHandler;
class CallManager;
class IContactSearch;
}

namespace gui {

class AnswerWithEnter;
class CallerLookup;
class DialKey;
class DtmfSender;
class HelpManager;
class MuteStateResetter;
class RemotePersonalCallHandler;
class DesktopNotifier;
class ImFrameManager;
class SmsFrameManager;
class TabRound;
class PageContactActions;
class IncomingCallNotices;
class UnstartedCallNotice;
class TaskBarIconManager;

class IInstanceChannel;
class ModalDialogs;
class ProgramExit;
class ResourceLoader;
class StandardView2;
class AcdView;
class SignInFlow;
struct CollabServices;
struct PaServices;
class ServicesBrowser;

// The program: starts the engine, owns the settings, the branding and the
// resources, keeps to one instance per session and hands out its objects
// through mdl::IAppServices. GUI thread.
class VozeRudivApp : public wxApp,
                     public mdl::IAppServices,
                     public IGuiServices,
                     public mdl::IAppInformation,
                     private mdl::IViewHost {
 public:
  // The command line was read before the toolkit started (main.cpp).
  VozeRudivApp(AppOptions options, std::vector<std::wstring> arguments);
  ~VozeRudivApp() override;

  // What main returns when OnInit ended the program on purpose (a start
  // forwarded to the running instance): 0; else the toolkit's failure.
  static int ExitCodeOfEndedStart();
  // What main's start of the library-load filter did, logged once the log
  // is open.
  void SetLoadFilterStart(localmachine::LoadFilterStart start) { loadFilter_ = std::move(start); }

  // Installs the logging core's exception handler, before anything logs.
  bool Initialize(int& argc, wxChar** argv) override;
  bool OnInit() override;
  int OnExit() override;
  // An exception that leaves an event handler is logged; the program goes on.
  bool OnExceptionInMainLoop() override;
  void OnUnhandledException() override;

  // mdl::IAppServices
  mdl::IEngine* GetEngine() override;
  mdl::ISettingsManager* GetSettingsManager() override;
  AppSettings* GetAppSettings() override { return branding_.get(); }
  mdl::IAppInformation* GetAppInformation() override { return this; }
  mdl::IRemoteSettingsManager* GetRemoteSettingsManager() override { return nullptr; }
  mdl::IUserAccount* GetUserAccount() override;
  mdl::IContactListManager* GetContactListManager() override { return nullptr; }
  mdl::ILocalCallManager* GetLocalCallManager() override;
  mdl::ICTICallManager* GetCTICallManager() override;
  mdl::ICallManager* GetCallManager() override;
  boost::shared_ptr<mdl::IAlertHandler> GetAlertHandler() override;
  // The account's current configuration document: callers use it at once
  // (a refresh replaces it); one kept longer holds the account's shared one.
  mdl::IRemoteSettings* GetRemoteSettings() override;
  IImFrameManager* GetImFrameManager() override;
  ISmsFrameManager* GetSmsFrameManager() override;
  InfoMessageManager* GetInfoMessageManager() override;
  ICallDiversionDialogManager* GetCallDiversionDialogManager() override { return diversionDialogs_.get(); }
  ICallerIdDialogManager* GetCallerIdDialogManager() override { return callerIdDialogs_.get(); }
  IMainView* GetMainView() override;
  mdl::IFeatureManager* GetFeatureManager() override;
  std::wstring FindLogFile(bool previous) override;
  void ShowHelp() override;
  bool IsPaDev() const override { return options_.paDev; }
  bool IsRudoveDev() const override { return options_.rudoveDev; }
  bool IsCefRemoteDebug() const override { return options_.cefRemoteDebug; }
  int GetCefRemoteDebugPort() const override;

  // gui::IGuiServices
  IResourceLoader2& GetResourceLoader() override;
  mdl::IExternalApplicationHelper* GetExternalApplicationLauncher() override;

  // mdl::IAppInformation
  std::wstring GetApplicationName() const override { return applicationName_; }

 private:
  void OpenSettings();
  void CreateUpgrade();
  void StartLogging();
  void LogLoadFilter();
  // False when another instance took the command line.
  bool KeepToOneInstance();
  void StoreInstanceId();
  void StartEngine();
  // The web engine every page runs in, and the service pages' frames.
  void StartWebEngine();
  // The feature manager chooses the view; the windows are built here.
  void CreateFeatureManager();
  void CreateHelp();
  // Other programs of the user reach the running program on the session
  // bus, beside its instance name.
  void OfferRemoteControl();
  void ShowMainWindow(const std::wstring& view);
  // What a contact's activity menu works with, for a page's presence request.
  ActivityMenuServices ContactActivityMenuServices(const std::wstring& displayName);
  // mdl::IViewHost: the main window the feature manager drives.
  WindowKind RunningWindow() const override;
  bool CreateWindow(WindowKind kind) override;
  void SetLayout(int layout) override;
  void SaveLayout() override;
  void RestoreLayout() override;
  void AfterStart() override {}
  void ShowWindow(bool show) override;
  void CloseWindow() override;
  void NotifyMessagesChanged() override {}
  void GrowWindow(int dx, int dy) override;
  // The account the sign-in dialog and the main window work with; none
  // without an engine.
  void CreateAccount();
  // The call services that follow the account's calls.
  void StartCallServices();
  // The chat and SMS windows' managers over the account's messages.
  void StartMessageWindows();
  // Hides and destroys the main window without ending the program.
  void CloseMainWindow();
  // What OnExit does; also when start-up ends early.
  void ExitCleanUp();
  void OnLogout(wxCommandEvent& event);
  void OnForwarded(const std::vector<std::wstring>& arguments);
  void HandleCallRequest(const std::wstring& uri);
  // Places the call of a request once the account is signed in (the last
  // request waits until then), with the digits after a number's first "p"
  // or "," sent when it connects.
  void HandleOpenUrl(const std::wstring& uri);
  void PlaceCallRequest(const std::wstring& uri);
  void CreateDialKey();
  void CreateServerDialogManagers();
  void OnCommandExit(wxCommandEvent& event);
  // The program's end (see ProgramExit): made before the first window.
  void CreateProgramExit();
  // A live aid notice of a local interface (web API, RPC) that could not start.
  void TellOfLocalInterface(const std::wstring& text);
  // The end has reached `part` (the watch of the end begins with the first).
  void ExitPart(const std::wstring& part);
  void AskBeforeExit(const std::wstring& text);
  void CloseEveryWindow();
  // SIGTERM and SIGINT end the program from the first sign-in dialog on.
  void InstallSignalHandlers();
  void OnCommandHelp(wxCommandEvent& event);
  // Help > Diagnostics: the log files follow "/diagnostics/enable-debug-logs".
  void OnCollectDiagnostics(wxCommandEvent& event);
  void ApplyDiagnosticLogging(bool enabled);
  void OnEmailDiagnostics(wxCommandEvent& event);
  void OnOpenDiagnosticsFolder(wxCommandEvent& event);
  // Help > Legal information and Privacy policy: the configuration's pages.
  void OnOpenServerPage(wxCommandEvent& event);
  void ShowStatus(const std::wstring& text);
  // What the attendant and collaboration pages take from the program
  // (web_widget_services.cpp): made once, before the main window.
  void MakeWebWidgetServices();
  void OnCommandAbout(wxCommandEvent& event);
  void OnCommandOptions(wxCommandEvent& event);
  // The tray icon: made once the account exists, stopped first at the end.
  void StartTrayIcon();
  void OnCommandOpen(wxCommandEvent& event);
  void ShowNoTrayNotice();
  // The window put away on a desktop that shows no tray icon: the user is
  // told once where it went and how it comes back.
  void TellHowTheWindowComesBack();
  void OnFrameClose(wxCloseEvent& event);
  void OnAcdViewClose(wxCloseEvent& event);
  void ReportCurrentException(const wchar_t* where);
  // A log file that cannot be written: told once (on stderr and in the
  // window) until file output is switched on again.
  void OnLoggingFailure(const std::string& what);

  AppOptions options_;
  std::vector<std::wstring> arguments_;
  std::unique_ptr<AppSettings> branding_;
  boost::shared_ptr<mdl::SettingsManager> settings_;
  boost::shared_ptr<brisol::Logging> logging_;
  std::wstring logFolder_;
  std::wstring applicationName_;
  std::unique_ptr<IInstanceChannel> instance_;
  std::unique_ptr<ResourceLoader> resources_;
  // From before the first window on, for the program's life.
  std::unique_ptr<TabRound> tabRound_;
  boost::shared_ptr<mdl::Engine> engine_;
  boost::shared_ptr<mdl::UserAccount> account_;
  std::unique_ptr<SignInFlow> signIn_;
  boost::shared_ptr<mdl::AlertHandler> alertHandler_;
  std::unique_ptr<mdl::CallManager> callManager_;
  std::unique_ptr<MuteStateResetter> muteStateResetter_;
  std::unique_ptr<RemotePersonalCallHandler> remotePersonalCalls_;
  std::unique_ptr<AnswerWithEnter> answerWithEnter_;
  std::unique_ptr<DesktopNotifier> notifier_;
  // The desktop's call notifications' look-up of callers' names; outlives them.
  std::shared_ptr<mdl::IContactSearch> callerSearch_;
  std::shared_ptr<CallerLookup> callerLookup_;
  std::unique_ptr<IncomingCallNotices> incomingCallNotices_;
  std::unique_ptr<UnstartedCallNotice> unstartedCallNotice_;
  std::unique_ptr<mdl::ExternalApplicationLauncher> externalApplications_;
  // Its windows outlive it; each holds its conversation until it goes.
  std::unique_ptr<ImFrameManager> imFrames_;
  std::unique_ptr<SmsFrameManager> smsFrames_;
  // A page's contact queries open the same windows; the engine holds it
  // until the shutdown takes it back.
  std::unique_ptr<PageContactActions> pageContactActions_;
  std::unique_ptr<InfoMessageManager> infoMessages_;
  std::unique_ptr<TaskBarIconManager> tray_;
  // Waits for the desktop notifier (the tray comes first).
  std::wstring noTrayNotice_;
  // Made on the first digits to send, over the local calls of the account
  // of that moment.
  std::unique_ptr<DtmfSender> dtmfSender_;
  // F8 dials the selected number (the Options box).
  std::unique_ptr<gui::DialKey> dialKey_;
  boost::weak_ptr<mdl::UserAccount> dtmfSenderAccount_;
  std::wstring pendingCallRequest_;
  // A call request placed on another device: the call the server then
  // reports (the first new one, as the server's call manager takes it)
  // replaces the request's first channel, and the request line follows it.
  boost::signals2::scoped_connection callRequestReported_;
  boost::shared_ptr<boost::signals2::scoped_connection> accountEventConnection_;
  // After the account: they go first, with the dialogs that use its parts.
  std::unique_ptr<ICallDiversionDialogManager> diversionDialogs_;
  std::unique_ptr<ICallerIdDialogManager> callerIdDialogs_;
  std::unique_ptr<IPresenceShortcutDialogManager> shortcutDialogs_;
  std::unique_ptr<ISchedulePresenceDialogManager> scheduleDialogs_;
  StandardView2* frame_ = nullptr;  // the toolkit owns it
  // The queue agent's bar, run instead of frame_; the toolkit owns it.
  AcdView* acdView_ = nullptr;
  // After the account, whose configuration updates it follows.
  std::unique_ptr<mdl::PackageKitInstaller> packageInstaller_;
  std::unique_ptr<mdl::SoftwareUpgrade> upgrade_;
  // The installation's own help pages (Help > Help without a branded page).
  std::unique_ptr<HelpManager> help_;
  std::unique_ptr<mdl::LiveAidItem> upgradePrompt_;
  boost::shared_ptr<boost::signals2::scoped_connection> upgradePromptClosed_;
  std::unique_ptr<mdl::FeatureManager> features_;
  // Declared after the manager: dropped before it goes.
  boost::shared_ptr<boost::signals2::scoped_connection> firstWindowConnection_;
  std::shared_ptr<mdl::HeadsetIntegration> headsets_;
  bool startedOnce_ = false;
  std::unique_ptr<mdl::AppRemote> remote_;
  std::unique_ptr<mdl::AppRemoteBusObject> remoteObject_;
  // Declared after the object, so that it is dropped before the object goes.
  boost::shared_ptr<boost::signals2::scoped_connection> remoteStatusConnection_;
  std::unique_ptr<ModalDialogs> modalDialogs_;
  std::unique_ptr<CollabServices> collabServices_;
  std::unique_ptr<PaServices> paServices_;
  std::unique_ptr<ServicesBrowser> servicesBrowser_;
  std::unique_ptr<ProgramExit> exit_;
  // Armed when the end begins; its thread watches until the process is gone.
  std::unique_ptr<ExitWatchdog> exitWatchdog_;
  // Why the local web API did not start (told once the window is up); empty when it runs.
  std::wstring webApiFailure_;
  MessageDialog* exitQuestion_ = nullptr;  // the toolkit owns it
  std::vector<unsigned> signalSources_;
  std::atomic<bool> loggingFailureReported_{false};
  localmachine::LoadFilterStart loadFilter_;
};

}  // namespace gui
