#pragma once

#include <memory>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/account/iuser_account.h"
#include "engine/account/user_account_event_signal.h"
#include "engine/useraccount/user_account_parts.h"
#include "resip/name_addr.h"
#include "resip/stack/message.h"
#include "resip/tuple.h"
#include "resip/uri.h"

class IPowerMonitor;

namespace boost {
namespace signals2 {
class scoped_connection;
}
}  // namespace boost

namespace sdk::rest {
class MyCallsRemoteCallSource;
}  // namespace sdk::rest

namespace Network {
class ServiceManager;
}

namespace resip {
class SipMessage;
}

namespace boost {
namespace statechart {
class event_base;
}
}  // namespace boost

namespace mdl {

class AppConfigDataWatch;
class CTICallManager;
class CTIDeviceInfoManager;
class CommHistoryManager;
class ContactListManager;
class EventLogManager;
class MwiManager;
class MyCallsManager;
class RemoteCallManager;
class IHttpCallFactory;
class QueueManager;
class VcardCache;
class ImManager;
class SmsManager;
class LocalCallManager;
class NetworkLossCallKeeper;
class UserAccountFsm;
class AppStateManager;
class IOneShotTimer;
class NotificationBase;
class RemoteSettingsManager;
class SecurityManager;
class UserTicketManager;
enum class AppConfigChange;

namespace contact {
class ContactManager;
}
namespace callcontrol {
class CallControlManager;
class CTICallControlManager;
}  // namespace callcontrol
namespace labels {
class PhoneLabelManager;
}
namespace presence {
class PersonalPresenceManager;
class PresenceManager;
class ShortcutManager;
}  // namespace presence
namespace network {
class INetworkMonitor;
}
namespace orvelapi {
class IApiAccess;
}
namespace timezone {
class TimeZoneManager;
}

// The signed-in user inside the engine: it owns the per-user managers and
// groups the services that start and stop together in two containers (the
// account's services, then the root one: those and the local call manager),
// turns the user's requests, the monitors' signals, the registration's
// outcome and the server's sign-out notices into inputs of its sign-in
// state machine, and announces the machine's progress as account events.
// One per engine, made by the engine's account factory and held by a shared
// pointer; it needs a started engine. GUI thread.
class UserAccount : public IUserAccount,
                    public resip::Postable,
                    public boost::enable_shared_from_this<UserAccount>,
                    private boost::noncopyable {
 public:
  // `apiAccess` may be empty: the account then answers REST requests itself.
  UserAccount(IEngine& engine, const boost::shared_ptr<IAlertHandler>& alertHandler, IAppInformation* appInformation,
              const boost::shared_ptr<ISettingsManager>& settings,
              const boost::shared_ptr<orvelapi::IApiAccess>& apiAccess, UserAccountParts parts = UserAccountParts());
  ~UserAccount() override;

  // IStoppable: asks the machine to stop the account.
  void Stop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }

