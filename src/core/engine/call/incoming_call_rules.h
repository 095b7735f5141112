#pragma once
// What the call manager reads of an incoming INVITE before a call exists.

namespace resip {
class SipMessage;
class UserProfile;
}  // namespace resip

namespace mdl {

// The INVITE asks for screen sharing (its Require names "x-brisol-screensharing").
bool RequiresScreenSharing(const resip::SipMessage& invite);

// The automatic-answer delay of a new incoming call, -1 for none. The
// caller's own request (Answer-Mode or Priv-Answer-Mode "AUTO" in any case,
// 0 ms; an intercom call's Alert-Info with info=alert-autoanswer and its
// delay) counts only when the INVITE came from the account's server
// (`fromServer`); otherwise, and without such a request, the user's
// automatic answer (`byUser`) gives 2000 ms.
int AutoAnswerDelay(const resip::SipMessage& invite, bool intercom, bool fromServer, bool byUser);

// The request came from the account's server: over the connection the
// account registered on (`profile` null: no account flow, never).
bool CameOverServerFlow(const resip::UserProfile* profile, const resip::SipMessage& request);

}  // namespace mdl
