#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "brisolutils/timer_source.h"
#include "engine/sip/iua_services.h"
#include "resip/dum/dum_shutdown_handler.h"

class BrisolOutOfDialogHandler;
class StackThread;

namespace resip {
class SelectInterruptor;
class SipStack;
}  // namespace resip

namespace mdl {

class AdHocConferenceUac;
class AppConfigDataUac;
class CTICallUac;
class CertSecurity;
class DialogListUac;
class DialogUac;
class PresenceListUac;
class PresenceUac;
class PublishUac;
class CertStore;
class IEngine;
class InviteSessionHandler;
class MwiUac;
class QueueUac;
class IUserAccountLookup;
class IUserProfileSelector;
class KeepAliveManager;
class MessageUa;
class ReferUac;
class ReferUas;

// Calls a stored function when the dialog usage manager may be deleted.
class EngineDumShutdownHandler : public resip::DumShutdownHandler {
 public:
  explicit EngineDumShutdownHandler(std::function<void()> done) : done_(std::move(done)) {}
  void onDumCanBeDeleted() override { done_(); }

 private:
  std::function<void()> done_;
};

// The engine's one SIP user agent: the stack and its dialog usage manager,
// the master profile, the program's handlers, and the stack thread with
// its transports. Built running; sofia's events reach it through the GUI
// thread's GLib loop, and it processes a shutdown on its own (on `timers`)
// once sofia reports it done.
class UserAgent : public IUAServices {
 public:
  // The engine picks the account that answers an incoming request
  // (`profiles`) and tells whether a profile is still a filed account's
  // (`accounts`); `port` is the base SIP port (TCP from it, TLS from
  // port + 1); the store decides how TLS servers are checked; `userAgent` is
  // the User-Agent header. MESSAGEs reach the instant message managers of
  // the accounts `messageAccounts` finds (none when null: each is refused).
  UserAgent(IUserProfileSelector& profiles, IUserAccountLookup& accounts, std::uint16_t port,
            const CertStore& certStore, const std::string& userAgent, IEngine* messageAccounts = nullptr,
            ITimerSource& timers = GlibTimerSource());
  ~UserAgent() override;

  // Runs the dialog usage manager until it has nothing left to do.
  void Process();

  SessionFactory* GetSessionFactory() override;
  RegistrationHandler* GetRegistrationHandler() override;
  IKeepAliveManager* GetKeepAliveManager() override;
  void CloseConnections() override;
  void Shutdown() override;
  resip::DialogUsageManager* GetDum() override { return dum_.get(); }
  void InitDnsResolver() override;
  resip::SharedPtr<resip::MasterProfile> GetMasterProfile() override { return masterProfile_; }
  AppConfigDataUac* GetAppConfigDataUac() override { return appConfigDataUac_.get(); }
  IAdHocConferenceUac* GetAdHocConferenceUac() override;
  ICTICallUac* GetCTICallUac() override;
  IPresenceUac* GetPresenceUac() override;
  IPresenceListUac* GetPresenceListUac() override;
  IDialogUac* GetDialogUac() override;
  IDialogListUac* GetDialogListUac() override;
  IPublishUac* GetPublishUac() override;
  IMwiUac* GetMwiUac() override;
  IQueueUac* GetQueueUac() override;
  IMessageUa* GetMessageUa() override;
  std::wstring TakeCertificateProblem() override;

  // The port each transport ended on (TCP v4, TLS v4, TCP v6, TLS v6).
  std::uint16_t TransportPort(int index) const;

 private:
  void ConfigureMasterProfile(const std::string& userAgent);
  void OnDumShutdown();
  void ProcessSoon();

  std::unique_ptr<resip::SelectInterruptor> interruptor_;
  std::unique_ptr<CertSecurity> security_;
  std::unique_ptr<resip::SipStack> stack_;
  std::unique_ptr<resip::DialogUsageManager> dum_;
  std::unique_ptr<RegistrationHandler> registrationHandler_;
  std::unique_ptr<BrisolOutOfDialogHandler> outOfDialogHandler_;
  std::unique_ptr<ReferUas> referUas_;
  std::unique_ptr<ReferUac> referUac_;
  std::unique_ptr<AppConfigDataUac> appConfigDataUac_;
  std::unique_ptr<AdHocConferenceUac> adHocConferenceUac_;
  std::unique_ptr<CTICallUac> ctiCallUac_;
  std::unique_ptr<PresenceUac> presenceUac_;
  std::unique_ptr<PresenceListUac> presenceListUac_;
  std::unique_ptr<DialogUac> dialogUac_;
  std::unique_ptr<DialogListUac> dialogListUac_;
  std::unique_ptr<PublishUac> publishUac_;
  std::unique_ptr<MwiUac> mwiUac_;
  std::unique_ptr<QueueUac> queueUac_;
  std::unique_ptr<MessageUa> messageUa_;
  std::unique_ptr<SessionFactory> sessionFactory_;
  std::unique_ptr<InviteSessionHandler> inviteSessionHandler_;
  std::unique_ptr<EngineDumShutdownHandler> shutdownHandler_;
  resip::SharedPtr<resip::MasterProfile> masterProfile_;
  KeepAliveManager* keepAliveManager_ = nullptr;  // the dialog usage manager owns it
  std::uint16_t port_;
  std::unique_ptr<StackThread> stackThread_;
  ITimerSource& timers_;
  // The process step after sofia reported a shutdown done.
  std::unique_ptr<IOneShotTimer> processSoon_;
};

}  // namespace mdl
