/*
 * Tells whether a 401 or 407 can be answered, by looking up the profile's credential for it; other
 * statuses give false, and the original request goes unused.
 */
#include "resip/dum/client_auth_manager.h"

#include "resip/dum/dum_internal.h"
#include "resip/dum/user_profile.h"

namespace resip {

bool ClientAuthManager::handle(UserProfile& userProfile, SipMessage& /*origRequest*/, const SipMessage& response) {
  const int code = response.header(h_StatusLine).responseCode();
  if (code != 401 && code != 407) return false;
  const sofia::MsgPtr msg = sofia::toSofia(response);
  return !dum::CredentialFor(userProfile, sip_object(msg.get())).empty();
}

}  // namespace resip
