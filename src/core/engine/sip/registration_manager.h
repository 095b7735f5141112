#pragma once

#include <string>

#include <boost/enable_shared_from_this.hpp>

#include "brisolutils/signal.h"
#include "resip/dum/handles.h"
#include "resip/name_addr.h"
#include "resip/shared_ptr.h"
#include "sip_manager/iregistration_manager.h"

namespace resip {
class SipMessage;
class UserProfile;
}  // namespace resip

namespace mdl {

class RegistrationHandler;

// One account's registration: starts it through the registration handler,
// remembers the live registration for refreshes, and tells its listeners
// how it went. Held by a shared pointer (the dialog set keeps a weak one).
class RegistrationManager : public IRegistrationManager,
                            public boost::enable_shared_from_this<RegistrationManager> {
 public:
  using ResponseSignal = Signal<void(const resip::SipMessage&)>;
  using StoppedSignal = Signal<void()>;

  explicit RegistrationManager(RegistrationHandler& handler) : handler_(handler) {}

  // Sends the REGISTER of `aor` with the account's profile and values.
  void Register(const resip::SharedPtr<resip::UserProfile>& profile, const std::string& instance,
                const std::string& pushNotificationUri, const std::string& authToken,
                const std::string& sessionId, const resip::NameAddr& aor);
  // Refreshes the remembered registration when it is still there.
  void Refresh();
  // Removes the bindings of the remembered registration; Stopped follows.
  void Unregister();

  ResponseSignal::Connection ConnectRegistered(const ResponseSignal::Slot& slot) { return registered_.Connect(slot); }
  ResponseSignal::Connection ConnectRegistrationFailed(const ResponseSignal::Slot& slot) {
    return failed_.Connect(slot);
  }
  StoppedSignal::Connection ConnectStopped(const StoppedSignal::Slot& slot) { return stopped_.Connect(slot); }

  void OnRegistrationSuccess(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override;
  void OnRegistrationFailure(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override;
  void OnRegistrationRemoved(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override;

 private:
  RegistrationHandler& handler_;
  resip::ClientRegistrationHandle registration_;
  ResponseSignal registered_;
  ResponseSignal failed_;
  StoppedSignal stopped_;
};

}  // namespace mdl
