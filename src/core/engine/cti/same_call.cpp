/*
 * Decides whether a call-control channel and a remote call are one call, trying exact ids first
 * and then comparing the far party's identity.
 */
#include "engine/cti/same_call.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "engine/call/iremote_call_channel.h"
#include "engine/contact/icontact.h"
#include "engine/contact/remote_id.h"
#include "engine/cti/icti_call_channel.h"

namespace mdl {

bool IsSameParty(const RemoteId& one, const RemoteId& other) {
  const auto lower = [](std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
  };
  // The emptiness checks keep two identities that both lack a field from matching on it. Only this
  // comparison ignores case, so "Bob@x" equals "bob@x".
  if (!one.GetAddress().empty() && lower(one.GetAddress()) == lower(other.GetAddress())) return true;
  if (!one.GetPhoneNumber().empty() && one.GetPhoneNumber() == other.GetPhoneNumber()) return true;
  return !one.GetNumberOrAddress().empty() && one.GetNumberOrAddress() == other.GetNumberOrAddress();
}

bool IsSameCall(const ICTICallChannel& cti, const IRemoteCallChannel& call) {
  const std::wstring callId = call.GetCallId();
  // An id match decides at once, even for a terminated call. Without this check an empty id would
  // equal an empty one of the channel.
  if (!callId.empty()) {
    for (const std::wstring& id : {cti.GetCTICallId(), cti.GetDeviceCallId(), cti.GetRemoteDeviceCallId()}) {
      if (id == callId) return true;
    }
  }
  // By the party only while both run: a call of the same party that comes
  // later is another call.
  if (!cti.IsOnOtherDevice() || cti.GetState() == ILocalCallChannel::StateTerminated) return false;
  unsigned state = 0;
  // A dialog whose state cannot be read still goes on to the party comparison.
  if (call.GetDialogState(state) && state == IRemoteCallChannel::Terminated) return false;
  const auto contact = cti.GetContact();
  if (!contact) return false;
  RemoteId other;
  // The far party is the To side when the user is calling, else the From side.
  const bool known = call.IsCallingPartyUser() ? call.GetToIdentity(other) : call.GetFromIdentity(other);
  return known && IsSameParty(contact->GetRemoteId(), other);
}

}  // namespace mdl
