#pragma once

#include <memory>
#include <optional>
#include <string>

#include "resip/shared_ptr.h"
#include "resip/token.h"

namespace resip {
class Contents;
class NameAddr;
class UserProfile;
}  // namespace resip

namespace mdl {

class IPublicationUsage;

// The maker of the user's publications.
class IPublishUac {
 public:
  virtual ~IPublishUac() = default;
  // Publishes `body` for `eventType` at `target` for `expires` seconds; with
  // `entityTag`, as the server's entity of an earlier publication. The
  // caller alone owns the usage.
  virtual std::unique_ptr<IPublicationUsage> CreatePublication(const resip::NameAddr& target,
                                                               const resip::SharedPtr<resip::UserProfile>& profile,
                                                               const resip::Contents& body,
                                                               const std::wstring& eventType, int expires,
                                                               const std::optional<resip::Token>& entityTag) = 0;
};

}  // namespace mdl
