#include "engine/root/engine.h"

#include <boost/make_shared.hpp>

#include "brisolutils/timer_source.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/device_activation_manager.h"
#include "engine/media/audio/audio_manager.h"
#include "engine/account/iuser_account.h"
#include "engine/call/local_call_manager.h"
#include "engine/recording/call_recording_manager.h"
#include "engine/call_media/call_leg_makers.h"
#include "engine/call_media/voice_engine_call_media_source.h"
#include "engine/cert_store.h"
#include "engine/engine_version.h"
#include "engine/http/http_manager.h"
#include "engine/root/engine_options.h"
#include "engine/root/resip_logger.h"
#include "engine/remote_settings/iremote_settings.h"
#include "brisolutils/notification_centre.h"
#include "engine/rest/account_service_events.h"
#include "engine/rest/inotification_channel.h"
#include "engine/rest/system_services.h"
#include "engine/webquery/call_handler.h"
#include "engine/webquery/call_list_snapshot.h"
#include "engine/webquery/call_service.h"
#include "engine/webquery/contact_handler.h"
#include "engine/webquery/contact_search_handler.h"
#include "engine/webquery/log_handler.h"
#include "engine/webquery/page_event_relay.h"
#include "engine/webquery/query_request_handler.h"
#include "engine/webquery/query_router.h"
#include "engine/webquery/remote_call_handler.h"
#include "engine/webserver/audio_handler.h"
#include "engine/webserver/http_server.h"
#include "engine/webserver/notification_channel.h"
#include "engine/webserver/proxy_handler.h"
#include "engine/settings/isettings_manager.h"
#include "engine/sip/user_agent.h"
#include "sip_manager/session_factory.h"
#include "engine/useraccount/user_account.h"
#include "platform/system_monitors.h"
#include "resip/sip_message.h"

namespace mdl {

namespace {

// The account answers the pages' questions about its calls on other
// devices; without one they are asked of a list of no calls.
class AccountRemoteCallQueries : public IQueryHandler {
 public:
  explicit AccountRemoteCallQueries(std::function<IUserAccount*()> account) : account_(std::move(account)) {}

  JavascriptQueryResult handleRequest(const boost::property_tree::wptree& query) override {
    IUserAccount* account = account_();
    const boost::shared_ptr<sdk::rest::RemoteCallHandler> handler =
        account ? account->GetRemoteCallHandler() : nullptr;
    return handler ? handler->handleRequest(query) : none_.handleRequest(query);
  }

