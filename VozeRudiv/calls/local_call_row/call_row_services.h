#pragma once

#include <boost/shared_ptr.hpp>

class wxWindow;

namespace mdl {
class IAlertHandler;
class IAppStateManager;
class ICallManager;
class ICTICallManager;
class ICTIDeviceInfoManager;
class IExternalApplicationHelper;
class IMyCallsManager;
class ILocalCallManager;
class IQueueManager;
class IRemoteSettings;
class ISmsManager;
class IUserAccount;
class ITimerSource;
class ISettingsManager;
class IUserTicketManager;
class IUserAccount;
class ISubscribingContactsCache;
namespace callcontrol {
class ICallControlManager;
class ICTICallControlManager;
}
}  // namespace mdl

namespace gui {

class CallListItem;
class InfoMessageManager;

// What a call row reaches outside its call: the managers it asks and the
// window its log-in-again command goes to. Inside the program these come
// from the application's services; a test installs its own. Any of them
// may be null: the row then leaves out what needs it.
struct CallRowServices {
  mdl::ILocalCallManager* localCallManager = nullptr;
  mdl::IAppStateManager* appStateManager = nullptr;
  mdl::ISettingsManager* settings = nullptr;
  boost::shared_ptr<mdl::IAlertHandler> alertHandler;
  // Receives the menu command 6690 (log in again).
  wxWindow* mainWindow = nullptr;
  // Keeps the transfer flags a transfer is started with.
  mdl::ICallManager* callManager = nullptr;
  // The row's blinking after a failed transfer; null: the GUI loop's.
  mdl::ITimerSource* timers = nullptr;
  // The signed-in user's own name and address (the conference row).
  mdl::IRemoteSettings* remoteSettings = nullptr;
  // The user's devices: where a call of the server's may be answered or
  // moved to.
  mdl::ICTIDeviceInfoManager* ctiDevices = nullptr;
  // The server's call control and the tickets its requests carry: a call on
  // another line picked up while calls are controlled on another device.
  mdl::callcontrol::ICTICallControlManager* ctiCallControl = nullptr;
  mdl::IUserTicketManager* tickets = nullptr;
  // The server's CTI calls: under "ctiv5" the one a call of this client is
  // named by carries the server's recording of it and its moves.
  mdl::ICTICallManager* ctiCalls = nullptr;
  // The account the target details' requests go through, and the one a
  // colleague's contact is made for (the messages about a diverted call).
  mdl::IUserAccount* account = nullptr;
  // An attendant's messages about a diverted call to the colleague it was
  // meant for: the composer, the user's queues (an active "attendant" one
  // makes the user an attendant) and the SMS service. Without them: no such
  // buttons.
  InfoMessageManager* infoMessages = nullptr;
  mdl::IQueueManager* queues = nullptr;
  mdl::ISmsManager* sms = nullptr;
  // The applications the launch button opens with the call's values.
  mdl::IExternalApplicationHelper* externalApplications = nullptr;
  // The user's calls as the server reports them: the one of a call's own
  // Call-ID carries the server's recording of it.
  mdl::IMyCallsManager* myCalls = nullptr;
  // The older call control's registered devices, where a call the server
  // placed may be moved to.
  mdl::callcontrol::ICallControlManager* callControl = nullptr;
  // The running view shows the details of a call's first target (the
  // attendant layout does).
  bool targetLayout = false;
  // Where the target details take the party's presence from; null: a
  // cache of their own.
  mdl::ISubscribingContactsCache* targetContacts = nullptr;
};

// Asks the row's list to remove the row on a later turn of the loop: a row
// asks from inside the signal of its ending call or conference, which is
// still running on it.
void RemoveRowLater(CallListItem& row);

// Not owned; null goes back to the application's services.
void SetCallRowServices(const CallRowServices* services);
// The installed services, else those of the application (all null
// outside the program).
CallRowServices GetCallRowServices();

}  // namespace gui
