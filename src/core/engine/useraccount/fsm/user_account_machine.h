#pragma once
// The statechart behind UserAccountFsm. Only the machine's own sources
// include this.

#include <cstdint>
#include <functional>

#include <boost/shared_ptr.hpp>
#include <boost/statechart/event_base.hpp>
#include <boost/statechart/null_exception_translator.hpp>
#include <boost/statechart/state_machine.hpp>

#include "engine/useraccount/user_account_fsm_events.h"

namespace mdl {

class IUserAccountFsmHost;
struct NotSignedIn;

// Every state names itself, for logs and for UserAccountFsm::GetStateName.
class NamedState {
 public:
  virtual const char* Name() const = 0;

 protected:
  ~NamedState() = default;
};

class UserAccountMachine
    : public boost::statechart::state_machine<UserAccountMachine, NotSignedIn, std::allocator<void>,
                                              boost::statechart::null_exception_translator> {
 public:
  explicit UserAccountMachine(IUserAccountFsmHost& host);
  // Exits the active states while the machine's data still exists; the exit
  // actions then tell the host nothing more.
  ~UserAccountMachine();

  // Enters NotSignedIn.
  void Start();
  // The one way events come in, from the account and from the machine's own
  // timers and slots. Inside the machine's processing the event is queued. A
  // reaction that throws is logged and the machine starts again in
  // NotSignedIn.
  void Submit(const boost::statechart::event_base& event);

  // After a reaction threw: whatever state the machine was in, the account's
  // services are stopped at once, its registration removed without a word
  // and its flow cleared, so the fresh start in NotSignedIn owns nothing of
  // the old registration.
  void AbandonRegistration();
  // Forgets the registration and drops every connection, transfer and flow of
  // the account.
  void DoCleanupOnDisconnected();
  // Connections closed, the registrar flow terminated and cleared.
  void CloseSipFlow();
  // Account event 12, 13 or 8 by the monitor's connection state.
  void FireNetworkLost(network::ConnectionState state);
  void Fire(std::int32_t kind, const boost::shared_ptr<UserAccountEventInfo>& info = {});
  // The host is not told about exits while the machine is being destroyed.
  bool IsClosing() const { return closing_; }

  const char* LeafName() const;

  IUserAccountFsmHost& account;
  // The most recent sign-out; its reason goes into account events 3 and 4.
  boost::shared_ptr<EvSignOut> lastSignOut;
  // A sign-out that arrived where it could not be acted on at once
  // (suspended, unregistering, reconfiguring): honoured as soon as the
  // machine can, unless the user signs in or the account stops first.
  boost::shared_ptr<EvSignOut> pendingSignOut;
  std::int32_t flowKey = -1;
  // Registrations lost in a row, each before it had lasted a minute (a
  // registrar that drops every connection right after the handshake or
  // the REGISTER), and the wait this puts before the next sign-in: without
  // it each loss signed in again at once, twice a second.
  int quickLosses = 0;
  unsigned signInHoldMs = 0;

 private:
  void Dispatch(const std::function<void()>& work);

  bool dispatching_ = false;
  bool closing_ = false;
};

}  // namespace mdl
