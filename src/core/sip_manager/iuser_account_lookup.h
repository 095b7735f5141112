#pragma once

#include "resip/shared_ptr.h"

namespace resip {
class UserProfile;
}  // namespace resip

namespace mdl {

// Tells whether a user profile is a signed-in account's own (the very
// object, not an equal one). The engine answers it from its accounts; an
// incoming call for no account is refused.
class IUserAccountLookup {
 public:
  virtual ~IUserAccountLookup() = default;
  virtual bool HasUserAccount(const resip::SharedPtr<resip::UserProfile>& profile) const = 0;
};

}  // namespace mdl