  IEngine* GetEngine() override { return &engine_; }
  ILocalCallManager* GetLocalCallManager() override;
  IMyCallsManager* GetMyCallsManager() override;
  ICTICallManager* GetCTICallManager() override;
  // The voice engine the account's calls use (made when none is alive).
  boost::shared_ptr<VoiceEngine> GetVoiceEngine() override;
  IContactListManager* GetContactListManager() override;
  IImManager* GetImManager() override;
  // The contact list, which the look-ups of a contact read.
  IContactLookup* GetContactLookup() override;
  ISettingsManager* GetSettingsManager() override { return settings_.get(); }
  boost::shared_ptr<IRemoteSettings> GetRemoteSettings() override;
  IAppStateManager* GetAppStateManager() override;
  presence::IPersonalPresenceManager* GetPersonalPresenceManager() override;
  IMwiManager* GetMwiManager() override;
  ISecurityManager* GetSecurityManager() override;
  IQueueManager* GetQueueManager() override;
  IEventLogManager* GetEventLogManager() override;
  ISmsManager* GetSmsManager() override;
  IRemoteSettingsManager* GetRemoteSettingsManager() override;
  boost::shared_ptr<IAlertHandler> GetAlertHandler() override { return alertHandler_; }
  IAppInformation* GetAppInformation() override { return appInformation_; }
  IVcardCache* GetVcardCache() override;
  ICommHistoryManager* GetCommHistoryManager() override;
  IUserTicketManager* GetUserTicketManager() override;
  contact::IContactManager* GetContactManager() override;
  presence::IPresenceManager* GetPresenceManager() override;
  presence::IShortcutManager* GetShortcutManager() override;
  diversion::IDiversionManager* GetDiversionManager() override;
  diversion::IDiversionMappingManager* GetDiversionMappingManager() override;
  timezone::ITimeZoneManager* GetTimeZoneManager() override;
  labels::IPhoneLabelManager* GetPhoneLabelManager() override;
  callcontrol::ICTICallControlManager* GetCTICallControlManager() override;
  callcontrol::ICallControlManager* GetCallControlManager() override;
  callrouting::ICallRoutingManager* GetCallRoutingManager() override;
  ICTIDeviceInfoManager* GetCTIDeviceInfoManager() override;
  boost::shared_ptr<sdk::rest::RemoteCallHandler> GetRemoteCallHandler() override { return remoteCallHandler_; }
  boost::shared_ptr<sdk::rest::AccountServiceEvents> GetAccountServiceEvents() override {
    return accountServiceEvents_.lock();
  }
  // The web API's events of this account, which the engine makes (and
  // keeps) when it runs its local web server.
  void SetAccountServiceEvents(const boost::shared_ptr<sdk::rest::AccountServiceEvents>& events) {
    accountServiceEvents_ = events;
  }
  boost::shared_ptr<orvelapi::IApiRequestQueue> GetApiRequestQueue() override;
  boost::shared_ptr<moxtra::IMoxtra> GetMoxtra() override;

  EventSignal::Connection ConnectOnEvent(const EventSignal::Slot& slot) override { return events_.Connect(slot); }
  UntoldCallEndsSignal::Connection ConnectOnUntoldCallEnds(const UntoldCallEndsSignal::Slot& slot) override {
    return untoldCallEnds_.Connect(slot);
  }
  std::size_t GetUntoldCallEnds() override { return untoldCallEndsCount_; }
  void NoOperation() override {}
  void SignIn() override;
  void SignOut(const SignOutReason& reason) override;
  bool IsSignedIn() override { return lastEvent_->kind == UserAccountEvent::SignedIn; }
  bool IsConfigurationReceived() override { return lastEvent_->kind == UserAccountEvent::ConfigurationReceived; }
  void NotifyProxySettingsChanged() override;
  UserAccountEventPtr GetLastEvent() override { return lastEvent_; }
  std::shared_ptr<resip::UserProfile> GetUserProfile() override { return profile_; }
  const resip::NameAddr& GetAddressOfRecord() override { return addressOfRecord_; }
  std::wstring GetLocation() override { return location_; }
  RegistrationManager* GetRegistrationManager() override { return registrationManager_.get(); }
  void NotifyServiceNodeRestart() override;
  Network::IServiceManager* GetServiceManager() override;
  std::wstring GetAccountId() override { return accountId_; }
  void SubscribeApplicationConfiguration() override;

  // resip::Postable: the dialog usage manager's notices of ended connections.
  void post(std::unique_ptr<resip::Message> message) override;

  // What the sign-in machine asks of the account.
  void FireEvent(const UserAccountEventPtr& event);
  // The stopped signal follows from a 0 ms timer; a second call before it
  // fires replaces the first.
  void ScheduleOnStopped();
  // The SIP identity from the configuration now in force.
  void Configure();
  std::wstring GetInstanceId();
  Network::ServiceManager& GetRootServiceManager() { return *rootServices_; }
  UserAccountFsm& GetFsm() { return *fsm_; }
  const std::wstring& GetUserInfoUrl() const { return userInfoUrl_; }
  const std::wstring& GetUserName() const { return userName_; }
  const std::wstring& GetPassword() const { return password_; }
  // The connection the registration runs over (the one the registrar's
  // challenge came on, else the one its 2xx came on); flow key 0 while there
  // is none.
  const resip::Tuple& GetRegisteredFlow() const;

