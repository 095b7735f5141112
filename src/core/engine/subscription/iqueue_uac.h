#pragma once

#include <memory>

#include "resip/shared_ptr.h"

namespace resip {
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class QueueSubscription;

// The account's client of the "brisol-queue-statistics" event package.
class IQueueUac {
 public:
  virtual ~IQueueUac() = default;
  // A usage for `resource` (the account's own address), its SUBSCRIBE
  // sent; the caller alone owns it.
  virtual std::unique_ptr<QueueSubscription> CreateQueueSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) = 0;
};

}  // namespace mdl
