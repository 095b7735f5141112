#pragma once

#include <chrono>
#include <string>

namespace mdl {
class IUserAccount;
}

namespace demo {

// vozerudiv-demo --sign-in ... --chat <target>
// A conversation with `target` on the terminal: each line typed is sent as a
// text; what comes back is printed as it comes, with the peer's typing
// notices and a note for each text the peer's side took ("delivered") or
// refused (the reason). Conversations others start are printed too. Ends
// at the end of the input (Ctrl+D), once every text sent is answered and
// the peer has said as many back (at most `limit` more), or at Ctrl+C.
// True when every text sent was taken.
bool ChatOnTerminal(mdl::IUserAccount& account, const std::string& target, std::chrono::seconds limit,
                    const bool& interrupted);

}  // namespace demo
