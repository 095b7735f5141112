#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/service_manager.h"
#include "engine/subscription/retry_back_off.h"
#include "resip/name_addr.h"

class IdleDetector;

namespace resip {
class Contents;
}

namespace mdl {

class IOneShotTimer;
class IPublicationUsage;
class IRemoteSettings;
class IUserAccount;
class ITimerSource;
class PidfContents;
class PresentitySubscription;
class RemoteSettingsAction;
template <class StorePolicy>
class HttpRequest;
class StoreMemPolicy;

namespace presence {

// What the manager takes from the machine and the clock; tests give their own.
struct PersonalPresenceParts {
  // The expiration checks and the holds of service-node restarts.
  ITimerSource* timers = nullptr;
  // Now, UTC.
  std::function<boost::posix_time::ptime()> now;
  // (poll period ms, idle threshold ms); null when the machine tells nothing.
  std::function<std::unique_ptr<IdleDetector>(int, int)> makeIdleDetector;
  // The id of this machine in the device document.
  std::function<std::wstring()> machineId;
};

// The signed-in user's own presence, a service of the account. While it
// runs it publishes this device's presence document (a program service, an
// intercom service and the device with its user-input state, idle when the
// configuration asks and the user is), watches the user's own presentity
// and mirrors what the server says of it, and sends the changes the user
// asks for to the server (a REST PUT, or the set-presence POST). GUI thread.
class PersonalPresenceManager : public IPersonalPresenceManager, public Network::ServiceManager {
 public:
  // The own presentity's ends ask for the account's service node to be
  // restarted: the first at once, each further one without a notification
  // between them after these waits, doubling.
  static constexpr unsigned kFirstNodeRestartHoldMs = 10000;
  static constexpr unsigned kMaxNodeRestartHoldMs = 300000;
  // How often an activity's end is looked for.
  static constexpr unsigned kExpirationCheckMs = 60000;
  static constexpr const wchar_t* kDisabledNotification = L"PRESENTITY_TERMINATED_USER_DISABLED";

  explicit PersonalPresenceManager(IUserAccount& account, PersonalPresenceParts parts = PersonalPresenceParts());
  ~PersonalPresenceManager() override;

  void SetActivity(const std::wstring& activityId, Availability availability, bool untilNextWorkingDay,
                   const boost::posix_time::ptime& end, bool forcePremappedDiversion) override;
  void SetActivityWithExpiration(const std::wstring& activityId, const std::wstring& expiration) override;
  void SetActivityUntilNextWorkingDay(const std::wstring& activityId, bool untilNextWorkingDay) override;
  void SetRole(const std::wstring& roleId) override;
  void SetNote(const std::wstring& note) override;
  void SetPresence(const std::wstring& activityId, const std::wstring& expiration, const std::wstring& roleId,
                   const std::wstring& note) override;

  Activity GetActivity() const override;
  Availability GetAvailability() const override { return availability_; }
  std::wstring GetRole() const override { return role_; }
  std::wstring GetNote() const override { return note_; }
  std::wstring GetVcard() const override { return vcard_; }
  bool IsActivityExpired() const override { return activityExpired_; }
  const std::wstring& GetActivityExpiration() const override { return expiration_; }
  Roles GetRoles() const override;
  Activities GetActivities() const override;

  NoticeSignal::Connection ConnectOnPresenceChanged(const NoticeSignal::Slot& slot) override {
    return presenceChanged_.Connect(slot);
  }
  TextSignal::Connection ConnectOnRoleChanged(const TextSignal::Slot& slot) override { return roleChanged_.Connect(slot); }
  TextSignal::Connection ConnectOnVcardChanged(const TextSignal::Slot& slot) override {
    return vcardChanged_.Connect(slot);
  }
  CodeSignal::Connection ConnectOnPublicationTerminated(const CodeSignal::Slot& slot) override {
    return publicationTerminated_.Connect(slot);
  }
  CodeSignal::Connection ConnectOnPresentityTerminated(const CodeSignal::Slot& slot) override {
    return presentityTerminated_.Connect(slot);
  }
  CodeSignal::Connection ConnectOnPresenceSetDone(const CodeSignal::Slot& slot) override {
    return presenceSetDone_.Connect(slot);
  }


