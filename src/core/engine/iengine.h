#pragma once

#include <map>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/iservice.h"
#include "resip/shared_ptr.h"

class IPowerMonitor;

namespace resip {
class SipMessage;
class UserProfile;
}  // namespace resip

namespace mdl {

class AudioManager;
class EngineVersion;
class HttpManager;
class IDeviceActivationManager;
class IHttpManager;
class ISoundSettings;
class IKeepAliveManager;
class IUAServices;
class IUserAccount;
struct EngineOptions;

namespace network {
class INetworkMonitor;
}

// The telephony engine: one per process, made and held by the application.
// It owns what exists before and beside any signed-in user and finds the
// account an incoming SIP request is for. GUI thread.
class IEngine : public IService, public boost::enable_shared_from_this<IEngine> {
 public:
  typedef std::map<std::wstring, boost::weak_ptr<IUserAccount>> UserAccounts;

  virtual void SetSipStackLogging(bool enabled) = 0;
  // The account whose user profile is this very object; empty when none.
  virtual boost::shared_ptr<IUserAccount> GetUserAccountByProfile(resip::SharedPtr<resip::UserProfile> profile) = 0;
  // The profile of the account named by the request URI's "tinstance";
  // empty when there is none or that account is gone.
  virtual resip::SharedPtr<resip::UserProfile> GetUserProfileForRequest(const resip::SipMessage& request) = 0;
  virtual void StartWithOptions(const EngineOptions& options) = 0;
  // The local address towards the server, empty while not connected.
  virtual std::string GetLocalIp() const = 0;
  // Null until the engine has started.
  virtual IUAServices* GetUserAgent() = 0;
  // Both take effect only before the engine starts.
  virtual void SetCertificateDirectory(const std::wstring& folder) = 0;
  virtual const std::wstring& GetCertificateDirectory() = 0;
  virtual void SetUserAgentString(const std::string& userAgent) = 0;
  virtual const std::string& GetUserAgentString() = 0;
  virtual IKeepAliveManager* GetKeepAliveManager() = 0;
  // The engine's HTTP transport, as its interface and as itself.
  virtual boost::shared_ptr<IHttpManager> GetHttpManager() = 0;
  virtual boost::shared_ptr<HttpManager> GetHttpManagerImpl() = 0;
  // The engine's device activation manager on its HTTP manager, made by the
  // first call.
  virtual boost::shared_ptr<IDeviceActivationManager> GetDeviceActivationManager() = 0;
  virtual IPowerMonitor* GetPowerMonitor() = 0;
  virtual network::INetworkMonitor* GetNetworkMonitor() = 0;
  virtual boost::shared_ptr<EngineVersion> GetVersion() = 0;
  // The sound devices, mute and volume; lives as long as the engine.
  virtual ISoundSettings* GetSoundSettings() = 0;
  virtual AudioManager* GetAudioManager() = 0;
  // A copy of the table; an entry may name an account that is gone.
  virtual UserAccounts GetUserAccounts() = 0;
};

}  // namespace mdl
