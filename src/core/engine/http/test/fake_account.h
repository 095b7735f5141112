#pragma once
// An account, engine and local settings just real enough for requests made
// on a signed-in account.

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/http/http_manager.h"
#include "engine/iengine.h"
#include "engine/orvelapi/iapi_access.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "engine/settings/setting_not_found.h"
#include "resip/dum/user_profile.h"
#include "resip/name_addr.h"

namespace httptest {

class FakeSettings : public mdl::ISettingsManager {
 public:
  std::map<std::wstring, std::wstring> values;
  std::wstring activationInfo;

  std::wstring GetString(const std::wstring& key) const override {
    const auto found = values.find(key);
    if (found == values.end()) throw mdl::SettingNotFound(brisol::WideToUtf8(key));
    return found->second;
  }
  std::wstring GetString(const std::wstring& key, const std::wstring& defaultValue) const override {
    const auto found = values.find(key);
    return found == values.end() ? defaultValue : found->second;
  }
  int GetInt(const std::wstring&, int defaultValue) const override { return defaultValue; }
  bool GetBool(const std::wstring&, bool defaultValue) const override { return defaultValue; }
  void SetString(const std::wstring& key, const std::wstring& value, bool) override { values[key] = value; }
  void Commit(mdl::SettingsBatch&) override {}
  ChangeSignal::Connection ConnectOnChanged(const std::wstring&, const ChangeSignal::Slot&) override {
    return ChangeSignal::Connection();
  }
  bool HasActivationTicket() const override { return !activationInfo.empty(); }
  std::wstring GetActivationInfo() const override { return activationInfo; }
  void DeleteLegacyProtectedValues() override {}
  std::string GetClientVersion() const override { return "1.0.0.0"; }
  std::wstring GetDataDirectory(bool) const override { return std::wstring(); }
  std::string GetConfigCacheKey() const override { return std::string(); }
};

class FakeEngine : public mdl::IEngine {
 public:
  explicit FakeEngine(const boost::shared_ptr<mdl::HttpManager>& manager) : manager_(manager) {}

  void Stop() override {}
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot&) override { return StoppedSignal::Connection(); }
  void Start() override {}
  bool IsRunning() const override { return true; }
  boost::shared_ptr<mdl::IHttpManager> GetHttpManager() override { return manager_; }
  boost::shared_ptr<mdl::HttpManager> GetHttpManagerImpl() override { return manager_; }
  boost::shared_ptr<mdl::IDeviceActivationManager> GetDeviceActivationManager() override { return nullptr; }
  void SetSipStackLogging(bool) override {}
  boost::shared_ptr<mdl::IUserAccount> GetUserAccountByProfile(resip::SharedPtr<resip::UserProfile>) override {
    return nullptr;
  }
  resip::SharedPtr<resip::UserProfile> GetUserProfileForRequest(const resip::SipMessage&) override { return nullptr; }
  void StartWithOptions(const mdl::EngineOptions&) override {}
  std::string GetLocalIp() const override { return std::string(); }
  mdl::IUAServices* GetUserAgent() override { return nullptr; }
  void SetCertificateDirectory(const std::wstring&) override {}
  const std::wstring& GetCertificateDirectory() override { return nothing_; }
  void SetUserAgentString(const std::string&) override {}
  const std::string& GetUserAgentString() override { return userAgent_; }
  mdl::IKeepAliveManager* GetKeepAliveManager() override { return nullptr; }
  IPowerMonitor* GetPowerMonitor() override { return nullptr; }
  mdl::network::INetworkMonitor* GetNetworkMonitor() override { return nullptr; }
  boost::shared_ptr<mdl::EngineVersion> GetVersion() override { return nullptr; }
  mdl::ISoundSettings* GetSoundSettings() override { return nullptr; }
  mdl::AudioManager* GetAudioManager() override { return nullptr; }
  UserAccounts GetUserAccounts() override { return UserAccounts(); }

 private:
  boost::shared_ptr<mdl::HttpManager> manager_;
  std::wstring nothing_;
  std::string userAgent_ = "tests";
};

// Answers what a request asks of an account; every other getter has nothing.
class FakeAccount : public mdl::IUserAccount {
 public:
  FakeAccount(mdl::IEngine& engine, mdl::ISettingsManager& settings) : engine_(engine), settings_(settings) {}

  boost::shared_ptr<mdl::IRemoteSettings> remoteSettings;
  std::shared_ptr<resip::UserProfile> profile;
  std::optional<resip::NameAddr> addressOfRecord;
  std::wstring accountId = L"account";

  mdl::IEngine* GetEngine() override { return &engine_; }
  mdl::ISettingsManager* GetSettingsManager() override { return &settings_; }
  boost::shared_ptr<mdl::IRemoteSettings> GetRemoteSettings() override { return remoteSettings; }

