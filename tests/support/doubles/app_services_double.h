/*
 * Makes itself the registered services object when constructed and registers null when destroyed,
 * so a test only has to keep it in scope while the code under test runs. Two getters read pointers
 * the test sets; the others give null, empty, false or zero.
 */
#pragma once
// The application's service locator for tests of code that asks
// gui::GetAppServices: the account (and whatever else a test sets) comes
// from here; every other getter has nothing. Registered for its lifetime.

#include <boost/shared_ptr.hpp>

#include "ui/base/service_locator.h"
#include "engine/settings/iapp_services.h"

namespace doubles {

struct AppServicesDouble : mdl::IAppServices {
  // The member initialisers run before this body, so both pointers are already null when the
  // object becomes reachable.
  AppServicesDouble() { gui::RegisterAppServices(this, nullptr); }
  // Passes null without looking at what is registered, so keep one of these alive at a time.
  ~AppServicesDouble() override { gui::RegisterAppServices(nullptr, nullptr); }

  // Borrowed, not owned: the destructor deletes neither pointer, and the test keeps the objects
  // alive. They are read on each call, so setting them after construction works.
  mdl::IUserAccount* account = nullptr;
  mdl::IRemoteSettings* remoteSettings = nullptr;

  mdl::IEngine* GetEngine() override { return nullptr; }
  mdl::ISettingsManager* GetSettingsManager() override { return nullptr; }
  AppSettings* GetAppSettings() override { return nullptr; }
  mdl::IAppInformation* GetAppInformation() override { return nullptr; }
  mdl::IRemoteSettingsManager* GetRemoteSettingsManager() override { return nullptr; }
  mdl::IUserAccount* GetUserAccount() override { return account; }
  mdl::IContactListManager* GetContactListManager() override { return nullptr; }
  mdl::ILocalCallManager* GetLocalCallManager() override { return nullptr; }
  mdl::ICTICallManager* GetCTICallManager() override { return nullptr; }
  mdl::ICallManager* GetCallManager() override { return nullptr; }
  // The null literal converts to an empty shared_ptr, so callers get a pointer they can test.
  boost::shared_ptr<mdl::IAlertHandler> GetAlertHandler() override { return nullptr; }
  mdl::IRemoteSettings* GetRemoteSettings() override { return remoteSettings; }
  gui::IImFrameManager* GetImFrameManager() override { return nullptr; }
  gui::ISmsFrameManager* GetSmsFrameManager() override { return nullptr; }
  gui::InfoMessageManager* GetInfoMessageManager() override { return nullptr; }
  gui::IMainView* GetMainView() override { return nullptr; }
  mdl::IFeatureManager* GetFeatureManager() override { return nullptr; }
  gui::ICallDiversionDialogManager* GetCallDiversionDialogManager() override { return nullptr; }
  gui::ICallerIdDialogManager* GetCallerIdDialogManager() override { return nullptr; }
  std::wstring FindLogFile(bool) override { return std::wstring(); }
  void ShowHelp() override {}
  bool IsPaDev() const override { return false; }
  bool IsRudoveDev() const override { return false; }
  bool IsCefRemoteDebug() const override { return false; }
  int GetCefRemoteDebugPort() const override { return 0; }
};

}  // namespace doubles
