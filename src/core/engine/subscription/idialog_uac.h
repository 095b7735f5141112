#pragma once

#include <memory>

#include "resip/shared_ptr.h"

namespace resip {
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class DialogSubscription;

// The account's client of the "dialog" event package for one address.
class IDialogUac {
 public:
  virtual ~IDialogUac() = default;
  // The dialog state of `resource`, its SUBSCRIBE sent; the caller alone owns it.
  virtual std::unique_ptr<DialogSubscription> CreateDialogSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) = 0;
};

}  // namespace mdl
