#include "localcalllistitem/call_row_services.h"

#include <wx/frame.h>

#include "engine/account/iuser_account.h"
#include "engine/call/ialert_handler.h"
#include "engine/settings/iapp_services.h"
#include "frame/abstract_view.h"

namespace gui {

namespace {
const CallRowServices* installed = nullptr;
}

void SetCallRowServices(const CallRowServices* services) { installed = services; }

CallRowServices GetCallRowServices() {
  if (installed) return *installed;
  CallRowServices services;
  mdl::IAppServices* app = GetAppServices();
  if (!app) return services;
  services.localCallManager = app->GetLocalCallManager();
  services.settings = app->GetSettingsManager();
  services.alertHandler = app->GetAlertHandler();
  services.mainWindow = app->GetMainView();
  if (mdl::IUserAccount* account = app->GetUserAccount()) services.appStateManager = account->GetAppStateManager();
  return services;
}

}  // namespace gui
