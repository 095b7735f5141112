#pragma once

#include "resip/shared_ptr.h"

namespace resip {
class SipMessage;
class UserProfile;
}  // namespace resip

namespace mdl {

// Picks the signed-in account's user profile that answers an incoming
// request (by the request URI's "tinstance"); none when no account matches.
// The engine is the one implementation.
class IUserProfileSelector {
 public:
  virtual ~IUserProfileSelector() = default;
  virtual resip::SharedPtr<resip::UserProfile> SelectUserProfile(const resip::SipMessage& request) = 0;
};

}  // namespace mdl
