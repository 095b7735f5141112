/*
 * Gathers the pointers that call rows work with into one CallRowServices value. A set installed by
 * SetCallRowServices takes precedence as a whole; otherwise the fields are read afresh from the
 * application's services on each call.
 */
#include "localcalllistitem/call_row_services.h"

#include <wx/frame.h>

#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/call/ialert_handler.h"
#include "engine/settings/iapp_services.h"
#include "frame/abstract_view.h"

namespace gui {

namespace {
const CallRowServices* installed = nullptr;
}

// Keeps the pointer, not a copy: the set must outlive its installation, and null returns to the
// application's services.
void SetCallRowServices(const CallRowServices* services) { installed = services; }

CallRowServices GetCallRowServices() {
  CallRowServices services;
  if (installed) {
    services = *installed;
  } else if (mdl::IAppServices* app = GetAppServices()) {
    services.localCallManager = app->GetLocalCallManager();
    services.settings = app->GetSettingsManager();
    services.alertHandler = app->GetAlertHandler();
    services.mainWindow = app->GetMainView();
    services.callManager = app->GetCallManager();
    services.remoteSettings = app->GetRemoteSettings();
    if (mdl::IUserAccount* account = app->GetUserAccount()) services.appStateManager = account->GetAppStateManager();
  }
  // Filled in for an installed set too, so callers find a timer source even with no application
  // services.
  if (!services.timers) services.timers = &mdl::GlibTimerSource();
  return services;
}

}  // namespace gui
