#pragma once

#include "resip/dum/client_auth_manager.h"

namespace mdl {

// The standard digest answer; an answered REGISTER also pins the user's
// requests to the connection the challenge came on, so the authenticated
// REGISTER leaves on it.
class BrisolClientAuthManager : public resip::ClientAuthManager {
 public:
  bool handle(resip::UserProfile& userProfile, resip::SipMessage& origRequest,
              const resip::SipMessage& response) override;
};

}  // namespace mdl
