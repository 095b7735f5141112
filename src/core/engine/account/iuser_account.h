#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/account/sign_out_reason.h"
#include "engine/account/user_account_event.h"
#include "engine/istoppable.h"

namespace resip {
class NameAddr;
class UserProfile;
}  // namespace resip

namespace sdk {
namespace rest {
class AccountServiceEvents;
class RemoteCallHandler;
}  // namespace rest
}  // namespace sdk

namespace Network {
class IServiceManager;
}

namespace mdl {

class IAlertHandler;
class IAppInformation;
class IAppStateManager;
class ICommHistoryManager;
class IContactListManager;
class IContactLookup;
class ICTICallManager;
class ICTIDeviceInfoManager;
class IEngine;
class IEventLogManager;
class IImManager;
class ILocalCallManager;
class IMwiManager;
class IMyCallsManager;
class IQueueManager;
class IRemoteSettings;
class IRemoteSettingsManager;
class ISecurityManager;
class ISettingsManager;
class ISmsManager;
class IUserTicketManager;
class IVcardCache;
class RegistrationManager;
class VoiceEngine;

namespace callcontrol {
class ICallControlManager;
class ICTICallControlManager;
}  // namespace callcontrol
namespace callrouting {
class ICallRoutingManager;
}
namespace contact {
class IContactManager;
}
namespace diversion {
class IDiversionManager;
class IDiversionMappingManager;
}  // namespace diversion
namespace labels {
class IPhoneLabelManager;
}
namespace moxtra {
class IMoxtra;
}
namespace orvelapi {
class IApiRequestQueue;
}
namespace presence {
class IPersonalPresenceManager;
class IPresenceManager;
class IShortcutManager;
}  // namespace presence
namespace timezone {
class ITimeZoneManager;
}

// The signed-in user as the per-user managers, the GUI, the RPC server and the
// web API reach it. The account owns every manager it hands out: plain
// pointers stay valid while the account exists, shared ones as long as they
// are held. GUI thread.
class IUserAccount : public IStoppable {
 public:
  typedef Signal<void(const UserAccountEventPtr&)> EventSignal;
  // How many calls ended here whose far end has not learnt of it: their BYE
  // waits for a connection the account can trust (the registrar's
  // certificate was refused, the network is gone). 0 once every such BYE
  // went or was let go with the account's sign-out.
  typedef Signal<void(std::size_t)> UntoldCallEndsSignal;

  // Stop asks the sign-in state machine to stop the account; ForceStop is not
  // supported (IStoppable's default).

  // The engine that created the account; it outlives the account.
  virtual IEngine* GetEngine() = 0;
  virtual ILocalCallManager* GetLocalCallManager() = 0;
  virtual IMyCallsManager* GetMyCallsManager() = 0;
  virtual ICTICallManager* GetCTICallManager() = 0;
  // The engine's voice engine.
  virtual boost::shared_ptr<VoiceEngine> GetVoiceEngine() = 0;
  virtual IContactListManager* GetContactListManager() = 0;
  virtual IImManager* GetImManager() = 0;
  // The contact-list manager again, for contact look-ups.
  virtual IContactLookup* GetContactLookup() = 0;
  // The application's local settings; they outlive the account.
  virtual ISettingsManager* GetSettingsManager() = 0;
  // The configuration document now in force.
  virtual boost::shared_ptr<IRemoteSettings> GetRemoteSettings() = 0;
  virtual IAppStateManager* GetAppStateManager() = 0;
  virtual presence::IPersonalPresenceManager* GetPersonalPresenceManager() = 0;
  virtual IMwiManager* GetMwiManager() = 0;
  virtual ISecurityManager* GetSecurityManager() = 0;
  virtual IQueueManager* GetQueueManager() = 0;
  virtual IEventLogManager* GetEventLogManager() = 0;
  virtual ISmsManager* GetSmsManager() = 0;
  virtual IRemoteSettingsManager* GetRemoteSettingsManager() = 0;
  virtual boost::shared_ptr<IAlertHandler> GetAlertHandler() = 0;
  virtual IAppInformation* GetAppInformation() = 0;
  virtual IVcardCache* GetVcardCache() = 0;
  virtual ICommHistoryManager* GetCommHistoryManager() = 0;
  virtual IUserTicketManager* GetUserTicketManager() = 0;
  virtual contact::IContactManager* GetContactManager() = 0;
  virtual presence::IPresenceManager* GetPresenceManager() = 0;
  virtual presence::IShortcutManager* GetShortcutManager() = 0;
  virtual diversion::IDiversionManager* GetDiversionManager() = 0;
  virtual diversion::IDiversionMappingManager* GetDiversionMappingManager() = 0;
  virtual timezone::ITimeZoneManager* GetTimeZoneManager() = 0;
  virtual labels::IPhoneLabelManager* GetPhoneLabelManager() = 0;
  virtual callcontrol::ICTICallControlManager* GetCTICallControlManager() = 0;
  virtual callcontrol::ICallControlManager* GetCallControlManager() = 0;
  virtual callrouting::ICallRoutingManager* GetCallRoutingManager() = 0;
  virtual ICTIDeviceInfoManager* GetCTIDeviceInfoManager() = 0;
  virtual boost::shared_ptr<sdk::rest::RemoteCallHandler> GetRemoteCallHandler() = 0;
  // Empty when the engine runs no local web server.
  virtual boost::shared_ptr<sdk::rest::AccountServiceEvents> GetAccountServiceEvents() = 0;
  // The account's shared REST request queue, with the account's ticket source;
  // made by the first call.
  virtual boost::shared_ptr<orvelapi::IApiRequestQueue> GetApiRequestQueue() = 0;
  // The collaboration-service access on that queue; made by the first call.
  virtual boost::shared_ptr<moxtra::IMoxtra> GetMoxtra() = 0;

  virtual EventSignal::Connection ConnectOnEvent(const EventSignal::Slot& slot) = 0;
  virtual UntoldCallEndsSignal::Connection ConnectOnUntoldCallEnds(const UntoldCallEndsSignal::Slot& slot) = 0;
  virtual std::size_t GetUntoldCallEnds() = 0;
  virtual void NoOperation() = 0;
  virtual void SignIn() = 0;
  virtual void SignOut(const SignOutReason& reason) = 0;
  // The last event fired was SignedIn / ConfigurationReceived.
  virtual bool IsSignedIn() = 0;
  virtual bool IsConfigurationReceived() = 0;
  virtual void NotifyProxySettingsChanged() = 0;
  // NetworkStateUnknown until the state machine fires its first event.
  virtual UserAccountEventPtr GetLastEvent() = 0;
  // The SIP user profile of the account's registration and dialogs.
  virtual std::shared_ptr<resip::UserProfile> GetUserProfile() = 0;
  virtual const resip::NameAddr& GetAddressOfRecord() = 0;
  // The registrar's "X-Brisol-Location", "Unknown" until it has told one.
  virtual std::wstring GetLocation() = 0;
  virtual RegistrationManager* GetRegistrationManager() = 0;
  virtual void NotifyServiceNodeRestart() = 0;
  // The container of the account's services.
  virtual Network::IServiceManager* GetServiceManager() = 0;
  // A random UUID made with the account; the engine files the account under it.
  virtual std::wstring GetAccountId() = 0;
  virtual void SubscribeApplicationConfiguration() = 0;
};

}  // namespace mdl
