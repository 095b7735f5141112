#pragma once

#include <memory>

#include "resip/shared_ptr.h"

namespace resip {
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class MwiSubscription;

// The account's client of the "message-summary" event package.
class IMwiUac {
 public:
  virtual ~IMwiUac() = default;
  // A usage for `resource` (the account's own address), its SUBSCRIBE
  // sent; the caller alone owns it.
  virtual std::unique_ptr<MwiSubscription> CreateMwiSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) = 0;
};

}  // namespace mdl
