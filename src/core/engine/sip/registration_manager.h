#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/enable_shared_from_this.hpp>

#include "brisolutils/signal.h"
#include "engine/iservice.h"
#include "resip/dum/handles.h"
#include "sip_manager/iregistration_manager.h"

namespace resip {
class SipMessage;
}  // namespace resip

namespace mdl {

class IOneShotTimer;
class ITimerSource;
class IUserAccount;
class RegistrationHandler;

// The SIP registration of one account: sends its REGISTER through the
// registration handler, keeps the registration that succeeded for refreshes
// and removal, and tells the account's state machine how it went. One per
// account, held by a shared pointer (each REGISTER's dialog set keeps a weak
// one). GUI thread.
//
// Only the REGISTER sent last counts. One still unanswered when the account
// stops, removes or registers anew is disowned: should it succeed after all,
// its registration is dropped (or, after Stop, removed at the registrar)
// without a word to the account, so a signed-out account never keeps a
// registration alive that nobody refreshes on purpose.
class RegistrationManager : public IService,
                            public IRegistrationManager,
                            public boost::enable_shared_from_this<RegistrationManager> {
 public:
  using ResponseSignal = Signal<void(const resip::SipMessage&)>;

  // `timers` runs the stop report of a Stop that finds no registration.
  RegistrationManager(IUserAccount& account, RegistrationHandler& handler, ITimerSource& timers);
  RegistrationManager(IUserAccount& account, RegistrationHandler& handler);
  ~RegistrationManager() override;

  // Removes this client's bindings; OnStopped follows once the registrar has
  // answered, or at once (0 ms) when there is no registration.
  void Stop() override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }
  // Registers with an empty session id.
  void Start() override;
  bool IsRunning() const override { return started_; }

  // Sends the account's REGISTER; `sessionId`, when not empty, goes into
  // "X-Brisol-Session-Id".
  virtual void InitialRegister(const std::wstring& sessionId);
  // Registers again now, keeping the expiry.
  virtual void Refresh();
  virtual ResponseSignal::Connection ConnectRegistered(const ResponseSignal::Slot& slot) {
    return registered_.Connect(slot);
  }
  virtual ResponseSignal::Connection ConnectRegistrationFailed(const ResponseSignal::Slot& slot) {
    return failed_.Connect(slot);
  }

  // Forgets the registration without sending anything (the network is gone,
  // or the machine suspends): the registrar lets the binding expire. No
  // signal follows.
  void Remove();

  void OnRegistrationSuccess(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override;
  void OnRegistrationFailure(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override;
  void OnRegistrationRemoved(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override;
  void OnRegistrationFlowTerminated(resip::ClientRegistrationHandle h) override;

 private:
  enum class Disowned { Drop, RemoveBindings };

  // Whether `h` belongs to the REGISTER sent last.
  bool IsCurrent(resip::ClientRegistrationHandle h) const;
  // The REGISTER sent last, if still unanswered, is no longer this
  // manager's; what to do should it succeed.
  void DisownPending(Disowned how);
  void ReportStopped();

  IUserAccount& account_;
  RegistrationHandler& handler_;
  ITimerSource& timers_;
  ResponseSignal registered_;
  ResponseSignal failed_;
  StoppedSignal stopped_;
  resip::ClientRegistrationHandle registration_;
  // The dialog set of the REGISTER sent last, until it is answered.
  resip::AppDialogSetHandle pending_;
  // The dialog set of the REGISTER sent last, answered or not.
  resip::AppDialogSetHandle current_;
  std::vector<std::pair<resip::AppDialogSetHandle, Disowned>> disowned_;
  std::unique_ptr<IOneShotTimer> stopReport_;
  bool started_ = false;
  // Stop is removing the registration: its end, whichever way, is the
  // stop report.
  bool stopping_ = false;
};

}  // namespace mdl
