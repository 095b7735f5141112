#pragma once

#include <string>

#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/remote_id.h"
#include "resip/name_addr.h"

namespace mdl {

class ILocalCallManager;
class ISoundSettings;

// The SIP address a user means by what they typed: "sip:"/"sips:" addresses
// as they are, "user@host" with "sip:", and a bare number or name as a user
// of `domain`. Blanks around the text are dropped; empty when nothing is
// left.
std::wstring CallAddressFromText(const std::wstring& typed, const std::wstring& domain);

// The address a call request names: "tel:" and "callto:" links give their
// number, and a number is taken without its visual separators (blanks,
// no-break spaces, "-", ".", "(", ")"); the rest is read as typed text (see
// CallAddressFromText). Throws std::invalid_argument when that is no
// SIP address with a host.
resip::NameAddr MakeDialUri(const std::wstring& request, const std::wstring& domain);

// Calls the address (holding the other calls first); empty when the manager
// takes no call now. Throws std::invalid_argument for text that is no SIP
// address.
ILocalCallChannel::Ptr CallAddress(ILocalCallManager& calls, const std::wstring& address);

// Why the manager took no new call, as the user reads it (English, to be
// translated where it is shown): without a sound device no call is made,
// and without the sound server there is none; otherwise another call is
// being set up or the engine is not started. `sound` may be null.
std::wstring WhyNoCallNow(ISoundSettings* sound);

// The party the address names, as the target of a blind transfer. Throws
// std::invalid_argument for text that is no SIP address.
RemoteId TransferTargetAt(const std::wstring& address);

// Calls the address, named `displayName`, taking over the dialog the
// three values name (its INVITE carries Replaces); the other calls stay as
// they are. Empty when the manager takes no call now. Throws
// std::invalid_argument for text that is no SIP address.
ILocalCallChannel::Ptr CallReplacing(ILocalCallManager& calls, const std::wstring& address,
                                     const std::wstring& displayName, const std::wstring& callId,
                                     const std::wstring& fromTag, const std::wstring& toTag);

// `target` with the server's call parameters of the next call: the role to
// call as ("call-with-role", sent as UTF-8 and escaped by the URI writer, so
// no blank, ";" or "=" adds a parameter), "diversion-bypass=true" and
// "intrusion=true".
resip::NameAddr WithCallParameters(const resip::NameAddr& target, const std::wstring& role, bool bypassDiversion,
                                   bool intrude);

// An answer place's "uri" as the address the server calls from; false when
// the text is no SIP address.
bool AnswerPlaceAddress(const std::wstring& uri, resip::NameAddr& address);

// A conference's own address ("conf-id"): no party a server places a call to.
bool IsConferenceTarget(const resip::NameAddr& target);

// The address of the queue's support the server gave a queue call
// ("Brisol-ACD-Support": whom the agent calls for help); empty when the call
// carries none.
std::wstring SupportAddressOf(const ILocalCallChannel& call);

// The caller as a person reads it: the display name, else the user part,
// else the host of the remote address.
std::wstring RemotePartyLabel(const ILocalCallChannel& call);

// The remote party's address of record ("user@host"): two calls to one
// party have the same.
std::wstring RemotePartyAddress(const ILocalCallChannel& call);

}  // namespace mdl
