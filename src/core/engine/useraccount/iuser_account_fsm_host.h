#pragma once

#include <cstdint>
#include <string>

#include "engine/account/sign_out_reason.h"
#include "engine/account/user_account_event.h"
#include "platform/inetwork_monitor.h"

namespace Network {
class IServiceManager;
}

namespace mdl {

class IRemoteSettingsManager;
class ITimerSource;

// What the account's sign-in machine (UserAccountFsm) needs of its account
// and, through it, of the engine and the account's managers. The account
// implements it; the machine keeps a reference and never outlives it. Every
// call is made on the GUI thread from inside the machine's processing, so an
// implementation must not submit events to the machine synchronously unless
// it goes through UserAccountFsm::ProcessEvent, which queues them then.
class IUserAccountFsmHost {
 public:
  virtual ~IUserAccountFsmHost() = default;

  // ---- The account ----

  // Hands the event to the account's listeners, synchronously.
  virtual void FireEvent(const UserAccountEventPtr& event) = 0;
  // The account emits its stopped signal later, from the GUI loop (0 ms
  // deferred call), never from inside this call.
  virtual void ScheduleOnStopped() = 0;
  // Applies the configuration document in force to the SIP profile and
  // (re)connects the account to the remote settings' settings-changed signal.
  virtual void Configure() = 0;
  // Drops the account's connection to the settings-changed signal that
  // Configure made, so documents applied later no longer reach the account.
  virtual void DisconnectSettingsChanged() = 0;
  // UserAccount::SignOut: drops the watch on "/server" and submits EvSignOut.
  virtual void SignOut(const SignOutReason& reason) = 0;

  // The "/server/address" setting followed by "/vozerudiv/userinfo.xml", as
  // the account loaded it on sign-in or on a settings change.
  virtual std::wstring GetConfigurationAddress() const = 0;
  // Empty when the settings hold a device activation.
  virtual std::wstring GetUserName() const = 0;
  virtual std::wstring GetPassword() const = 0;
  // Set when registration was refused for credentials: the next fetch is
  // forced past the cache.
  virtual bool IsConfigurationRefreshRequested() const = 0;
  virtual void SetConfigurationRefreshRequested(bool requested) = 0;
  // One forced fetch has been made for the current refusal.
  virtual bool IsConfigurationRefreshUsed() const = 0;
  virtual void SetConfigurationRefreshUsed(bool used) = 0;

  // ---- Local settings ----

  // A text setting ("/server/address", ...), empty when unset.
  virtual std::wstring ReadSetting(const std::wstring& key) const = 0;
  // "/server/device-activation-info" holds an activation with a ticket.
  virtual bool HasDeviceActivation() const = 0;

  // ---- The account's managers ----

  // The SIP registration (RegistrationManager): Start sends an initial
  // REGISTER; Stop removes the bindings at the registrar (EvUnregistered or
  // EvRegistrationFailed follows); Remove forgets them without a word.
  virtual void StartRegistration() = 0;
  virtual void StopRegistration() = 0;
  virtual void RemoveRegistration() = 0;

  virtual IRemoteSettingsManager& GetRemoteSettingsManager() = 0;
  // The main container holds the child one and the local call manager; the
  // child one holds the per-account services (presence, contacts, ...).
  virtual Network::IServiceManager& GetMainServiceManager() = 0;
  virtual Network::IServiceManager& GetChildServiceManager() = 0;

  // Every call of the account ends: the local calls and the server-controlled
  // (CTI) ones.
  virtual void HangUpAllCalls() = 0;
  // The server-controlled calls alone (CTICallManager::TerminateAll).
  virtual void TerminateCtiCalls() = 0;
  // The registration was given up for a loss of the network: the calls go
  // on, for a while, and a call ended meanwhile keeps its BYE until the
  // network is back.
  virtual void KeepCallsThroughNetworkLoss() = 0;
  // Registered: calls kept through a loss are refreshed and the BYEs kept
  // are sent. Nothing when no calls were kept.
  virtual void ResumeCallsAfterNetworkLoss() = 0;
  // The account no longer waits for the network: calls kept through a loss
  // end. Nothing when no calls were kept.
  virtual void EndCallsKeptThroughNetworkLoss() = 0;
  // The registration was lost, the network still there: a call ended
  // before the next registration keeps its BYE until then (ResumeCalls…
  // lets it go, EndCalls… too).
  virtual void HoldCallEndsUntilRegistered() = 0;
  // The account no longer signs in (signed out): what HoldCallEnds… holds
  // goes as it can. Its own restart after a lost registration lets go of
  // nothing.
  virtual void LetCallEndsGo() = 0;

  // The account's app-config-data subscription lives as long as its
  // registration: Subscribe starts it (one already on its way stays), End
  // un-SUBSCRIBEs and drops any retry of it.
  virtual void SubscribeApplicationConfiguration() = 0;
  virtual void EndApplicationConfiguration() = 0;

  // ---- The account's SIP flow ----

  // The flow key of the SIP profile's client outbound flow tuple (the
  // connection the registration runs on); 0 when there is none.
  virtual std::int32_t GetFlowKey() const = 0;
  // Posts a TerminateFlow for that tuple to the SIP stack and resets the
  // tuple in the profile to an empty one.
  virtual void TerminateAndClearFlow() = 0;

  // ---- The engine ----

  // UserAgent::CloseConnections.
  virtual void CloseConnections() = 0;
  // UserAgent::InitDnsResolver.
  virtual void InitDnsResolver() = 0;
  // Every HTTP transfer dropped, a fresh transfer pool.
  virtual void ResetHttpTransport() = 0;
  virtual network::ConnectionState GetNetworkState() const = 0;
  virtual void RestartNetworkCheck() = 0;
  // Makes the address the network monitor's check address; the monitor's
  // state is re-read at once, so GetNetworkState answers for it on return.
  virtual void SetNetworkCheckAddress(const std::wstring& address) = 0;

  // The machine's retry and resume timers.
  virtual ITimerSource& GetTimerSource() = 0;
};

}  // namespace mdl
