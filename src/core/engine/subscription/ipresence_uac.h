#pragma once

#include <memory>

#include "resip/shared_ptr.h"

namespace resip {
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class PresentitySubscription;

// The account's client of the "presence" event package for one address.
class IPresenceUac {
 public:
  virtual ~IPresenceUac() = default;
  // A presentity of `resource`, its SUBSCRIBE sent; the caller alone owns it.
  virtual std::unique_ptr<PresentitySubscription> CreatePresentitySubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) = 0;
};

}  // namespace mdl
