#pragma once

#include <chrono>
#include <string>

namespace mdl {
class IUserAccount;
}

namespace demo {

// vozerudiv-demo --sign-in ... --calendar <mailbox>
// Prints the mailbox's busy periods of today (local time) as the contact
// list reads them: one merged free/busy request to the Exchange server of
// the configuration, with the Exchange settings the program has. A name
// without "@" is taken at the user's SIP domain. True when the free/busy
// could be read within `limit`.
bool ShowFreeBusyToday(mdl::IUserAccount& account, const std::string& mailbox, std::chrono::seconds limit,
                       const bool& interrupted);

}  // namespace demo
