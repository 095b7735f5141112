#pragma once

namespace resip {

class SipMessage;
class UserProfile;

// Answers digest challenges (401/407) with the user profile's credentials.
class ClientAuthManager {
 public:
  virtual ~ClientAuthManager() = default;
  // True when `response` challenges `origRequest` for a realm the profile
  // has a credential for: the request is then sent again with that
  // credential's answer. False ends the request with the challenge.
  virtual bool handle(UserProfile& userProfile, SipMessage& origRequest, const SipMessage& response);
};

}  // namespace resip
