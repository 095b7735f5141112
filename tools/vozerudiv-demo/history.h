#pragma once

#include <chrono>

namespace mdl {
class IUserAccount;
}

namespace demo {

// vozerudiv-demo --sign-in ... --history
// Once signed in, prints what the account has of the user's messages and
// history, as it arrives from the server: the message-waiting counts, the
// call-centre queues with their statistics, the communication history
// (calls, voicemail with its media address, faxes, recordings), the
// presence of its parties (those with an address) and the call log. Waits for each at most `limit` (the message summary and the
// queues may not come: a server without them). True when the history and
// the call log were listed.
bool ShowHistory(mdl::IUserAccount& account, std::chrono::seconds limit, const bool& interrupted);

}  // namespace demo
