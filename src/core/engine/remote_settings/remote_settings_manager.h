#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/timer_source.h"
#include "engine/remote_settings/iremote_settings_manager.h"
#include "engine/remote_settings/remote_settings.h"

namespace mdl {

class AsyncExec;
class IUserAccount;
class IUserTicketManager;
class ISettingsManager;
struct RSMData;

namespace labels {
class IPhoneLabelManager;
}

namespace rsmfsm {
class RemoteSettingsManagerFsm;
}

// The waits of the remote settings manager, which tests shorten.
struct RemoteSettingsTiming {
  // The long ones: refresh, retry and fallback.
  ITimerSource* timers = &GlibTimerSource();
  // The limit of one download.
  long downloadTimeoutSeconds = 10;
};

// The account's configuration document. Each fetch runs in a fresh
// rsmfsm::RemoteSettingsManagerFsm; the manager keeps the document in force,
// the failure record, the one fetch timer (refresh, retry or fallback) and
// the signals.
//
// A document valid for less than an hour is fetched again at 90 % of its
// validity, the validity taken as at least 60 s: never sooner than 54 s, even
// when it is valid for less or has already expired (a cached one with little
// time left, or a validity of 0), since a shorter wait would reload it in a
// loop. One valid for an hour or more is fetched just after it expires, with
// up to 29 s of jitter. A fetch the manager started itself that fails is
// retried after 30 s, then twice as long each time up to 30 minutes; a fetch
// the account asked for is the account's to retry.
//
// Listeners may stop the manager or ask for a new fetch from inside its
// signals: the fetch that raised them is ended once its reaction is over.
class RemoteSettingsManager : public IRemoteSettingsManager, private boost::noncopyable {
 public:
  RemoteSettingsManager(IUserAccount& account, IUserTicketManager& ticketManager,
                        labels::IPhoneLabelManager& phoneLabelManager, const RemoteSettingsTiming& timing = RemoteSettingsTiming());
  ~RemoteSettingsManager() override;

  void Start() override;
  bool IsRunning() const override;
  void Stop() override;
  void ForceStop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override;

  void GetConfig(const std::wstring& serverUrl, const std::wstring& userName, const std::wstring& password,
                 bool forceRefresh) override;
  boost::shared_ptr<IRemoteSettings> GetRemoteSettings() const override;
  std::string GetConfigurationText() const override;
  bool HasFailure() const override;
  const RemoteSettingsFailure* GetFailure() const override;
  SettingsChangedSignal::Connection ConnectSettingsChanged(const SettingsChangedSignal::Slot& slot) override;
  StateChangedSignal::Connection ConnectStateChanged(const StateChangedSignal::Slot& slot) override;
  SignOutSignal::Connection ConnectSignOut(const SignOutSignal::Slot& slot) override;

  // What the fetch machine asks of the manager.
  IUserAccount& GetAccount() { return account_; }
  long GetDownloadTimeoutSeconds() const { return timing_.downloadTimeoutSeconds; }
  // The address of the next download: the reconfigure address while in
  // use, else the server address; with "version" and, for an activated
  // device, the activation ticket as "t" unless the address has one.
  std::wstring BuildConfigUrl() const;
  bool IsUsingReconfigureUrl() const { return usingReconfigureUrl_; }
  // From now on downloads go there, unless it is the address that failed
  // since the account last asked for the configuration.
  void UseReconfigureUrl(const std::wstring& url);
  // Drops the reconfigure address and downloads from the server address
  // again after 500 ms.
  void FallBackToInitialUrl();
  // Puts the document in force, tells the listeners and schedules the
  // refresh by the record's validity; a document kept from an earlier
  // download (`fromCache`) only bridges the start: the server's own is
  // fetched at once, and it decides.
  void GetConfigStateFetchCompleted(const boost::shared_ptr<RSMData>& data, const std::string& text,
                                    const boost::shared_ptr<RemoteSettings>& settings, bool fromCache = false);
  // `activation`: the step that failed was the device activation.
  void ReportFetchFailure(long curlCode, long responseCode, bool parseError, const std::list<std::wstring>& headers,
                          long certificateProblem, bool activation = false);
  void ReportTicketsFailure(long result, long curlCode);

 private:
  typedef std::unique_ptr<rsmfsm::RemoteSettingsManagerFsm> Machine;
  // What the manager waits for: a fetch under way, or what the timer is for.
  enum class Next { kNothing, kFetch, kRefresh, kRetry, kRefetch };

  // A new machine for a download from BuildConfigUrl.
  void StartFetch(bool force);
  // The timer's download: the stored credentials, always forced.
  void OnExpires();
  // A refresh, retry or re-download of the manager's own.
  void StartOwnFetch();
  void ScheduleGet(std::int64_t seconds);
  void ArmTimer(Next next, std::int64_t delayMs, const boost::function<void()>& function);
  void RecordFailure(std::unique_ptr<RemoteSettingsFailure> failure);
  // Calls from a machine that has been ended in the meantime (its reaction
  // still running) change nothing: only one machine is dispatching at a
  // time, and an ended one is no longer current.
  bool CalledByCurrentMachine() const;
  // A lookup the document in force cannot answer fetches a fresher one
  // soon, unless one is on its way already (a fetch, retry or fallback) or
  // the manager is stopped.
  void WatchDocument();
  void OnSettingNotFound(const std::wstring& kind, const std::wstring& key);
  // Ends the current machine now, or once its reaction is over when the
  // call comes from inside it.
  void EndMachine();

  IUserAccount& account_;
  IUserTicketManager& ticketManager_;
  labels::IPhoneLabelManager& phoneLabelManager_;
  const RemoteSettingsTiming timing_;

  boost::shared_ptr<RemoteSettings> settings_;
  RemoteSettings::SettingNotFoundSignal::Connection settingNotFoundConnection_;
  std::string settingsXml_;

  StoppedSignal onStopped_;
  SettingsChangedSignal settingsChanged_;
  StateChangedSignal stateChanged_;
  SignOutSignal signOut_;
  std::unique_ptr<AsyncExec> pendingSignOut_;

  std::wstring reconfigureUrl_;
  // The reconfigure address given up on since the last GetConfig.
  std::wstring failedReconfigureUrl_;
  std::wstring serverUrl_;
  std::wstring userName_;
  std::wstring password_;
  std::unique_ptr<RemoteSettingsFailure> lastFailure_;
  std::unique_ptr<IOneShotTimer> timer_;
  Next next_ = Next::kNothing;
  Machine fsm_;
  // Machines ended from inside their own reaction, freed from the loop.
  std::vector<Machine> endedMachines_;
  std::unique_ptr<AsyncExec> freeEndedMachines_;
  bool started_ = false;
  bool usingReconfigureUrl_ = false;
  // The current fetch is the manager's own: a failure then schedules a retry.
  bool ownFetch_ = false;
  int ownFetchFailures_ = 0;
};

}  // namespace mdl
