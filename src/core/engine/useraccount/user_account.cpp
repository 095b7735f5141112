/*
 * Builds one account out of its managers and services and ties them to a sign-in state machine.
 * Outside happenings (user calls, network and power signals, registration results, server notices,
 * settings writes) arrive in small handlers, which bring the account's own state up to date and
 * then post an event; the machine answers through a host object that calls back into the account.
 * Services sit in numbered slots that the caller may fill, and the account makes its own for most
 * of the empty ones. The constructor's order matters, as later managers take references to earlier
 * ones. The destructor first cuts the ties to the dialog usage manager, then drops the machine.
 */
#include "engine/useraccount/user_account.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/uuid.h"
#include "engine/account/security_manager.h"
#include "engine/call/local_call_manager.h"
#include "engine/contactlistmanager/contact_list_manager.h"
#include "engine/contactmanager/contact_manager.h"
#include "engine/account/server_sign_out.h"
#include "engine/account/sip_identity.h"
#include "engine/account/user_ticket_manager.h"
#include "engine/app_state_manager.h"
#include "engine/http/ihttp_manager.h"
#include "engine/iengine.h"
#include "engine/im/im_manager.h"
#include "engine/callcontrol/call_control_manager.h"
#include "engine/callcontrol/cti_call_control_manager.h"
#include "engine/callrouting/call_routing_manager.h"
#include "engine/cti/cti_call_manager.h"
#include "engine/cti/cti_device_info_manager.h"
#include "engine/commhistory/comm_history_manager.h"
#include "engine/eventlog/event_log_manager.h"
#include "engine/mwi/mwi_manager.h"
#include "engine/queue/queue_manager.h"
#include "engine/vcardcache/vcard_cache.h"
#include "engine/diversion/diversion_manager.h"
#include "engine/diversion/diversion_mapping_manager.h"
#include "engine/mycalls/http_call_factory.h"
#include "engine/mycalls/my_calls_manager.h"
#include "engine/mycalls/remote_call_manager.h"
#include "engine/labels/phone_label_manager.h"
#include "engine/moxtra/moxtra.h"
#include "engine/orvelapi/api_request_queue.h"
#include "engine/presence/personal_presence_manager.h"
#include "engine/presence/presence_manager.h"
#include "engine/presence/shortcut_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/remote_settings/remote_settings_manager.h"
#include "engine/service_manager.h"
#include "engine/settings/isettings_manager.h"
#include "engine/sip/iua_services.h"
#include "engine/sip/registration_manager.h"
#include "engine/sms/sms_manager.h"
#include "engine/timezone/time_zone_manager.h"
#include "engine/subscription/app_config_data_uac.h"
#include "engine/subscription/app_config_data_watch.h"
#include "engine/useraccount/api_access_impl.h"
#include "engine/useraccount/fsm/user_account_fsm.h"
#include "engine/useraccount/iuser_account_fsm_host.h"
#include "engine/useraccount/network_loss_call_keeper.h"
#include "engine/useraccount/user_account_fsm_events.h"
#include "engine/vcardcache/vcard_cache.h"
#include "engine/webquery/remote_call_handler.h"
#include "platform/inetwork_monitor.h"
#include "platform/ipower_monitor.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"
#include "resip/stack/connection_terminated.h"
#include "resip/stack/sip_stack.h"
#include "sip_manager/sip_vocabulary.h"

namespace mdl {

namespace {

// Turns a missing user agent or dialog usage manager into a logic_error. The constructor calls it
// first, so an engine that is not started fails there, before anything is connected. Code that may
// run while the engine goes down asks for the user agent itself and tests for null.
IUAServices& UserAgentOf(IEngine& engine) {
  IUAServices* ua = engine.GetUserAgent();
  if (!ua || !ua->GetDum()) throw std::logic_error("an account needs a started engine");
  return *ua;
}

// Makes one wide character of each byte, with no decoding, so it cannot fail on bytes that are not
// valid UTF-8. The byte 0xE9 becomes U+00E9, while a UTF-8 "é" (C3 A9) becomes two characters. The
// loop variable is unsigned so that bytes from 0x80 up do not turn negative on the way.
std::wstring Widened(const resip::Data& bytes) {
  std::wstring text;
  for (unsigned char c : bytes.str()) text.push_back(static_cast<wchar_t>(c));
  return text;
}

// Entries of a notification's map, or the empty value when it holds none
// of that type.
template <class T, class Map>
T EntryOf(const Map& map, const typename Map::key_type& key) {
  // The type has to match exactly: an int stored under the key is not found by a look-up for long.
  // A missing entry, a wrong type and a stored zero or empty text look the same to the caller.
  const auto found = map.find(key);
  if (found == map.end()) return T();
  const T* value = boost::any_cast<T>(&found->second);
  return value ? *value : T();
}

// The account's own manager in the slot, unless the parts brought one.
template <class Manager>
void MakeUnlessGiven(std::shared_ptr<IService>& slot, std::shared_ptr<Manager>& manager, IUserAccount& account) {
  // With a slot already filled the manager pointer stays null, and so does the answer of the
  // getter that returns it. Callers of such getters have to expect null.
  if (slot) return;
  manager = std::make_shared<Manager>(account);
  slot = manager;
}

}  // namespace

// What the sign-in machine asks of the account. A face of its own, since
// some of its operations share names with the account's interface.
class UserAccount::FsmHost : public IUserAccountFsmHost {
 public:
  // Holds a plain reference. The account owns this object and makes it before the machine that
  // uses it.
  explicit FsmHost(UserAccount& account) : a_(account) {}

