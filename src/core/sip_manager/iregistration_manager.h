#pragma once

#include "resip/dum/handles.h"

namespace resip {
class SipMessage;
}

namespace mdl {

// What the registration handler reports to the account's registration
// manager about the registration it started.
class IRegistrationManager {
 public:
  virtual ~IRegistrationManager() = default;
  virtual void OnRegistrationSuccess(resip::ClientRegistrationHandle h, const resip::SipMessage& response) = 0;
  virtual void OnRegistrationFailure(resip::ClientRegistrationHandle h, const resip::SipMessage& response) = 0;
  virtual void OnRegistrationRemoved(resip::ClientRegistrationHandle h, const resip::SipMessage& response) = 0;
  // The registration's connection is gone; the SIP layer ends the
  // registration right after telling (a removal under way is sent again on
  // a new connection, with no one waiting for its answer).
  virtual void OnRegistrationFlowTerminated(resip::ClientRegistrationHandle h) = 0;
};

}  // namespace mdl
