/*
 * Keeps one credential per realm: setting a realm again overwrites the earlier one.
 */
#include "resip/dum/user_profile.h"

namespace resip {

void UserProfile::setDigestCredential(const Data& realm, const Data& user, const Data& password, bool isA1Hash) {
  credentials_[realm] = DigestCredential{realm, user, password, isA1Hash};
}

const UserProfile::DigestCredential* UserProfile::getDigestCredential(const Data& realm) const {
  auto it = credentials_.find(realm);
  if (it == credentials_.end()) it = credentials_.find(Data());
  // The pointer leads into the map, so clearing the credentials leaves it dangling.
  return it == credentials_.end() ? nullptr : &it->second;
}

}  // namespace resip