  // The user's own presentity while the service runs (null otherwise).
  PresentitySubscription* GetOwnPresentity() const { return ownPresentity_.get(); }
  // This device's publication (kept across stops for its entity tag).
  IPublicationUsage* GetPublication() const { return publication_.get(); }

 protected:
  void DoStart() override;
  void DoStop() override;
  void DoForceStop() override;

 private:
  void ReadConfiguration();
  void BuildDeviceDocument();
  void OnRemoteSettingsUpdated(const IRemoteSettings& previous, const IRemoteSettings& now);
  void OnIdleStateChanged(bool idle);
  void OnPublicationTerminated(long code);
  void OnPresentityUpdated();
  void OnPresentityTerminated(long code, const std::wstring& reason);
  void ArmExpirationCheck();
  void CheckActivityExpiration();
  void SendPresenceRequest(const std::wstring& activityId, Availability availability, const std::wstring& expiration,
                           const std::wstring& role, const std::wstring& note, bool forcePremappedDiversion);
  void SendSetPresenceRequest(const std::wstring& activityId, const std::wstring& expiration, const std::wstring& role,
                              const std::wstring& note);
  void OnHttpSuccess(long code);
  void OnHttpFailure(int transferCode, long code);
  bool FeatureEnabled() const;
  bool SetPresenceUrlConfigured() const;

  IUserAccount& account_;
  ITimerSource& timers_;
  const PersonalPresenceParts parts_;
  std::unique_ptr<HttpRequest<StoreMemPolicy>> request_;
  std::wstring activity_;
  Availability availability_ = kAvailabilityNotGiven;
  std::wstring expiration_;
  std::wstring vcard_;
  bool activityExpired_ = false;
  boost::posix_time::ptime expirationTime_;
  std::wstring role_;
  std::wstring note_;
  bool idle_ = false;
  std::unique_ptr<IOneShotTimer> expirationTimer_;
  std::unique_ptr<IdleDetector> idleDetector_;
  TextSignal roleChanged_;
  TextSignal vcardChanged_;
  CodeSignal publicationTerminated_;
  CodeSignal presentityTerminated_;
  CodeSignal presenceSetDone_;
  NoticeSignal presenceChanged_;
  Signal<void(bool)>::Connection idleConnection_;
  Signal<void(long)>::Connection publicationConnection_;
  boost::shared_ptr<boost::signals2::scoped_connection> settingsConnection_;
  boost::shared_ptr<IPublicationUsage> publication_;
  int publishExpires_ = 3600;
  bool publishIdle_ = false;
  int publishIdleThreshold_ = 300;
  bool lastIdleState_ = false;
  resip::NameAddr ownAddress_;
  std::unique_ptr<PidfContents> personDocument_;
  std::unique_ptr<PidfContents> deviceDocument_;
  std::wstring machineId_;
  Signal<void()>::Connection presentityChanged_;
  Signal<void(const resip::Contents*)>::Connection presentityHeard_;
  Signal<void(long, const std::wstring&)>::Connection presentityEnded_;
  boost::shared_ptr<PresentitySubscription> ownPresentity_;
  // Service-node restarts asked for because the own presentity ended:
  // whether one was asked since the last notification, and the wait for
  // the next one.
  bool nodeRestartWanted_ = false;
  RetryBackOff nodeRestartHold_{kFirstNodeRestartHoldMs, kMaxNodeRestartHoldMs};
  std::unique_ptr<IOneShotTimer> nodeRestartHeld_;
};

}  // namespace presence
}  // namespace mdl
