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
};

}  // namespace mdl
