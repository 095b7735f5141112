#pragma once

#include <string>

#include "engine/call/ilocal_call_channel.h"

namespace mdl {

class ILocalCallManager;

// The SIP address a user means by what they typed: "sip:"/"sips:" addresses
// as they are, "user@host" with "sip:", and a bare number or name as a user
// of `domain`. Blanks around the text are dropped; empty when nothing is
// left.
std::wstring CallAddressFromText(const std::wstring& typed, const std::wstring& domain);

// Calls the address (holding the other calls first); empty when the manager
// takes no call now. Throws std::invalid_argument for text that is no SIP
// address.
ILocalCallChannel::Ptr CallAddress(ILocalCallManager& calls, const std::wstring& address);

}  // namespace mdl
