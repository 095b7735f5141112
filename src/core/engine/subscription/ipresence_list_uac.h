#pragma once

#include <memory>

#include "resip/shared_ptr.h"

namespace resip {
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class PresenceListSubscription;

// The account's client of presence lists (RFC 4662 lists of "presence").
class IPresenceListUac {
 public:
  virtual ~IPresenceListUac() = default;
  // The list at `resource`, its SUBSCRIBE sent; the caller alone owns it.
  virtual std::unique_ptr<PresenceListSubscription> CreatePresenceListSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) = 0;
};

}  // namespace mdl