  // The handlers, public so that the engine's monitors and tests reach them
  // the same way.
  void NetworkMonitorOnConnectionStateChanged(std::int32_t state);
  void PowerMonitorOnSuspend();
  void PowerMonitorOnResume();
  void RegistrationManagerOnRegistered(const resip::SipMessage& response);
  void RegistrationManagerOnFailure(const resip::SipMessage& response);
  void RegistrationManagerOnStopped();
  // The registrar's host and port, for the user: the outbound proxy's, or
  // the address of record's domain.
  std::wstring RegistrarName() const;
  void OnNotificationCentreEvent(const boost::shared_ptr<NotificationBase>& notification);
  void OnRemoteSettingsChanged(const IRemoteSettings& settings);

 private:
  class FsmHost;

  void Post(const boost::statechart::event_base& event);
  void PostSignOut(SignOutReason reason, const std::wstring& code, const std::wstring& host,
                   const std::wstring& text);
  void LoadCredentials();
  // The CTI call manager and the call control join the account's services.
  void AddCtiServices();
  // The user's calls on all devices, unless the parts bring their own.
  void MakeMyCallsServices();
  // The presence services the parts leave to the account.
  void MakePresenceServices();
  // The vCard cache, and the contact services the parts leave to the account.
  void MakeContactServices();
  void OnServerSettingsChanged();
  void OnApplicationConfigurationUpdated(AppConfigChange change);
  // Closes the registration's connection and forgets it.
  void TerminateAndClearFlow();
  void SetNetworkCheckAddress(const std::wstring& address);

  IEngine& engine_;
  const boost::shared_ptr<IAlertHandler> alertHandler_;
  IAppInformation* const appInformation_;
  const boost::shared_ptr<ISettingsManager> settings_;
  network::INetworkMonitor* const networkMonitor_;
  IPowerMonitor* const powerMonitor_;
  // Holds off the system's sleep or shutdown until the account has signed out.
  std::shared_ptr<void> powerDelay_;
  UserAccountParts parts_;
  ITimerSource& timers_;

  typedef boost::shared_ptr<boost::signals2::scoped_connection> Connection;

  Connection serverSettingsConnection_;
  Connection networkConnection_;
  Connection remoteSettingsChangedConnection_;
  Connection signOutRequestConnection_;
  Connection suspendConnection_;
  Connection resumeConnection_;
  Connection queryEndSessionConnection_;
  Connection registeredConnection_;
  Connection failedConnection_;
  Connection registrationStoppedConnection_;
  Connection appConfigChangedConnection_;

