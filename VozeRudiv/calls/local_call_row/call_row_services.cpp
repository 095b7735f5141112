/*
 * Supplies call rows with the managers they work with, and takes a row off its list. A set
 * installed by pointer wins as a whole; without one the set is gathered from the application's
 * services at each request, so it follows the account of the moment. The result is a copy, and its
 * timer source is filled in whichever way the set came about.
 */
#include "calls/local_call_row/call_row_services.h"

#include <wx/frame.h>

#include "brisolutils/timer_source.h"
#include "calls/call_list/icall_list_host.h"
#include "calls/call_row/call_list_item.h"
#include "engine/account/iuser_account.h"
#include "engine/call/ialert_handler.h"
#include "engine/queue/iqueue_manager.h"
#include "engine/settings/iapp_services.h"
#include "ui/base/igui_services.h"
#include "ui/base/imain_view.h"
#include "ui/lists/list_window.h"

namespace gui {

namespace {
// Points at the installer's own set, which must stay alive until another one or null is installed.
const CallRowServices* installed = nullptr;
}

void RemoveRowLater(CallListItem& row) {
  // A row without a list window fails this cast too and takes the queued path below.
  if (auto* host = dynamic_cast<ICallListHost*>(row.GetListWindow())) {
    host->RemoveCallRow(&row);
    return;
  }
  // A destroyed row drops its own request.
  row.CallAfter([&row] {
    // The list is asked for again when the queued call runs, since the row may have lost it by
    // then.
    if (ListWindow* list = row.GetListWindow()) list->RemoveItem(&row);
  });
}

void SetCallRowServices(const CallRowServices* services) { installed = services; }

CallRowServices GetCallRowServices() {
  CallRowServices services;
  // Null members of an installed set stay null here; they are not filled from the application.
  if (installed) {
    services = *installed;
  } else if (mdl::IAppServices* app = GetAppServices()) {
    services.localCallManager = app->GetLocalCallManager();
    services.settings = app->GetSettingsManager();
    services.alertHandler = app->GetAlertHandler();
    if (IMainView* view = app->GetMainView()) {
      services.mainWindow = view->AsWindow();
      services.targetLayout = view->IsAttendantLayout();
    }
    services.callManager = app->GetCallManager();
    services.remoteSettings = app->GetRemoteSettings();
    // Without an account its managers stay null, while those of the application are still handed
    // out.
    if (mdl::IUserAccount* account = app->GetUserAccount()) {
      services.appStateManager = account->GetAppStateManager();
      services.ctiDevices = account->GetCTIDeviceInfoManager();
      services.ctiCallControl = account->GetCTICallControlManager();
      services.ctiCalls = account->GetCTICallManager();
      services.tickets = account->GetUserTicketManager();
      services.queues = account->GetQueueManager();
      services.sms = account->GetSmsManager();
      services.account = account;
      services.myCalls = account->GetMyCallsManager();
      services.callControl = account->GetCallControlManager();
    }
    services.infoMessages = app->GetInfoMessageManager();
    if (IGuiServices* gui = GetGuiServices()) services.externalApplications = gui->GetExternalApplicationLauncher();
  }
  if (!services.timers) services.timers = &mdl::GlibTimerSource();
  return services;
}

}  // namespace gui
