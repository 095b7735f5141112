#pragma once

#include <string>

namespace mdl {

class ILocalCallManager;

// An outgoing call to the SIP name-address in `uri` (UTF-32), holding the
// other calls. Throws for a text that is not a name-address; the call
// manager's empty answer (no call possible now) is not reported.
void CreateOutgoingCallTo(ILocalCallManager& calls, const std::wstring& uri);

}  // namespace mdl
