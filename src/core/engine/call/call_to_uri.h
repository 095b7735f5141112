#pragma once

#include <string>

namespace mdl {

class ILocalCallManager;

// An outgoing call to the SIP name-address in `uri` (UTF-32), holding the
// other calls. Throws for a text that is not a name-address; false when the
// call manager placed no call now (the caller tells the user).
bool CreateOutgoingCallTo(ILocalCallManager& calls, const std::wstring& uri);

}  // namespace mdl