  void FireEvent(const UserAccountEventPtr& event) override { a_.FireEvent(event); }
  void ScheduleOnStopped() override { a_.ScheduleOnStopped(); }
  void Configure() override { a_.Configure(); }
  // Ends the handling of changed remote settings but not of the sign-out request, which has a
  // connection of its own.
  void DisconnectSettingsChanged() override { a_.remoteSettingsChangedConnection_.reset(); }
  // Does not sign out on the spot: the account posts a sign-out event, which comes back to the
  // machine through Post.
  void SignOut(const SignOutReason& reason) override { a_.SignOut(reason); }
  std::wstring GetConfigurationAddress() const override { return a_.userInfoUrl_; }
  std::wstring GetUserName() const override { return a_.userName_; }
  std::wstring GetPassword() const override { return a_.password_; }
  bool IsConfigurationRefreshRequested() const override { return a_.refreshRequested_; }
  void SetConfigurationRefreshRequested(bool requested) override { a_.refreshRequested_ = requested; }
  bool IsConfigurationRefreshUsed() const override { return a_.refreshUsed_; }
  void SetConfigurationRefreshUsed(bool used) override { a_.refreshUsed_ = used; }
  std::wstring ReadSetting(const std::wstring& key) const override { return a_.settings_->GetString(key, L""); }
  bool HasDeviceActivation() const override { return a_.settings_->HasActivationTicket(); }
  void StartRegistration() override { a_.registrationManager_->Start(); }
  void StopRegistration() override { a_.registrationManager_->Stop(); }
  void RemoveRegistration() override { a_.registrationManager_->Remove(); }
  // The managers behind these references are made in the constructor before the machine starts, so
  // the machine may use them from its first state on.
  IRemoteSettingsManager& GetRemoteSettingsManager() override { return *a_.remoteSettingsManager_; }
  // The main manager is the root container, which holds the child as one of its services along
  // with the call manager. Starting the main one therefore starts the child too.
  Network::IServiceManager& GetMainServiceManager() override { return *a_.rootServices_; }
  Network::IServiceManager& GetChildServiceManager() override { return *a_.accountServices_; }
  void HangUpAllCalls() override {
    // The callback may be empty: it comes with the parts, or is filled in when the account makes
    // its own call manager.
    if (a_.parts_.hangUpAllCalls) a_.parts_.hangUpAllCalls();
  }
  void TerminateCtiCalls() override {
    if (a_.parts_.terminateCtiCalls) a_.parts_.terminateCtiCalls();
  }
  void KeepCallsThroughNetworkLoss() override { a_.callKeeper_->KeepCalls(); }
  void ResumeCallsAfterNetworkLoss() override {
    // Without a network monitor there is no local address to tell, and the keeper gets an empty
    // text.
    a_.callKeeper_->Resume(a_.networkMonitor_ ? a_.networkMonitor_->GetLocalIp() : std::string());
  }
  void EndCallsKeptThroughNetworkLoss() override { a_.callKeeper_->GiveUp(); }
  void HoldCallEndsUntilRegistered() override { a_.callKeeper_->HoldEndsUntilRegistered(); }
  void LetCallEndsGo() override { a_.callKeeper_->StopAwaitingRegistration(); }
  void SubscribeApplicationConfiguration() override { a_.SubscribeApplicationConfiguration(); }
  void EndApplicationConfiguration() override {
    if (a_.appConfigWatch_) a_.appConfigWatch_->Stop();
  }
  std::int32_t GetFlowKey() const override { return static_cast<std::int32_t>(a_.GetRegisteredFlow().mFlowKey); }
  void TerminateAndClearFlow() override { a_.TerminateAndClearFlow(); }
  void CloseConnections() override { UserAgentOf(a_.engine_).CloseConnections(); }
  void InitDnsResolver() override { UserAgentOf(a_.engine_).InitDnsResolver(); }
  void ResetHttpTransport() override {
    if (const auto http = a_.engine_.GetHttpManager()) http->ResetTransfers();
  }
  network::ConnectionState GetNetworkState() const override {
    // An engine without a monitor counts as not connected, so the machine cannot take a missing
    // monitor for a working network.
    return a_.networkMonitor_ ? a_.networkMonitor_->GetConnectionState() : network::NotConnected;
  }
  void RestartNetworkCheck() override {
    if (a_.networkMonitor_) a_.networkMonitor_->Restart();
  }
  void SetNetworkCheckAddress(const std::wstring& address) override { a_.SetNetworkCheckAddress(address); }
  ITimerSource& GetTimerSource() override { return a_.timers_; }

