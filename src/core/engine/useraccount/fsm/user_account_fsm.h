#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

namespace boost {
namespace statechart {
class event_base;
}
}  // namespace boost

namespace mdl {

class IUserAccountFsmHost;
class UserAccountMachine;

// The account's sign-in machine: credentials check, configuration fetch with
// its retries, registration with its retry, service start and stop, network
// loss, suspend and resume, reconfiguration, sign-out and stop. It reports
// through the host's FireEvent (UserAccountEvent kinds 0 to 8, 12, 13). The
// statechart itself and its states stay in the sources; this is the handle the
// account owns. GUI thread only.
class UserAccountFsm : private boost::noncopyable {
 public:
  // The host must outlive the machine.
  explicit UserAccountFsm(IUserAccountFsmHost& host);
  ~UserAccountFsm();

  // Enters NotSignedIn, which fires account event 4.
  void Initiate();

  // Handles the event (the events of user_account_fsm_events.h) and everything
  // it causes before returning. Called while the machine is already handling
  // one (from a listener of FireEvent, or a host operation that signs out), the
  // event is queued and handled right after the current one.
  //
  // An exception escaping a reaction is caught here and logged; the account's
  // services are then stopped, its registration removed and its flow
  // cleared, and the machine starts again in NotSignedIn (account event 4),
  // so the account is never left without a state nor signed out with a
  // registration of its old life.
  void ProcessEvent(const boost::statechart::event_base& event);

  // The flow key of the SIP flow on which registration last became stable;
  // -1 before that.
  std::int32_t GetFlowKey() const;

  // Whether the account is in Registered (its services may run).
  bool IsRegistered() const;

  // The innermost active state ("Registered", "RegisteredStable", ...), for
  // logs and tests; empty before Initiate.
  std::string GetStateName() const;

 private:
  std::unique_ptr<UserAccountMachine> machine_;
};

}  // namespace mdl
