#pragma once

#include <string>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

namespace gui {
class ICallDiversionDialogManager;
class ICallerIdDialogManager;
class IImFrameManager;
class IMainView;
class InfoMessageManager;
class ISmsFrameManager;
}  // namespace gui

class AppSettings;

namespace mdl {

class IAlertHandler;
class IAppInformation;
class ICallManager;
class ICTICallManager;
class IEngine;
class IFeatureManager;
class IRemoteSettingsManager;
class ISettingsManager;
class IContactListManager;
class ILocalCallManager;
class IRemoteSettings;
class IUserAccount;

// The application's service locator: how code that has no owner to ask
// (the handlers of the local web server, for one) reaches the running
// application's objects. The application object implements it. Every getter
// returns an object owned elsewhere, never transferred to the caller; the
// account's objects exist only while a user account does (null otherwise).
// GUI thread.
class IAppServices : private boost::noncopyable {
 public:
  virtual ~IAppServices() = default;

  // The application's objects, there from start-up to exit.
  virtual IEngine* GetEngine() = 0;
  virtual ISettingsManager* GetSettingsManager() = 0;
  virtual AppSettings* GetAppSettings() = 0;
  virtual IAppInformation* GetAppInformation() = 0;
  virtual IRemoteSettingsManager* GetRemoteSettingsManager() = 0;

  virtual IUserAccount* GetUserAccount() = 0;
  // The account's objects.
  virtual IContactListManager* GetContactListManager() = 0;
  virtual ILocalCallManager* GetLocalCallManager() = 0;
  virtual ICTICallManager* GetCTICallManager() = 0;
  // The GUI's call manager: every dial of the windows goes through it.
  // Null before the application's start step made it.
  virtual ICallManager* GetCallManager() = 0;
  // The one alert handler the engine, the account and its calls share;
  // there from start-up to exit.
  virtual boost::shared_ptr<IAlertHandler> GetAlertHandler() = 0;
  // The configuration document now in force.
  virtual IRemoteSettings* GetRemoteSettings() = 0;
  // The application's window managers; null before the sign-in made them.
  virtual gui::IImFrameManager* GetImFrameManager() = 0;
  virtual gui::ISmsFrameManager* GetSmsFrameManager() = 0;
  virtual gui::InfoMessageManager* GetInfoMessageManager() = 0;
  // The main window; null while there is none.
  virtual gui::IMainView* GetMainView() = 0;
  // Which views the user may pick; lives as long as the application.
  virtual IFeatureManager* GetFeatureManager() = 0;
  // The owners of the activity-diversion and caller-id dialogs; they live
  // as long as the application.
  virtual gui::ICallDiversionDialogManager* GetCallDiversionDialogManager() = 0;
  virtual gui::ICallerIdDialogManager* GetCallerIdDialogManager() = 0;

  // The program's log file of this run or, with true, of the one before;
  // empty when there is none.
  virtual std::wstring FindLogFile(bool previous) = 0;
  // The branding's help address in the default browser.
  virtual void ShowHelp() = 0;
  // Command-line switches of developers.
  virtual bool IsPaDev() const = 0;
  virtual bool IsRudoveDev() const = 0;
  virtual bool IsCefRemoteDebug() const = 0;
  // 0 when not given.
  virtual int GetCefRemoteDebugPort() const = 0;
};

}  // namespace mdl

namespace gui {

// The running application's service locator; null when the running
// application object is not the program's own. Defined by the application.
mdl::IAppServices* GetAppServices();

}  // namespace gui