 private:
  const std::function<IUserAccount*()> account_;
  sdk::rest::MyCallsRemoteCallSource noCalls_{[]() -> IMyCallsManager* { return nullptr; }};
  sdk::rest::RemoteCallHandler none_{noCalls_};
};

// The audio events go to the notification channels, the local web server
// among them once it runs.
class BroadcastChannel : public sdk::rest::INotificationChannel {
 public:
  void Notify(const std::string& eventName, const std::string& json) override {
    notifchannel::NotificationChannelManager::Instance()->Broadcast(eventName, json);
  }
};

}  // namespace

Engine::Engine(boost::shared_ptr<ISettingsManager> settings)
    : settings_(std::move(settings)),
      audioManager_(std::make_unique<AudioManager>(boost::weak_ptr<ISettingsManager>(settings_))),
      systemServices_(boost::make_shared<sdk::rest::SystemServices>(*this, std::make_shared<BroadcastChannel>())) {}

ISoundSettings* Engine::GetSoundSettings() { return audioManager_.get(); }

Engine::~Engine() {
  // The web server first: its workers end before what they serve goes.
  webServer_.reset();
  callList_.reset();
  callServices_.clear();
  accountEvents_.clear();
  pageEvents_.reset();
  // The timer goes first, so nothing drives the dialogs of a user agent on
  // its way out; the SIP layer forgets the log glue before it goes.
  version_.reset();
  ownedAccounts_.clear();
  userAgent_.reset();
  if (resipLogger_) resip::Log::reset();
}

void Engine::Stop() {
  BLOG_INFO(brisol::log_channel::engine)
      << L"Stopping engine not currently supported. This is an empty implementation of Stop()";
}

void Engine::Start() {
  if (userAgent_) {
    BLOG_INFO(brisol::log_channel::engine) << L"Engine was already started";
    return;
  }
  EngineOptions options;
  options.validateCertificates = settings_ ? settings_->GetBool(L"/ssl/validate-certificates", true) : true;
  StartWithOptions(options);
}

void Engine::SetSipStackLogging(bool enabled) {
  if (!resipLogger_) resipLogger_ = std::make_unique<ResipLogger>();
  resipLogger_->SetEnabled(enabled);
}

void Engine::StartWithOptions(const EngineOptions& options) {
  if (userAgent_) {
    BLOG_INFO(brisol::log_channel::engine) << L"Engine was already started";
    return;
  }
  BLOG_INFO(brisol::log_channel::engine) << L"Starting up the engine";
  if (!resipLogger_) resipLogger_ = std::make_unique<ResipLogger>();
  resip::Log::initialize(resip::Log::VSDebugWindow, resip::Log::Stack, "Brisol Halvex", nullptr, resipLogger_.get(),
                         "LOG_DAEMON");
  if (!certStore_) certStore_ = std::make_unique<CertStore>(certificateFolder_, options.validateCertificates);
  httpManager_ = options.httpManager ? options.httpManager
                                     : boost::make_shared<HttpManager>(certStore_.get(), userAgentText_);
  callLegs_ = options.callLegs;
  voiceEngine_ = options.voiceEngine;
  userAgent_ = std::make_unique<UserAgent>(*this, *this, options.sipPort, *certStore_, userAgentText_, this);
  powerMonitor_ = options.powerMonitor ? options.powerMonitor() : ::platform::CreateSystemPowerMonitor();
  version_ = boost::make_shared<EngineVersion>();
  if (!networkMonitor_) {
    networkMonitor_ = options.networkMonitor ? options.networkMonitor() : ::platform::CreateSystemNetworkMonitor();
    stateConnection_ = networkMonitor_->ConnectOnConnectionStateChanged(
        [this](const network::ConnectionState& state) { NetworkMonitorOnConnectionStateChanged(state); });
    ipConnection_ =
        networkMonitor_->ConnectOnIpChanged([this](const std::string& address) { NetworkMonitorOnIpChanged(address); });
  }
  systemServices_->ConnectAudioEvents();
  describeCallFailure_ = options.describeCallFailure;
  if (options.webServer && options.webServer->port > 0) StartWebServer(*options.webServer);
}

void Engine::StartWebServer(const webserver::HttpServerSettings& settings) {
  auto server = boost::make_shared<webserver::HttpServer>(settings);
  if (server->Start() == 0) {
    BLOG_ERROR(brisol::log_channel::engine) << L"The local web server found no free port from " << settings.port;
    return;
  }
  webServer_ = server;
  proxyHandler_ = std::make_unique<sdk::rest::ApiRequestProxyHandler>(
      httpManager_, webserver::ProxyTargetPolicy(settings.proxyHosts));
  webServer_->AddHandler(L"/api/httpproxy/request", proxyHandler_.get());
  audioHandler_ = std::make_unique<sdk::rest::AudioServiceHandler>(systemServices_);
  webServer_->AddHandler(L"/api/system/audio/*", audioHandler_.get());
  queryRouter_ = std::make_unique<QueryRouter>();
  callHandler_ = std::make_unique<CallHandler>([this] { return QueryAccount(); });
  logHandler_ = std::make_unique<LogHandler>();
  queryRouter_->Add(L"callAPI", callHandler_.get());
  queryRouter_->Add(L"logAPI", logHandler_.get());
  // The activities of the configuration and the contacts of the account's
  // list; the actions that need windows wait for them.
  ContactHandler::Parts contactParts;
  contactParts.settings = [this]() -> const IRemoteSettings* {
    IUserAccount* account = QueryAccount();
    return account ? account->GetRemoteSettings().get() : nullptr;
  };
  contactParts.account = [this] { return QueryAccount(); };
  contactParts.actions = contactActions_;
  contactHandler_ = std::make_unique<ContactHandler>(std::move(contactParts));
  queryRouter_->Add(L"contactAPI", contactHandler_.get());
  contactSearchHandler_ = std::make_unique<sdk::rest::ContactSearchHandler>([this] { return QueryAccount(); },
                                                                           NotificationCentre::Instance());
  queryRouter_->Add(L"contactSearchAPI", contactSearchHandler_.get());
  remoteCallQueries_ = std::make_unique<AccountRemoteCallQueries>([this] { return QueryAccount(); });
  queryRouter_->Add(L"remoteCallAPI", remoteCallQueries_.get());
  callList_ = std::make_unique<CallListSnapshot>();
  queryEndpoint_ = std::make_unique<QueryRequestHandler>(
      *queryRouter_,
      [list = callList_.get()](const boost::property_tree::wptree& query) { return list->TryAnswer(query); });
  webServer_->AddHandler(L"/api/query", queryEndpoint_.get());
  pageEvents_ = std::make_unique<PageEventRelay>(NotificationCentre::Instance());
}

void Engine::SetContactActions(IContactActions* actions) {
  contactActions_ = actions;
  if (contactHandler_) contactHandler_->SetActions(actions);
}

JavascriptQueryResult Engine::DispatchPageQuery(const boost::property_tree::wptree& query) {
  return queryRouter_ ? queryRouter_->Dispatch(query) : JavascriptQueryResult();
}

void Engine::SendQueuesToPages() {
  for (const auto& events : accountEvents_) events->OnQueuesUpdated();
}

void Engine::SendCallsToPages() {
  for (const auto& events : callServices_) events->SendOngoingCalls();
}

void Engine::SendRemoteCallsToPages() {
  for (const auto& events : accountEvents_) events->SendRemoteCalls();
}

IUserAccount* Engine::QueryAccount() const {
  return ownedAccounts_.empty() ? nullptr : ownedAccounts_.front().get();
}

std::string Engine::GetLocalIp() const {
  BLOG_TRACE(brisol::log_channel::engine) << L"Engine::GetLocalIp: " << brisol::Utf8ToWide(localIp_);
  return localIp_;
}

IUAServices* Engine::GetUserAgent() { return userAgent_.get(); }

IKeepAliveManager* Engine::GetKeepAliveManager() {
  return userAgent_ ? userAgent_->GetKeepAliveManager() : nullptr;
}

boost::shared_ptr<IHttpManager> Engine::GetHttpManager() { return httpManager_; }

boost::shared_ptr<IDeviceActivationManager> Engine::GetDeviceActivationManager() {
  if (!deviceActivation_) {
    deviceActivation_ =
        boost::make_shared<DeviceActivationManager>(boost::weak_ptr<IHttpManager>(GetHttpManagerImpl()));
  }
  return deviceActivation_;
}

boost::shared_ptr<UserAccount> Engine::CreateUserAccount(const boost::shared_ptr<IAlertHandler>& alertHandler,
                                                         IAppInformation* appInformation,
                                                         const boost::shared_ptr<orvelapi::IApiAccess>& apiAccess,
                                                         UserAccountParts parts) {
  if (!parts.makeCallManager && !parts.localCallManager) parts.makeCallManager = CallManagerMaker(alertHandler);
  auto account = boost::make_shared<UserAccount>(*this, alertHandler, appInformation, settings_, apiAccess,
                                                 std::move(parts));
  ownedAccounts_.push_back(account);
  AddUserAccount(account);
  if (callList_ && QueryAccount() == account.get()) {
    // Before the call events: a client told of a change reads it at once.
    callList_->Follow(account->GetLocalCallManager(), account.get());
  }
  if (webServer_ && account->GetLocalCallManager()) {
    // The server's clients hear the account's calls from its creation on.
    auto events = std::make_unique<sdk::CallService>(*account->GetLocalCallManager(), describeCallFailure_,
                                                     NotificationCentre::Instance(), account.get());
    events->EnableNotification(true);
    callServices_.push_back(std::move(events));
  }
  if (webServer_) {
    // ...and its queues' and its calls on other devices.
    auto events = boost::make_shared<sdk::rest::AccountServiceEvents>(*account);
    events->ConnectEvents();
    account->SetAccountServiceEvents(events);
    accountEvents_.push_back(std::move(events));
  }
  return account;
}

boost::shared_ptr<UserAccount> Engine::CreateUserAccount(const boost::shared_ptr<IAlertHandler>& alertHandler,
                                                         IAppInformation* appInformation,
                                                         const boost::shared_ptr<orvelapi::IApiAccess>& apiAccess) {
  return CreateUserAccount(alertHandler, appInformation, apiAccess, UserAccountParts());
}

std::function<std::shared_ptr<LocalCallManager>(IUserAccount&)> Engine::CallManagerMaker(
    const boost::shared_ptr<IAlertHandler>& alertHandler) {
  return [this, alertHandler](IUserAccount& account) {
    ISoundSettings* sound = GetSoundSettings();
    // An engine made by the options brings its own devices: the machine's
    // sound card does not decide whether calls have media.
    auto media = std::make_shared<VoiceEngineCallMediaSource>(
        voiceEngine_ ? nullptr : sound,
        voiceEngine_ ? voiceEngine_
                     : VoiceEngineCallMediaSource::ProgramEngine(account.GetSettingsManager(),
                                                                 [&account]() -> const IRemoteSettings* {
                                                                   return account.GetRemoteSettings().get();
                                                                 }),
        callLegs_.incoming || callLegs_.outgoing ? callLegs_ : SdpCallLegs(account));
    IUAServices* ua = GetUserAgent();
    LocalCallManagerParts parts{
        account, alertHandler, GlibTimerSource(), media.get(), sound, ua ? ua->GetSessionFactory() : nullptr, media};
    auto manager = std::make_shared<LocalCallManager>(parts);
    // The account's recording calls go through the same media side.
    LocalCallManager* const calls = manager.get();
    manager->SetCallRecordingManager(std::make_unique<CallRecordingManager>(CallRecordingManagerParts{
        account, *media, GlibTimerSource(), [calls] { return calls->GetEncryptionLevel(); }}));
    return manager;
  };
}

void Engine::AddUserAccount(const boost::shared_ptr<IUserAccount>& account) {
  accounts_[account->GetAccountId()] = account;
}

boost::shared_ptr<IUserAccount> Engine::GetUserAccountByProfile(resip::SharedPtr<resip::UserProfile> profile) {
  boost::shared_ptr<IUserAccount> found;
  for (const auto& [id, entry] : accounts_) {
    const boost::shared_ptr<IUserAccount> account = entry.lock();
    if (account && profile && account->GetUserProfile() == profile) found = account;
  }
  return found;
}

bool Engine::HasUserAccount(const resip::SharedPtr<resip::UserProfile>& profile) const {
  for (const auto& [id, entry] : accounts_) {
    const boost::shared_ptr<IUserAccount> account = entry.lock();
    if (account && profile && account->GetUserProfile() == profile) return true;
  }
  return false;
}

resip::SharedPtr<resip::UserProfile> Engine::GetUserProfileForRequest(const resip::SipMessage& request) {
  if (!request.isRequest()) return nullptr;
  const resip::Uri& uri = request.header(resip::h_RequestLine).uri();
  static const resip::ExtensionParameter tinstance("tinstance");
  if (!uri.exists(tinstance)) return nullptr;
  // The registration put the account id there one character a byte.
  std::wstring id;
  for (unsigned char c : uri.param(tinstance).str()) id.push_back(static_cast<wchar_t>(c));
  const auto found = accounts_.find(id);
  if (found == accounts_.end()) return nullptr;
  const boost::shared_ptr<IUserAccount> account = found->second.lock();
  if (!account || account->GetAccountId() != id) return nullptr;
  return account->GetUserProfile();
}

void Engine::SetServerUrl(const std::wstring& url) {
  // The monitor's first check reports the state and the address through the
  // handlers connected at start.
  if (networkMonitor_) networkMonitor_->Start(network::ProbeTargetFromUrl(url));
}

void Engine::NetworkMonitorOnConnectionStateChanged(const network::ConnectionState& state) {
  if (state == lastConnectionState_) return;
  BLOG_TRACE(brisol::log_channel::engine) << L"Got state:: " << static_cast<int>(state)
                                          << L", current state: " << lastConnectionState_;
  lastConnectionState_ = state;
  if (state == network::Connected) {
    localIp_ = networkMonitor_->GetLocalIp();
    BLOG_TRACE(brisol::log_channel::engine) << L"Connected. localIp_: " << brisol::Utf8ToWide(localIp_);
  } else {
    localIp_.clear();
    BLOG_TRACE(brisol::log_channel::engine) << L"Not connected. localIp_: ";
  }
}

void Engine::NetworkMonitorOnIpChanged(const std::string& address) {
  if (address == localIp_) return;
  localIp_ = address;
  if (userAgent_) userAgent_->InitDnsResolver();
}

}  // namespace mdl
