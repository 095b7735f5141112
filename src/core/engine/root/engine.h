#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/call_media/call_leg_makers.h"
#include "engine/iengine.h"
#include "engine/webquery/javascript_query_result.h"
#include "platform/inetwork_monitor.h"
#include "sip_manager/iuser_account_lookup.h"
#include "sip_manager/iuser_profile_selector.h"

namespace mdl {

class AudioManager;
class CertStore;
class ISettingsManager;
class ResipLogger;
class IAlertHandler;
class IAppInformation;
class UserAccount;
class UserAgent;
struct UserAccountParts;
class LocalCallManager;

namespace orvelapi {
class IApiAccess;
}

}  // namespace mdl

namespace sdk {
class CallService;
struct FailureText;
}  // namespace sdk

namespace sdk::rest {
class AccountServiceEvents;
class ApiRequestProxyHandler;
class AudioServiceHandler;
class ContactSearchHandler;
class SystemServices;
}  // namespace sdk::rest

namespace mdl {
class CallHandler;
class CallListSnapshot;
class ContactHandler;
class IContactActions;
class IQueryHandler;
class LogHandler;
class PageEventRelay;
class QueryRequestHandler;
class QueryRouter;
class ILocalCallChannel;
namespace webserver {
class HttpServer;
struct HttpServerSettings;
}  // namespace webserver
}  // namespace mdl

namespace mdl {

// The root of the telephony engine: one per process, held by the
// application through a shared pointer. It owns the engine-wide services
// (certificate store, HTTP manager, SIP user agent and the timer that drives
// its dialogs on the GUI thread, power and network monitors, version, the
// SIP layer's log glue) and files the accounts so that incoming SIP requests
// find theirs. It owns the audio manager from construction on, and, when the
// options ask for it, the local web server with its handlers (the HTTP
// proxy, the audio requests, the page queries) and the call events of its
// accounts. Started once; stopped only by its destructor.
// GUI thread.
class Engine : public IEngine, public IUserProfileSelector, public IUserAccountLookup, private boost::noncopyable {
 public:
  explicit Engine(boost::shared_ptr<ISettingsManager> settings);
  ~Engine() override;

  // Logs only: the engine ends with the process.
  void Stop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }
  // Starts with the default options, validating certificates as
  // "/ssl/validate-certificates" says.
  void Start() override;
  bool IsRunning() const override { return userAgent_ != nullptr; }

  void SetSipStackLogging(bool enabled) override;
  boost::shared_ptr<IUserAccount> GetUserAccountByProfile(resip::SharedPtr<resip::UserProfile> profile) override;
  resip::SharedPtr<resip::UserProfile> GetUserProfileForRequest(const resip::SipMessage& request) override;
  void StartWithOptions(const EngineOptions& options) override;
  std::string GetLocalIp() const override;
  IUAServices* GetUserAgent() override;
  void SetCertificateDirectory(const std::wstring& folder) override { certificateFolder_ = folder; }
  const std::wstring& GetCertificateDirectory() override { return certificateFolder_; }
  void SetUserAgentString(const std::string& userAgent) override { userAgentText_ = userAgent; }
  const std::string& GetUserAgentString() override { return userAgentText_; }
  IKeepAliveManager* GetKeepAliveManager() override;
  boost::shared_ptr<IHttpManager> GetHttpManager() override;
  boost::shared_ptr<HttpManager> GetHttpManagerImpl() override { return httpManager_; }
  boost::shared_ptr<IDeviceActivationManager> GetDeviceActivationManager() override;
  IPowerMonitor* GetPowerMonitor() override { return powerMonitor_.get(); }
  network::INetworkMonitor* GetNetworkMonitor() override { return networkMonitor_.get(); }
  boost::shared_ptr<EngineVersion> GetVersion() override { return version_; }
  // What the windows do for a page's contact query ("chat", "sms", ...);
  // null before they go. GUI thread.
  void SetContactActions(IContactActions* actions);
  ISoundSettings* GetSoundSettings() override;
  AudioManager* GetAudioManager() override { return audioManager_.get(); }
  UserAccounts GetUserAccounts() override { return accounts_; }
  // The sound devices and audio state for the web API; its audio events
  // are connected as the engine starts.
  boost::shared_ptr<sdk::rest::SystemServices> GetSystemServices() const { return systemServices_; }
  // The local web server; null when the options asked for none or no port
  // could be bound.
  boost::shared_ptr<webserver::HttpServer> GetWebServer() const { return webServer_; }
  // An embedded page's query (the attendant page's calls, contacts, logs,
  // searches and remote calls), answered as the web server's endpoint
  // answers it; unanswered while there is no web server. GUI thread.
  JavascriptQueryResult DispatchPageQuery(const boost::property_tree::wptree& query);
  // What a page that has just loaded asks for: the queue event, every
  // followed call's status, the remote calls, as page events.
  void SendQueuesToPages();
  void SendCallsToPages();
  void SendRemoteCallsToPages();