 private:
  UserAccount& a_;
};

// The parts must bring both timer sources, timers and networkLossTimers, as they are dereferenced
// without a test. The parts are moved into the member first and timers_ is then bound through that
// member, since the parameter is empty by then; parts_ has to be declared before timers_ for this
// to hold.
UserAccount::UserAccount(IEngine& engine, const boost::shared_ptr<IAlertHandler>& alertHandler,
                         IAppInformation* appInformation, const boost::shared_ptr<ISettingsManager>& settings,
                         const boost::shared_ptr<orvelapi::IApiAccess>& apiAccess, UserAccountParts parts)
    : engine_(engine),
      alertHandler_(alertHandler),
      appInformation_(appInformation),
      settings_(settings),
      networkMonitor_(engine.GetNetworkMonitor()),
      powerMonitor_(engine.GetPowerMonitor()),
      parts_(std::move(parts)),
      timers_(*parts_.timers),
      apiAccess_(apiAccess),
      accountId_(GenerateUuid()) {
  // Comes before the first connection, so a throw here leaves no callback behind that points to a
  // half-made account.
  IUAServices& ua = UserAgentOf(engine_);
  // Gives lastEvent_ a value from the start, because its readers look at the kind without testing
  // the pointer.
  lastEvent_ = boost::make_shared<UserAccountEvent>(UserAccountEvent::NetworkStateUnknown);

  // The monitor is optional. A state change that arrives while the constructor is still running
  // finds no call keeper and no machine yet; the handler tests for the first and Post for the
  // second.
  if (networkMonitor_) {
    networkConnection_ = networkMonitor_->ConnectOnConnectionStateChanged(
        [this](const network::ConnectionState& state) { NetworkMonitorOnConnectionStateChanged(state); });
  }

  // Built on the master profile, so values not set here come from there. It is shared because the
  // configuration subscription is handed the same profile later.
  profile_ = std::make_shared<resip::UserProfile>(ua.GetMasterProfile());
  profile_->setUserAgent(engine_.GetUserAgentString());

  // Made before its signals are connected below. The connections are members, so the handlers stay
  // attached as long as the account keeps them.
  registrationManager_ = boost::make_shared<RegistrationManager>(*this, *ua.GetRegistrationHandler(), timers_);
  registeredConnection_ = registrationManager_->ConnectRegistered(
      [this](const resip::SipMessage& response) { RegistrationManagerOnRegistered(response); });
  failedConnection_ = registrationManager_->ConnectRegistrationFailed(
      [this](const resip::SipMessage& response) { RegistrationManagerOnFailure(response); });
  registrationStoppedConnection_ =
      registrationManager_->ConnectOnStopped([this](IStoppable&) { RegistrationManagerOnStopped(); });

  if (powerMonitor_) {
    suspendConnection_ = powerMonitor_->ConnectOnSuspend([this] { PowerMonitorOnSuspend(); });
    resumeConnection_ = powerMonitor_->ConnectOnResume([this] { PowerMonitorOnResume(); });
    // The delay is taken before Stop, so it is already in force when the machine begins to leave.
    // The SignedOut event or the finished stop releases it, whichever comes first.
    queryEndSessionConnection_ = powerMonitor_->ConnectOnQueryEndSession([this] {
      // The session ends once the account has left its registration.
      powerDelay_ = powerMonitor_->DelayUntilReady();
      Stop();
    });
  }

  // The call, presence, messaging and history managers join here once they
  // exist; of this group only these two do.
  securityManager_ = std::make_unique<SecurityManager>(this, ISecurityManager::SrtpOff);
  appStateManager_ = std::make_unique<AppStateManager>();

  // An access given by the caller wins. The account's own one keeps a plain pointer back to the
  // account and reads its values from there.
  if (!apiAccess_) apiAccess_ = boost::make_shared<ApiAccessImpl>(this);
  // Called for its effect: the first account on a machine stores a new instance id under "/server"
  // here. No sign-in is listening to those settings yet, so the write causes no event.
  GetInstanceId();

  // The ticket manager and the phone labels have to exist before the remote settings manager,
  // which takes references to both. Likewise the call control manager made in this group is needed
  // further down, by the call services.
  ticketManager_ = std::make_unique<UserTicketManager>(engine_.GetHttpManagerImpl(), *settings_);
  phoneLabelManager_ = labels::PhoneLabelManager::Create(engine_.GetHttpManagerImpl(), apiAccess_, settings_.get());
  diversionManager_ = diversion::DiversionManager::Create(engine_.GetHttpManager());
  diversionMappingManager_ = diversion::DiversionMappingManager::Create(engine_.GetHttpManager());
  callRoutingManager_ = callrouting::CallRoutingManager::Create(engine_.GetHttpManager());
  ctiCallControlManager_ = callcontrol::CTICallControlManager::Create(engine_.GetHttpManager(), *this);
  callControlManager_ = callcontrol::CallControlManager::Create(engine_.GetHttpManager());
  ctiDeviceInfoManager_ = std::make_unique<CTIDeviceInfoManager>(*this, timers_);
  // The last argument comes from the parts and lets the caller influence how the remote settings
  // are made.
  remoteSettingsManager_ =
      std::make_unique<RemoteSettingsManager>(*this, *ticketManager_, *phoneLabelManager_, parts_.remoteSettings);

  // A scoped connection: a notice posted after the account went reaches nobody.
  notificationConnection_ = std::make_unique<boost::signals2::scoped_connection>(NotificationCentre::Instance()->Connect(
      [this](const boost::shared_ptr<NotificationBase>& notification) { OnNotificationCentreEvent(notification); }));

  // From here to the My Calls services the empty slots are filled. The services are put into the
  // containers only afterwards, so the order of these calls does not decide the order in which
  // they start.
  MakePresenceServices();
  MakeContactServices();
  MakeUnlessGiven(parts_.services[static_cast<std::size_t>(AccountService::MessageWaiting)], mwiManager_, *this);
  MakeUnlessGiven(parts_.services[static_cast<std::size_t>(AccountService::Queues)], queueManager_, *this);
  MakeUnlessGiven(parts_.services[static_cast<std::size_t>(AccountService::EventLog)], eventLogManager_, *this);
  MakeUnlessGiven(parts_.services[static_cast<std::size_t>(AccountService::CommunicationHistory)], commHistoryManager_,
                  *this);
  // A reference to the slot and not a copy: the assignment below has to change the parts, from
  // which the container is filled.
  std::shared_ptr<IService>& sms = parts_.services[static_cast<std::size_t>(AccountService::Sms)];
  if (!sms) {
    smsManager_ = std::make_shared<SmsManager>(*this);
    sms = smsManager_;
  }
  std::shared_ptr<IService>& timeZones = parts_.services[static_cast<std::size_t>(AccountService::TimeZones)];
  if (!timeZones) {
    timeZoneManager_ = std::make_shared<timezone::TimeZoneManager>(*this, timers_);
    timeZones = timeZoneManager_;
  }
  // Not a slot service, so the containers neither start nor stop it. The destructor takes it down
  // early on purpose.
  imManager_ = std::make_unique<ImManager>(*this, timers_);
  AddCtiServices();
  MakeMyCallsServices();
  // The source gets a function and not the manager, so the manager is looked up at each use. The
  // answer is null when the parts brought a My Calls service of their own.
  remoteCallSource_ = std::make_unique<sdk::rest::MyCallsRemoteCallSource>(
      [this]() -> IMyCallsManager* { return GetMyCallsManager(); });
  remoteCallHandler_ = boost::make_shared<sdk::rest::RemoteCallHandler>(*remoteCallSource_);

  // Two levels: the slots go into the account's container, and that container goes into the root
  // one. The account's services can so be started and stopped as one group.
  accountServices_ = std::make_unique<Network::ServiceManager>();
  rootServices_ = std::make_unique<Network::ServiceManager>();
  // The slots are walked in the order of AccountService, which makes that enumeration the start
  // order. A slot still empty is skipped.
  for (const std::shared_ptr<IService>& service : parts_.services) {
    if (service) accountServices_->AddService(*service);
  }
  // Added before any call manager, so the services are running when the calls begin to be
  // accepted.
  rootServices_->AddService(*accountServices_);
  if (parts_.localCallManager) rootServices_->AddService(*parts_.localCallManager);
  // The factory runs this late because it receives the account itself, whose managers are in place
  // by now. It may return null, and the account then has no call manager.
  if (parts_.makeCallManager) {
    callManager_ = parts_.makeCallManager(*this);
    if (callManager_) {
      rootServices_->AddService(*callManager_);
      // A hang-up function that came with the parts is kept. Otherwise the new call manager
      // supplies it.
      if (!parts_.hangUpAllCalls) parts_.hangUpAllCalls = [this] { callManager_->HangupAll(); };
    }
  }

  // The keeper works through three functions and knows neither the account nor the dialog usage
  // manager. They look up what they need at each call, so a user agent that is gone by then makes
  // them do nothing.
  NetworkLossCallKeeper::Calls kept;
  kept.hangUpAll = [this] {
    if (parts_.hangUpAllCalls) parts_.hangUpAllCalls();
  };
  // True makes the dialog usage manager keep back the ends of sessions, false lets them go out.
  kept.holdEnds = [this](bool hold) {
    IUAServices* agent = engine_.GetUserAgent();
    if (agent && agent->GetDum()) agent->GetDum()->holdSessionEnds(hold);
  };
  // Takes the old and the new local address, for sessions that have to be told where this side is
  // now.
  kept.refresh = [this](const std::string& from, const std::string& to) {
    IUAServices* agent = engine_.GetUserAgent();
    if (agent && agent->GetDum()) agent->GetDum()->refreshSessions(resip::Data(from), resip::Data(to));
  };
  // Uses a timer source of its own, apart from the one the rest of the account runs on.
  callKeeper_ = std::make_unique<NetworkLossCallKeeper>(std::move(kept), *parts_.networkLossTimers);

  // The host comes first, as the machine refers to it. Initiate enters the first state and may
  // call back at once, for example to fire SignedOut, so whatever the host reaches has to be made
  // above this line.
  fsmHost_ = std::make_unique<FsmHost>(*this);
  fsm_ = std::make_unique<UserAccountFsm>(*fsmHost_);
  fsm_->Initiate();

  // Last: until here a failed construction leaves nothing in the dialog
  // usage manager that points to this account.
  ua.GetDum()->registerForConnectionTermination(this);
  // A call the user ended whose BYE must wait (no connection the account
  // can trust) looks over here; the far end is still in it.
  ua.GetDum()->setHeldSessionEndsHandler([this](std::size_t held) {
    // The handler may be called again with an unchanged number. Listeners and the log hear of a
    // change alone: 0, 1, 1, 0 after a start at 0 gives two reports, 1 and 0.
    if (held == untoldCallEndsCount_) return;
    untoldCallEndsCount_ = held;
    BLOG_INFO(brisol::log_channel::useraccount) << L"Calls ended whose far end has not been told: " << held;
    untoldCallEnds_(held);
  });
  // Tells the destructor that there is a registration to undo.
  postableRegistered_ = true;
}

// Answers with the manager the factory made, and null without one. A service passed in as
// parts_.localCallManager is started with the others but is not returned here.
ILocalCallManager* UserAccount::GetLocalCallManager() { return callManager_.get(); }

// Fills the two slots for calls on other devices and the callbacks that belong to them. Needs
// callControlManager_ and ctiDeviceInfoManager_, which the constructor makes before this call.
void UserAccount::AddCtiServices() {
  // The slots of the parts take services the account does not own; these
  // two live as long as the account.
  const auto unowned = [](IService& service) { return std::shared_ptr<IService>(&service, [](IService*) {}); };
  // If the parts brought this service, ctiCallManager_ stays null, and the terminate callback
  // below is then not filled in either.
  std::shared_ptr<IService>& calls = parts_.services[static_cast<std::size_t>(AccountService::CtiCalls)];
  if (!calls) {
    ctiCallManager_ = std::make_shared<CTICallManager>(*this, timers_);
    calls = ctiCallManager_;
  }
  std::shared_ptr<IService>& control = parts_.services[static_cast<std::size_t>(AccountService::CallControl)];
  if (!control) control = unowned(*callControlManager_);
  // The second condition matters: the function uses ctiCallManager_ without a test, so it is set
  // just when the account made that manager.
  if (!parts_.terminateCtiCalls && ctiCallManager_) parts_.terminateCtiCalls = [this] { ctiCallManager_->TerminateAll(); };
  // Used when the server reports a device change and after a registration with CTI v5 enabled.
  if (!parts_.refreshDeviceList) parts_.refreshDeviceList = [this] { ctiDeviceInfoManager_->FetchDeviceInfoList(); };
}

// Makes the list of the user's calls with the two objects it draws on, and the default way to
// fetch the call routing anew. The two parts are separate: a caller may replace either one.
void UserAccount::MakeMyCallsServices() {
  std::shared_ptr<IService>& slot = parts_.services[static_cast<std::size_t>(AccountService::MyCalls)];
  if (!slot) {
    IUAServices& ua = UserAgentOf(engine_);
    // The remote call manager and the call factory go first, because MyCallsManager is given
    // references to them. It gets the call control manager as a pointer.
    remoteCallManager_ = std::make_unique<RemoteCallManager>(*this, ua.GetDialogUac(), timers_);
    httpCallFactory_ = std::make_unique<HttpCallFactory>(timers_);
    myCallsManager_ = std::make_shared<MyCallsManager>(
        MyCallsManagerParts{*this, *remoteCallManager_, *httpCallFactory_, callControlManager_.get()});
    slot = myCallsManager_;
  }
  // The server's "configuration changed" notice brings the outbound lines
  // and the line in use anew.
  if (!parts_.refreshCallRouting) {
    parts_.refreshCallRouting = [this](const std::wstring& server, const std::wstring& domain,
                                       const std::wstring& user, const std::wstring& ticket) {
      // Two requests with the same arguments, one for the outbound lines and one for the line in
      // use.
      callRoutingManager_->QueryCallRouting(server, domain, user, ticket);
      callRoutingManager_->GetCallRouting(server, domain, user, ticket);
    };
  }
}

// Null when the parts brought the service, as the account then knows it just as an IService.
IMyCallsManager* UserAccount::GetMyCallsManager() { return myCallsManager_.get(); }

ICTICallManager* UserAccount::GetCTICallManager() { return ctiCallManager_.get(); }
callcontrol::ICTICallControlManager* UserAccount::GetCTICallControlManager() { return ctiCallControlManager_.get(); }
callcontrol::ICallControlManager* UserAccount::GetCallControlManager() { return callControlManager_.get(); }
ICTIDeviceInfoManager* UserAccount::GetCTIDeviceInfoManager() { return ctiDeviceInfoManager_.get(); }

// Makes the user's own presence, the presence schedule and the shortcuts where the parts left
// room. The time zone manager does not exist yet at this point.
void UserAccount::MakePresenceServices() {
  auto& services = parts_.services;
  // The return type is spelled out as a reference. Without it the lambda would return a copy, and
  // an assignment to the result would not reach the slot.
  const auto slot = [&services](AccountService service) -> std::shared_ptr<IService>& {
    return services[static_cast<std::size_t>(service)];
  };
  MakeUnlessGiven(slot(AccountService::PersonalPresence), personalPresence_, *this);
  std::shared_ptr<IService>& schedule = slot(AccountService::PresenceSchedule);
  if (!schedule) {
    // The zone service is made after this one and may be one the parts
    // brought: it is looked for when a zone's offset is needed.
    presenceSchedule_ = std::make_shared<presence::PresenceManager>(
        *this, [this](const std::wstring& tzid, const boost::posix_time::ptime& when,
                      const std::function<void(long, long)>& done) {
          // With no zone manager of the account's own, the answer is an empty ZoneAnswer, and done
          // is not called.
          timezone::ITimeZoneManager* zones = GetTimeZoneManager();
          return zones ? zones->GetOffsetWhen(when, tzid, done) : presence::PresenceManager::ZoneAnswer();
        });
    schedule = presenceSchedule_;
  }
  if (!slot(AccountService::PresenceShortcuts)) {
    // Comes from a factory that returns a boost pointer, which cannot be assigned to the slot's
    // std pointer. The lines below bridge the two.
    shortcuts_ = presence::ShortcutManager::Create(settings_.get(), engine_.GetHttpManager(), apiAccess_, timers_);
    // The container holds the service by std::shared_ptr: it shares this one.
    const boost::shared_ptr<presence::ShortcutManager> shared = shortcuts_;
    // The deleter does nothing when called; it matters for what it holds. Its copy of the boost
    // pointer keeps the manager alive as long as the slot does, and the manager is destroyed once
    // both owners have let go.
    slot(AccountService::PresenceShortcuts) = std::shared_ptr<IService>(shared.get(), [shared](IService*) {});
  }
}

presence::IPersonalPresenceManager* UserAccount::GetPersonalPresenceManager() { return personalPresence_.get(); }
presence::IPresenceManager* UserAccount::GetPresenceManager() { return presenceSchedule_.get(); }
presence::IShortcutManager* UserAccount::GetShortcutManager() { return shortcuts_.get(); }
IMwiManager* UserAccount::GetMwiManager() { return mwiManager_.get(); }

IQueueManager* UserAccount::GetQueueManager() { return queueManager_.get(); }

IEventLogManager* UserAccount::GetEventLogManager() { return eventLogManager_.get(); }

ICommHistoryManager* UserAccount::GetCommHistoryManager() { return commHistoryManager_.get(); }
IImManager* UserAccount::GetImManager() { return imManager_.get(); }

ISmsManager* UserAccount::GetSmsManager() { return smsManager_.get(); }

// The vCard cache is made in any case, while the contact list and the contact manager are made
// just for empty slots.
void UserAccount::MakeContactServices() {
  vcardCache_ = std::make_unique<VcardCache>(*this, timers_);
  // Files of people long gone from the lists go within the hour, whoever
  // made the account.
  vcardCache_->StartFlushTimer();
  auto& services = parts_.services;
  const auto slot = [&services](AccountService service) -> std::shared_ptr<IService>& {
    return services[static_cast<std::size_t>(service)];
  };
  // The getters for the contact list and for the look-up both rest on contactList_. They answer
  // null if this slot came filled.
  if (!slot(AccountService::ContactList)) {
    contactList_ = std::make_shared<ContactListManager>(*this, timers_);
    slot(AccountService::ContactList) = contactList_;
  }
  if (!slot(AccountService::Contacts)) {
    // The same bridge from a boost pointer to a std one as for the shortcuts: the deleter's copy
    // is what keeps the manager alive.
    contactManager_ = contact::ContactManager::Create(engine_.GetHttpManagerImpl(), apiAccess_, timers_);
    const boost::shared_ptr<contact::ContactManager> shared = contactManager_;
    slot(AccountService::Contacts) = std::shared_ptr<IService>(shared.get(), [shared](IService*) {});
  }
}

IContactListManager* UserAccount::GetContactListManager() { return contactList_.get(); }
// The same object as the contact list manager, offered through a narrower interface to code that
// just needs to find a contact by address.
IContactLookup* UserAccount::GetContactLookup() { return contactList_.get(); }

boost::shared_ptr<VoiceEngine> UserAccount::GetVoiceEngine() {
  // Null without a call manager, and null again if that manager has no engine to give. The account
  // keeps no engine of its own.
  std::shared_ptr<VoiceEngine> engine = callManager_ ? callManager_->GetVoiceEngine() : nullptr;
  if (!engine) return nullptr;
  // The holder keeps the engine alive as a call does.
  return boost::shared_ptr<VoiceEngine>(engine.get(), [engine](VoiceEngine*) mutable { engine.reset(); });
}
IVcardCache* UserAccount::GetVcardCache() { return vcardCache_.get(); }
contact::IContactManager* UserAccount::GetContactManager() { return contactManager_.get(); }
timezone::ITimeZoneManager* UserAccount::GetTimeZoneManager() { return timeZoneManager_.get(); }

// Takes things apart in an order where nothing can call into a part that is gone. What is not
// named here is destroyed with the members, after this body.
UserAccount::~UserAccount() {
  BLOG_INFO(brisol::log_channel::useraccount) << L"UserAccount::~UserAccount()";
  IUAServices* ua = engine_.GetUserAgent();
  // The ties to the dialog usage manager go first, as it holds a plain pointer to the account and
  // a function that captures it. The user agent is asked for again, because the engine may have
  // shut it down in the meantime.
  if (postableRegistered_ && ua && ua->GetDum()) {
    ua->GetDum()->unRegisterForConnectionTermination(this);
    ua->GetDum()->setHeldSessionEndsHandler(nullptr);
  }
  // The machine goes while its host and the managers it calls still exist. From here on fsm_ is
  // null, and an event from a later step finds no machine.
  fsm_.reset();
  // The conversations still open are cut loose before the rest goes.
  imManager_.reset();
  // The connection is dropped before the watch whose signal it belongs to, so the end of the watch
  // is not reported as a change.
  appConfigChangedConnection_.reset();
  appConfigWatch_.reset();
  notificationConnection_.reset();
}

// The one way for events into the machine. If the parts brought a receiver, it gets the events in
// place of the machine. Before the machine is made and after it is gone, an event without a
// receiver is dropped.
void UserAccount::Post(const boost::statechart::event_base& event) {
  if (parts_.events) {
    parts_.events(event);
  } else if (fsm_) {
    fsm_->ProcessEvent(event);
  }
}

// The code, host and text come from a server's Warning header. They are empty where the sign-out
// has no such source.
void UserAccount::PostSignOut(SignOutReason reason, const std::wstring& code, const std::wstring& host,
                              const std::wstring& text) {
  Post(EvSignOut(reason, code, host, text));
}

// --- events ------------------------------------------------------------------

void UserAccount::FireEvent(const UserAccountEventPtr& event) {
  // Stored before the listeners are called, so one that asks IsSignedIn from inside its handler
  // gets the new state.
  lastEvent_ = event;
  // Signed out, the machine may sleep or the session end.
  if (event->kind == UserAccountEvent::SignedOut) powerDelay_.reset();
  BLOG_INFO(brisol::log_channel::useraccount) << L"Firing: " << event->kind;
  // Last, since a listener may act on the account at once and should find the event stored and the
  // power hold settled.
  events_(event);
}

void UserAccount::ScheduleOnStopped() {
  // A timer of 0 ms runs from the main loop and not inside this call, so the caller finishes
  // before listeners hear of the stop. Storing the new timer drops one still waiting, so two
  // requests in one turn end in a single report.
  stoppedReport_ = timers_.StartOneShot(0, [this] {
    // Releases sleep or the session's end before the listeners run, so the release does not depend
    // on what they do.
    powerDelay_.reset();
    stopped_(*this);
  });
}

// --- the user's requests -------------------------------------------------------

void UserAccount::LoadCredentials() {
  userInfoUrl_ = settings_->GetString(L"/server/address", L"") + L"/vozerudiv/userinfo.xml";
  // Kept apart from userName_, which stops following the settings once the device is activated. A
  // change of user can so be noticed in both ways of signing in.
  connectionUserName_ = settings_->GetString(L"/server/user-name", L"");
  connectionActivated_ = settings_->HasActivationTicket();
  // An activated device signs in with its ticket: the stored texts stay.
  if (connectionActivated_) return;
  // Reached without an activation ticket. Otherwise userName_ and password_ keep their former
  // texts, which are empty for a new account.
  userName_ = settings_->GetString(L"/server/user-name", L"");
  password_ = settings_->GetString(L"/server/user-pwd", L"");
}

// The credentials are read before the event is posted, as the machine fetches them through its
// host while it handles the event. Storing the connection replaces an earlier one, so a second
// sign-in does not make the account listen twice.
void UserAccount::SignIn() {
  LoadCredentials();
  serverSettingsConnection_ = settings_->ConnectOnChanged(L"/server", [this] { OnServerSettingsChanged(); });
  Post(EvSignIn());
}

// The engine writes under "/server" too while signing in: the SIP instance
// id, and after a password activation the ticket with the password cleared.
// Only a change of what the connection is made of (the server, the user, the
// credentials in force) signs the account in again. The ticket of an
// activation stands for the user who signed in with the password (the
// settings then answer its base URL and user id): its arrival is no change.
void UserAccount::OnServerSettingsChanged() {
  // Copies of the values in force, taken before LoadCredentials writes over them. They are what
  // the comparison below works on.
  const std::wstring url = userInfoUrl_;
  const std::wstring user = connectionUserName_;
  const std::wstring name = userName_;
  const std::wstring password = password_;
  const bool activated = connectionActivated_;
  LoadCredentials();
  // Covers the step from no ticket to a ticket. The way back is no special case: LoadCredentials
  // then takes the stored name and password again, and a difference from the former ones counts as
  // a change.
  if (!activated && connectionActivated_) return;
  // Writing the instance id changes none of the four and ends here. A password going from "first"
  // to "second" gets through and posts the event.
  if (url == userInfoUrl_ && user == connectionUserName_ && name == userName_ && password == password_) return;
  Post(EvSettingsChanged());
}

// The listening to "/server" ends before the event goes out, so settings written during or after
// the sign-out do not sign the account in again. The next SignIn starts it anew.
void UserAccount::SignOut(const SignOutReason& reason) {
  serverSettingsConnection_.reset();
  BLOG_INFO(brisol::log_channel::useraccount) << L"UserAccount::SignOut: reason: " << static_cast<int>(reason);
  PostSignOut(reason, L"", L"", L"");
}

// Just hands over the request. The end of the stop is reported later, through ScheduleOnStopped,
// when the machine has finished.
void UserAccount::Stop() { Post(EvStopAccount()); }

void UserAccount::NotifyProxySettingsChanged() { Post(EvProxySettingsChanged()); }

void UserAccount::NotifyServiceNodeRestart() { Post(EvServiceNodeRestart()); }

// --- the monitors ----------------------------------------------------------------

void UserAccount::NetworkMonitorOnConnectionStateChanged(std::int32_t state) {
  // The keeper is missing while the constructor still runs, although the monitor is connected by
  // then. It is told before the machine, so the calls are looked after before the account reacts
  // to the same change.
  if (callKeeper_ && networkMonitor_) {
    // The check's own result: a loss the monitor still bridges already
    // leaves no way to the far ends.
    callKeeper_->OnNetworkCheck(networkMonitor_->GetLastCheckState() == network::Connected,
                                networkMonitor_->GetLocalIp());
  }
  // Connected is one state and the others are all a loss. The exact state travels with the event,
  // so the machine can tell them apart.
  if (state == network::Connected) {
    Post(EvNetworkConnected());
    return;
  }
  Post(EvNetworkDisconnected(static_cast<network::ConnectionState>(state)));
}

void UserAccount::PowerMonitorOnSuspend() {
  BLOG_INFO(brisol::log_channel::useraccount) << L"Got suspend event.";
  // The machine sleeps once the account has left its registration.
  if (powerMonitor_) powerDelay_ = powerMonitor_->DelayUntilReady();
  // The machine hears of the suspend before the monitor is paused.
  Post(EvSuspend());
  if (networkMonitor_) networkMonitor_->Suspend();
}

void UserAccount::PowerMonitorOnResume() {
  BLOG_INFO(brisol::log_channel::useraccount) << L"Got resume event.";
  Post(EvResume());
  // The monitor has to be woken before it can be told to check again. The restart makes it look at
  // the network afresh, since its last result dates from before the sleep.
  if (networkMonitor_) {
    networkMonitor_->Resume();
    networkMonitor_->Restart();
  }
}

// --- the registration ----------------------------------------------------------------

void UserAccount::RegistrationManagerOnRegistered(const resip::SipMessage& response) {
  // The header is optional, and without it the former location stays. A header field that is
  // present can still have an empty list, so front() needs the second test.
  if (response.exists(h_XBrisolLocation) && !response.header(h_XBrisolLocation).empty()) {
    location_ = brisol::Utf8ToWide(response.header(h_XBrisolLocation).front().value().str());
  }
  // The source of the answer names the connection it came in on. That is the connection whose end
  // the account watches for in post.
  registeredFlow_ = response.getSource();
  const boost::shared_ptr<IRemoteSettings> remote = GetRemoteSettings();
  // The remote settings may not be there yet, and the refresh callback may be unset; either one
  // skips the refresh.
  if (remote && remote->IsCtiv5Enabled() && parts_.refreshDeviceList) parts_.refreshDeviceList();
  // The first registration subscribes as the machine enters Registered; a
  // refresh takes up a subscription the server had ended since.
  if (fsm_ && fsm_->IsRegistered()) SubscribeApplicationConfiguration();
  // Posted last, so the machine finds the location and the flow of this answer already in place.
  Post(EvRegistrationOk());
}

// Gathers what the answer says into one record for the listeners, decides what kind of failure it
// is, and posts it. Warning and Retry-After are optional, and their fields keep their defaults
// when the header is missing.
void UserAccount::RegistrationManagerOnFailure(const resip::SipMessage& response) {
  auto info = boost::make_shared<UserAccountEventInfo>();
  const resip::StatusLine& status = response.header(resip::h_StatusLine);
  info->statusCode = status.responseCode();
  info->reasonPhrase = Widened(status.reason());
  // Only the first warning is used, even if the answer carries several.
  if (response.exists(resip::h_Warnings) && !response.header(resip::h_Warnings).empty()) {
    const resip::WarningCategory& warning = response.header(resip::h_Warnings).front();
    info->warningText = Widened(warning.text());
    info->warningHost = Widened(warning.hostname());
    info->warningCode = std::to_wstring(warning.code());
  }
  if (response.exists(resip::h_RetryAfter)) {
    // Limited to one day before the conversion: 100000 seconds become 86400. As the limit is
    // applied to the unsigned value, a huge number cannot turn negative in the 32-bit field.
    const unsigned long seconds = response.header(resip::h_RetryAfter).value();
    info->retryAfterSeconds = static_cast<std::int32_t>(std::min<unsigned long>(seconds, 86400));
  }
  // The stack's own answer: the registrar was not reached (a refused
  // certificate, a refused or broken connection, silence).
  const bool fromServer = !response.isLocallyGenerated();
  // A certificate problem is asked for just when the stack made the answer itself. If the
  // registrar answered, the connection stood, and a note about a certificate would not belong to
  // this failure.
  IUAServices* ua = engine_.GetUserAgent();
  const std::wstring certificate = !fromServer && ua ? ua->TakeCertificateProblem() : std::wstring();
  // The kind of failure is worked out from the status, the warning and whether a server answered
  // at all, together with the name of the registrar for the text.
  info->failure = SignInFailureOfRegistration(RegistrarName(), info->statusCode, info->reasonPhrase, fromServer,
                                              info->warningCode, certificate);
  // The registrar says the connection is dead: close it, so that nothing
  // else goes out over it and the next REGISTER opens a new one.
  if (info->statusCode == 430) TerminateAndClearFlow();
  // Follows the closing of the connection, so a machine that registers again at once does not do
  // so over the dead one.
  Post(EvRegistrationFailed(info));
}

void UserAccount::RegistrationManagerOnStopped() {
  // A new tuple has the flow key 0, which stands for no connection throughout this class.
  registeredFlow_ = resip::Tuple();
  Post(EvUnregistered());
}

std::wstring UserAccount::RegistrarName() const {
  // The REGISTER goes to the outbound proxy when there is one, else to the
  // domain of the address of record.
  const resip::Uri& target = profile_->hasOutboundProxy() ? profile_->getOutboundProxy() : addressOfRecord_.uri();
  // A port of 0 means that none is given, and the name is the host alone. With port 5061 it reads
  // "pbx.example.org:5061".
  std::wstring name = Widened(target.host());
  if (target.port() != 0) name += L":" + std::to_wstring(target.port());
  return name;
}

// The flow stored in the profile goes before the one from the last successful answer. The key is 0
// if neither is known. The result refers to one of these two places, so a caller that clears them
// has to copy it first.
const resip::Tuple& UserAccount::GetRegisteredFlow() const {
  const resip::Tuple& challenged = profile_->getClientOutboundFlowTuple();
  return challenged.mFlowKey != 0 ? challenged : registeredFlow_;
}

void UserAccount::TerminateAndClearFlow() {
  // A copy on purpose: GetRegisteredFlow returns a reference into the very tuples that are reset
  // below.
  const resip::Tuple flow = GetRegisteredFlow();
  IUAServices* ua = engine_.GetUserAgent();
  // Asks the stack to close the connection. Without a flow or a running user agent there is
  // nothing to close, but the stored flows are cleared all the same.
  if (flow.mFlowKey != 0 && ua && ua->GetDum()) ua->GetDum()->getSipStack().terminateFlow(flow);
  // Both places have to be cleared. If one were left, GetRegisteredFlow would go on naming the
  // dead connection.
  profile_->clearClientOutboundFlowTuple();
  registeredFlow_ = resip::Tuple();
}

void UserAccount::SetNetworkCheckAddress(const std::wstring& address) {
  // The comparison below uses the probe target and not the address, so two addresses that lead to
  // the same target count as one.
  const std::wstring target = network::ProbeTargetFromUrl(address);
  // The same target again would only restart a check that is running.
  if (!networkMonitor_ || target == networkCheckTarget_) return;
  networkCheckTarget_ = target;
  networkMonitor_->Start(target);
}

// Called by the dialog usage manager, where the account is registered for ended connections. The
// message belongs to this function and is destroyed when it returns; other kinds of message are
// ignored.
void UserAccount::post(std::unique_ptr<resip::Message> message) {
  const auto* terminated = dynamic_cast<const resip::ConnectionTerminated*>(message.get());
  if (!terminated) return;
  const unsigned long current = GetRegisteredFlow().mFlowKey;
  BLOG_INFO(brisol::log_channel::useraccount)
      << L"UserAccount::post was called with a resip::ConnectionTerminated message for flowKey: "
      << terminated->getFlowKey() << L", current flowKey: " << current;
  // The first test is needed, since a notice with key 0 would otherwise match an account that has
  // no flow.
  if (current == 0 || terminated->getFlowKey() != current) return;
  // The flow is forgotten before the event goes out. The machine can so not pick up the dead
  // connection, and a second notice for it finds key 0 and is dropped.
  TerminateAndClearFlow();
  Post(EvFlowTerminated());
}

// --- the server's notices ----------------------------------------------------------------

void UserAccount::OnNotificationCentreEvent(const boost::shared_ptr<NotificationBase>& notification) {
  // Hears the notices of the whole process, not just those meant for this account. Names that are
  // not handled below are logged and otherwise ignored.
  if (!notification) return;
  const std::wstring name = notification->GetName();
  // A page's event is logged where it is posted, with what it carries.
  if (name != L"JAVASCRIPT_EVENT") {
    BLOG_INFO(brisol::log_channel::useraccount) << L"UserAccount::OnNotificationCentreEvent:: Received  " << name;
  }
  // Kept in a local because the pointers that any_cast returns below point into it.
  const boost::any data = notification->GetData();
  // This branch just writes to the log. The event for a restarted service node is posted by
  // NotifyServiceNodeRestart.
  if (name == L"SUBSCRIPTION_SERVICENODE_RESTART_DETECTED") {
    typedef std::map<std::string, boost::any> Entries;
    // The keys are narrow texts here and wide ones in the HTTP notice. A payload of the wrong map
    // type gives a null pointer and is passed over.
    if (const Entries* entries = boost::any_cast<Entries>(&data)) {
      BLOG_DEBUG(brisol::log_channel::useraccount)
          << L"responseCode " << EntryOf<long>(*entries, "responseCode") << L" reason "
          << EntryOf<std::wstring>(*entries, "reason") << L" subscription "
          << brisol::Utf8ToWide(EntryOf<std::string>(*entries, "subscriptionAor"));
    }
  } else if (name == L"PRESENTITY_TERMINATED_USER_DISABLED") {
    BLOG_INFO(brisol::log_channel::useraccount)
        << L"Detected sign out condition " << static_cast<int>(SignOutUserDisabled);
    // The notice brings no server warning, so the code for a disabled user is filled in here and
    // the host and text stay empty.
    PostSignOut(SignOutUserDisabled, L"701", L"", L"");
  } else if (name == L"HTTP_REQUEST_COMPLETED_EVENT") {
    typedef std::map<std::wstring, boost::any> Completion;
    const Completion* completion = boost::any_cast<Completion>(&data);
    // A notice without the expected map says nothing about an answer, so it cannot sign anyone
    // out.
    if (!completion) return;
    const boost::shared_ptr<IRemoteSettings> remote = GetRemoteSettings();
    // Gets the configured address so that an answer from another server can be told apart. Before
    // there are remote settings the password counts as not expired.
    const std::optional<ServerSignOut> signOut = ServerSignOutOf(
        *completion, settings_->GetString(L"/server/address", L""), remote && remote->IsPasswordDateExpired());
    // The usual case: most answers do not end the session.
    if (!signOut) return;
    PostSignOut(signOut->reason, signOut->warningCode, signOut->warningHost, signOut->warningText);
  }
}

// --- the SIP identity and the configuration-data subscription -------------------------

void UserAccount::Configure() {
  // Dereferenced below without a test, so the machine may call Configure only once the remote
  // settings have arrived.
  const boost::shared_ptr<IRemoteSettings> remote = GetRemoteSettings();
  // Storing the new connections replaces those of an earlier Configure, so a repeated
  // configuration does not handle one change twice. The handler just uses the new settings and
  // ignores the former ones.
  remoteSettingsChangedConnection_ = remoteSettingsManager_->ConnectSettingsChanged(
      [this](const IRemoteSettings& now, const IRemoteSettings&, RemoteSettingsAction*) { OnRemoteSettingsChanged(now); });
  signOutRequestConnection_ =
      remoteSettingsManager_->ConnectSignOut([this](const SignOutReason& reason) { SignOut(reason); });
  // Writes the identity into the profile and returns the address of record, which later names the
  // registrar and the target of the configuration subscription.
  addressOfRecord_ = ConfigureSipIdentity(*profile_, *remote, *settings_, GetInstanceId());
}

void UserAccount::OnRemoteSettingsChanged(const IRemoteSettings& settings) {
  // A copy that is changed and set back, so the address in it stays as Configure left it and the
  // display name alone is new.
  resip::NameAddr from = profile_->getDefaultFrom();
  from.displayName() = resip::Data(brisol::WideToUtf8(settings.GetDisplayName()));
  profile_->setDefaultFrom(from);
  // 3600 seconds is the fallback for both times, used when the settings name none.
  profile_->setDefaultSubscriptionTime(static_cast<std::uint32_t>(settings.GetSubscriptionExpires(3600)));
  profile_->setDefaultRegistrationTime(static_cast<std::uint32_t>(settings.GetRegistrationExpires(3600)));
}

// May be called often: at the entry into the registered state and at each refresh while
// registered. The watch is made once and started each time.
void UserAccount::SubscribeApplicationConfiguration() {
  AppConfigDataUac* uac = UserAgentOf(engine_).GetAppConfigDataUac();
  if (!uac) return;
  // A new address of record (a later configuration) needs a subscription of its own.
  if (appConfigWatch_ && !(appConfigAor_ == addressOfRecord_.uri())) {
    // The connection goes before the watch, as in the destructor, so the end of the old
    // subscription is not taken for a change.
    appConfigChangedConnection_.reset();
    appConfigWatch_.reset();
  }
  if (!appConfigWatch_) {
    // Remembered so that the next call can tell whether the address of record has changed since
    // the watch was made.
    appConfigAor_ = addressOfRecord_.uri();
    appConfigWatch_ = std::make_unique<AppConfigDataWatch>(*uac, addressOfRecord_.uri(), profile_, timers_);
    appConfigChangedConnection_ =
        appConfigWatch_->ConnectOnChanged([this](AppConfigChange change) { OnApplicationConfigurationUpdated(change); });
  }
  appConfigWatch_->Start();
}

void UserAccount::OnApplicationConfigurationUpdated(AppConfigChange change) {
  // Changes reported before the sign-in is complete or after it has ended are dropped, as the last
  // event is then of another kind.
  if (lastEvent_->kind != UserAccountEvent::SignedIn) return;
  // A device change refreshes the device list and nothing else. The other kinds of change go on to
  // the call routing.
  if (change == AppConfigChange::DeviceInfo) {
    if (parts_.refreshDeviceList) parts_.refreshDeviceList();
    return;
  }
  if (!parts_.refreshCallRouting) return;
  const boost::shared_ptr<IRemoteSettings> remote = GetRemoteSettings();
  // The address and the ticket are read at the time of the change, not stored at sign-in, so the
  // request uses those in force. Without remote settings, fixed texts take the place of the domain
  // and the user.
  parts_.refreshCallRouting(settings_->GetString(L"/server/address", L""),
                            remote ? remote->GetDomain(L"domain.invalid") : L"domain.invalid",
                            remote ? remote->GetUserId(L"unknown") : L"unknown", ticketManager_->GetTicket(TicketCalls));
}

// --- getters ----------------------------------------------------------------------------

std::wstring UserAccount::GetInstanceId() { return SipInstanceId(*settings_); }

// Null as long as the manager is not made, which covers a registration or monitor callback during
// construction. Callers have to test the result in any case.
boost::shared_ptr<IRemoteSettings> UserAccount::GetRemoteSettings() {
  return remoteSettingsManager_ ? remoteSettingsManager_->GetRemoteSettings() : nullptr;
}

IAppStateManager* UserAccount::GetAppStateManager() { return appStateManager_.get(); }
ISecurityManager* UserAccount::GetSecurityManager() { return securityManager_.get(); }
IRemoteSettingsManager* UserAccount::GetRemoteSettingsManager() { return remoteSettingsManager_.get(); }
diversion::IDiversionManager* UserAccount::GetDiversionManager() { return diversionManager_.get(); }
diversion::IDiversionMappingManager* UserAccount::GetDiversionMappingManager() {
  return diversionMappingManager_.get();
}

callrouting::ICallRoutingManager* UserAccount::GetCallRoutingManager() { return callRoutingManager_.get(); }

IUserTicketManager* UserAccount::GetUserTicketManager() { return ticketManager_.get(); }
labels::IPhoneLabelManager* UserAccount::GetPhoneLabelManager() { return phoneLabelManager_.get(); }
// The container of the account's own services, not the root one that also holds the call manager.
Network::IServiceManager* UserAccount::GetServiceManager() { return accountServices_.get(); }

// Made at the first request and then shared, so callers put their requests into one queue. It gets
// a plain pointer to the ticket manager, which belongs to the account.
boost::shared_ptr<orvelapi::IApiRequestQueue> UserAccount::GetApiRequestQueue() {
  if (!apiRequestQueue_) {
    apiRequestQueue_ = orvelapi::ApiRequestQueue::Create(engine_.GetHttpManager(), ticketManager_.get());
  }
  return apiRequestQueue_;
}

boost::shared_ptr<moxtra::IMoxtra> UserAccount::GetMoxtra() {
  // Goes through the getter and not the member, so asking for this object first also makes the
  // queue, and both then use the same one.
  if (!moxtra_) moxtra_ = moxtra::Moxtra::Create(engine_.GetHttpManager(), apiAccess_, GetApiRequestQueue());
  return moxtra_;
}

}  // namespace mdl