  boost::shared_ptr<RegistrationManager> registrationManager_;
  std::unique_ptr<AppStateManager> appStateManager_;
  std::unique_ptr<SecurityManager> securityManager_;
  std::unique_ptr<UserTicketManager> ticketManager_;
  boost::shared_ptr<labels::PhoneLabelManager> phoneLabelManager_;
  // The server's diversion number, its tables of activity diversions and
  // of outbound lines.
  boost::shared_ptr<diversion::IDiversionManager> diversionManager_;
  boost::shared_ptr<diversion::IDiversionMappingManager> diversionMappingManager_;
  boost::shared_ptr<callrouting::ICallRoutingManager> callRoutingManager_;
  // The server's control of the user's calls and devices (CTI).
  boost::shared_ptr<callcontrol::CTICallControlManager> ctiCallControlManager_;
  boost::shared_ptr<callcontrol::CallControlManager> callControlManager_;
  std::unique_ptr<CTIDeviceInfoManager> ctiDeviceInfoManager_;
  std::shared_ptr<CTICallManager> ctiCallManager_;
  // The dialog state of the user's calls on every device, and the manager
  // that pairs them with the calls the server places.
  std::unique_ptr<RemoteCallManager> remoteCallManager_;
  std::unique_ptr<IHttpCallFactory> httpCallFactory_;
  std::shared_ptr<MyCallsManager> myCallsManager_;
  // The web pages' view of those calls ("remoteCallAPI"); gone before them.
  std::unique_ptr<sdk::rest::MyCallsRemoteCallSource> remoteCallSource_;
  boost::shared_ptr<sdk::rest::RemoteCallHandler> remoteCallHandler_;
  std::unique_ptr<RemoteSettingsManager> remoteSettingsManager_;
  // The user's own presence, the presence schedule and the presence
  // shortcuts, in the account's service container (unless the parts give
  // services of their own in their places).
  std::shared_ptr<presence::PersonalPresenceManager> personalPresence_;
  std::shared_ptr<presence::PresenceManager> presenceSchedule_;
  boost::shared_ptr<presence::ShortcutManager> shortcuts_;
  // Outlives the contacts and the history that read it.
  std::unique_ptr<VcardCache> vcardCache_;
  std::shared_ptr<ContactListManager> contactList_;
  boost::shared_ptr<contact::ContactManager> contactManager_;
  // The message-waiting, queue, event-log and history services, made here
  // unless the parts bring services of their own.
  std::shared_ptr<MwiManager> mwiManager_;
  std::shared_ptr<QueueManager> queueManager_;
  std::shared_ptr<EventLogManager> eventLogManager_;
  std::shared_ptr<CommHistoryManager> commHistoryManager_;
  // Made here unless the parts bring an SMS service of their own.
  std::shared_ptr<SmsManager> smsManager_;
  // Made here unless the parts bring a time zone service of their own.
  std::shared_ptr<timezone::TimeZoneManager> timeZoneManager_;
  // Outlives the containers that hold it.
  std::shared_ptr<LocalCallManager> callManager_;
  std::unique_ptr<Network::ServiceManager> accountServices_;
  std::unique_ptr<Network::ServiceManager> rootServices_;
  std::unique_ptr<IOneShotTimer> stoppedReport_;
  boost::shared_ptr<orvelapi::IApiRequestQueue> apiRequestQueue_;
  boost::shared_ptr<moxtra::IMoxtra> moxtra_;
  boost::shared_ptr<orvelapi::IApiAccess> apiAccess_;
  std::wstring location_ = L"Unknown";
  StoppedSignal stopped_;
  UserAccountEventSignal events_;
  UserAccountEventPtr lastEvent_;
  UntoldCallEndsSignal untoldCallEnds_;
  std::size_t untoldCallEndsCount_ = 0;
  std::wstring userInfoUrl_;
  std::wstring userName_;
  std::wstring password_;
  // The "/server/user-name" the connection was made with, as stored: it
  // counts even while an activation ticket signs the device in.
  std::wstring connectionUserName_;
  bool connectionActivated_ = false;
  std::shared_ptr<resip::UserProfile> profile_;
  resip::NameAddr addressOfRecord_;
  const std::wstring accountId_;
  resip::Tuple registeredFlow_;
  std::wstring networkCheckTarget_;
  bool refreshRequested_ = false;
  bool refreshUsed_ = false;
  std::unique_ptr<AppConfigDataWatch> appConfigWatch_;
  resip::Uri appConfigAor_;
  std::unique_ptr<boost::signals2::scoped_connection> notificationConnection_;
  // Before the machine, which uses it to the end.
  std::unique_ptr<NetworkLossCallKeeper> callKeeper_;
  // Not a service: it works from the account's making to its end.
  std::unique_ptr<ImManager> imManager_;
  std::unique_ptr<FsmHost> fsmHost_;
  std::unique_ptr<UserAccountFsm> fsm_;
  // Last, so the dialog usage manager hears of the account only once it is whole.
  bool postableRegistered_ = false;
  boost::weak_ptr<sdk::rest::AccountServiceEvents> accountServiceEvents_;
};

}  // namespace mdl