  // The account of this run, on the engine's monitors, settings and user
  // agent; the engine keeps it and files it under its id. Needs a started
  // engine. An exception from the account's construction reaches the caller
  // and files nothing.
  boost::shared_ptr<UserAccount> CreateUserAccount(const boost::shared_ptr<IAlertHandler>& alertHandler,
                                                   IAppInformation* appInformation,
                                                   const boost::shared_ptr<orvelapi::IApiAccess>& apiAccess,
                                                   UserAccountParts parts);
  boost::shared_ptr<UserAccount> CreateUserAccount(const boost::shared_ptr<IAlertHandler>& alertHandler,
                                                   IAppInformation* appInformation,
                                                   const boost::shared_ptr<orvelapi::IApiAccess>& apiAccess);

  // Files an account made elsewhere under its id, replacing one filed under
  // the same id. The engine keeps it weakly: the caller owns it.
  void AddUserAccount(const boost::shared_ptr<IUserAccount>& account);

  // Watches the network towards the configuration server's host.
  void SetServerUrl(const std::wstring& url);
  void NetworkMonitorOnConnectionStateChanged(const network::ConnectionState& state);
  void NetworkMonitorOnIpChanged(const std::string& address);

  resip::SharedPtr<resip::UserProfile> SelectUserProfile(const resip::SipMessage& request) override {
    return GetUserProfileForRequest(request);
  }
  bool HasUserAccount(const resip::SharedPtr<resip::UserProfile>& profile) const override;

 private:
  // The account's call manager, on the engine's devices, session factory
  // and call legs.
  std::function<std::shared_ptr<LocalCallManager>(IUserAccount&)> CallManagerMaker(
      const boost::shared_ptr<IAlertHandler>& alertHandler);
  // Binds the server and registers its handlers; logs and goes on without
  // one when no port can be bound.
  void StartWebServer(const webserver::HttpServerSettings& settings);
  // The account the page queries act for: the first the engine made.
  IUserAccount* QueryAccount() const;

  std::unique_ptr<ResipLogger> resipLogger_;
  UserAccounts accounts_;
  std::unique_ptr<CertStore> certStore_;
  std::string localIp_;
  boost::shared_ptr<ISettingsManager> settings_;
  std::unique_ptr<AudioManager> audioManager_;
  // After the audio manager: its connections to the sound settings go first.
  boost::shared_ptr<sdk::rest::SystemServices> systemServices_;
  std::shared_ptr<network::INetworkMonitor> networkMonitor_;
  std::shared_ptr<IPowerMonitor> powerMonitor_;
  boost::shared_ptr<HttpManager> httpManager_;
  boost::shared_ptr<IDeviceActivationManager> deviceActivation_;
  std::unique_ptr<UserAgent> userAgent_;
  CallLegMakers callLegs_;
  std::function<std::shared_ptr<VoiceEngine>()> voiceEngine_;
  int lastConnectionState_ = 0;
  StoppedSignal stopped_;
  network::INetworkMonitor::ConnectionStateSignal::Connection stateConnection_;
  network::INetworkMonitor::IpSignal::Connection ipConnection_;
  std::wstring certificateFolder_;
  std::string userAgentText_;
  boost::shared_ptr<EngineVersion> version_;
  // The accounts the engine made; they go before the user agent.
  std::vector<boost::shared_ptr<UserAccount>> ownedAccounts_;
  // The local web server and what it serves; they go before the accounts.
  std::function<sdk::FailureText(const boost::shared_ptr<ILocalCallChannel>&)> describeCallFailure_;
  std::unique_ptr<QueryRouter> queryRouter_;
  std::unique_ptr<CallHandler> callHandler_;
  // The query account's calls for a call query off the GUI thread.
  std::unique_ptr<CallListSnapshot> callList_;
  std::unique_ptr<LogHandler> logHandler_;
  std::unique_ptr<ContactHandler> contactHandler_;
  IContactActions* contactActions_ = nullptr;
  std::unique_ptr<sdk::rest::ContactSearchHandler> contactSearchHandler_;
  // "remoteCallAPI", answered by the query account's own handler.
  std::unique_ptr<IQueryHandler> remoteCallQueries_;
  std::unique_ptr<QueryRequestHandler> queryEndpoint_;
  std::unique_ptr<sdk::rest::ApiRequestProxyHandler> proxyHandler_;
  std::unique_ptr<sdk::rest::AudioServiceHandler> audioHandler_;
  std::unique_ptr<PageEventRelay> pageEvents_;
  std::vector<std::unique_ptr<sdk::CallService>> callServices_;
  std::vector<boost::shared_ptr<sdk::rest::AccountServiceEvents>> accountEvents_;
  boost::shared_ptr<webserver::HttpServer> webServer_;
};

}  // namespace mdl
