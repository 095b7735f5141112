#pragma once

#include <memory>

#include "resip/shared_ptr.h"

namespace resip {
class Uri;
class UserProfile;
}  // namespace resip

namespace mdl {

class DialogListSubscription;

// The account's client of dialog lists (RFC 4662 lists of "dialog").
class IDialogListUac {
 public:
  virtual ~IDialogListUac() = default;
  // The list at `resource`, its SUBSCRIBE sent; the caller alone owns it.
  virtual std::unique_ptr<DialogListSubscription> CreateDialogListSubscription(
      const resip::Uri& resource, const resip::SharedPtr<resip::UserProfile>& profile) = 0;
};

}  // namespace mdl