  void Stop() override {}
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot&) override { return StoppedSignal::Connection(); }
  mdl::ILocalCallManager* GetLocalCallManager() override { return nullptr; }
  mdl::IMyCallsManager* GetMyCallsManager() override { return nullptr; }
  mdl::ICTICallManager* GetCTICallManager() override { return nullptr; }
  boost::shared_ptr<mdl::VoiceEngine> GetVoiceEngine() override { return nullptr; }
  mdl::IContactListManager* GetContactListManager() override { return nullptr; }
  mdl::IImManager* GetImManager() override { return nullptr; }
  // The contact list again, as the account hands it out.
  mdl::IContactLookup* GetContactLookup() override { return GetContactListManager(); }
  mdl::IAppStateManager* GetAppStateManager() override { return nullptr; }
  mdl::presence::IPersonalPresenceManager* GetPersonalPresenceManager() override { return nullptr; }
  mdl::IMwiManager* GetMwiManager() override { return nullptr; }
  mdl::ISecurityManager* GetSecurityManager() override { return nullptr; }
  mdl::IQueueManager* GetQueueManager() override { return nullptr; }
  mdl::IEventLogManager* GetEventLogManager() override { return nullptr; }
  mdl::ISmsManager* GetSmsManager() override { return nullptr; }
  mdl::IRemoteSettingsManager* GetRemoteSettingsManager() override { return nullptr; }
  boost::shared_ptr<mdl::IAlertHandler> GetAlertHandler() override { return nullptr; }
  mdl::IAppInformation* GetAppInformation() override { return nullptr; }
  mdl::IVcardCache* GetVcardCache() override { return nullptr; }
  mdl::ICommHistoryManager* GetCommHistoryManager() override { return commHistory; }
  // The history a view's test gives; null: none.
  mdl::ICommHistoryManager* commHistory = nullptr;
  mdl::IUserTicketManager* GetUserTicketManager() override { return nullptr; }
  mdl::contact::IContactManager* GetContactManager() override { return nullptr; }
  mdl::presence::IPresenceManager* GetPresenceManager() override { return nullptr; }
  mdl::presence::IShortcutManager* GetShortcutManager() override { return nullptr; }
  mdl::diversion::IDiversionManager* GetDiversionManager() override { return nullptr; }
  mdl::diversion::IDiversionMappingManager* GetDiversionMappingManager() override { return nullptr; }
  mdl::timezone::ITimeZoneManager* GetTimeZoneManager() override { return nullptr; }
  mdl::labels::IPhoneLabelManager* GetPhoneLabelManager() override { return nullptr; }
  mdl::callcontrol::ICTICallControlManager* GetCTICallControlManager() override { return nullptr; }
  mdl::callcontrol::ICallControlManager* GetCallControlManager() override { return nullptr; }
  mdl::callrouting::ICallRoutingManager* GetCallRoutingManager() override { return nullptr; }
  mdl::ICTIDeviceInfoManager* GetCTIDeviceInfoManager() override { return nullptr; }
  boost::shared_ptr<sdk::rest::RemoteCallHandler> GetRemoteCallHandler() override { return nullptr; }
  boost::shared_ptr<sdk::rest::AccountServiceEvents> GetAccountServiceEvents() override { return nullptr; }
  boost::shared_ptr<mdl::orvelapi::IApiRequestQueue> GetApiRequestQueue() override { return nullptr; }
  boost::shared_ptr<mdl::moxtra::IMoxtra> GetMoxtra() override { return nullptr; }
  EventSignal::Connection ConnectOnEvent(const EventSignal::Slot&) override { return EventSignal::Connection(); }
  UntoldCallEndsSignal::Connection ConnectOnUntoldCallEnds(const UntoldCallEndsSignal::Slot&) override {
    return UntoldCallEndsSignal::Connection();
  }
  std::size_t GetUntoldCallEnds() override { return 0; }
  void NoOperation() override {}
  void SignIn() override {}
  void SignOut(const mdl::SignOutReason&) override {}
  bool IsSignedIn() override { return false; }
  bool IsConfigurationReceived() override { return false; }
  void NotifyProxySettingsChanged() override {}
  mdl::UserAccountEventPtr GetLastEvent() override { return nullptr; }
  std::shared_ptr<resip::UserProfile> GetUserProfile() override { return profile; }
  const resip::NameAddr& GetAddressOfRecord() override {
    if (!addressOfRecord) throw std::logic_error("no address of record");
    return *addressOfRecord;
  }
  std::wstring GetLocation() override { return L"Unknown"; }
  mdl::RegistrationManager* GetRegistrationManager() override { return nullptr; }
  void NotifyServiceNodeRestart() override {}
  Network::IServiceManager* GetServiceManager() override { return nullptr; }
  std::wstring GetAccountId() override { return accountId; }
  void SubscribeApplicationConfiguration() override {}

 private:
  mdl::IEngine& engine_;
  mdl::ISettingsManager& settings_;
};

// What REST requests know of the user: whatever the test sets.
class FakeApiAccess : public mdl::orvelapi::IApiAccess {
 public:
  std::wstring baseUrl;
  std::wstring ticket;
  std::wstring domain;
  std::wstring userId;

  std::wstring GetBaseUrl() override { return baseUrl; }
  std::wstring GetTicket() override { return ticket; }
  std::wstring GetDomain() override { return domain; }
  std::wstring GetUserId() override { return userId; }
};

}  // namespace httptest
