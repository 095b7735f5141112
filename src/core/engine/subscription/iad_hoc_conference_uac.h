#pragma once

#include <memory>

#include "resip/shared_ptr.h"

namespace resip {
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class AdHocConfSubscription;

// The account's client of the "conference" event package.
class IAdHocConferenceUac {
 public:
  virtual ~IAdHocConferenceUac() = default;
  // A usage for the conference at `resource`, its SUBSCRIBE sent; the
  // caller alone owns it.
  virtual std::unique_ptr<AdHocConfSubscription> CreateAdHocConfSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) = 0;
};

}  // namespace mdl
