#pragma once

namespace mdl {
class IUserAccount;
}

namespace demo {

// vozerudiv-demo --sign-in ... --my-calls
// The user's calls on their other devices, on the terminal: each call the
// server's dialog state reports is printed as it appears, changes and ends
// ("<call-id> <caller> -> <called>: Ringing, can be picked up"), and typed
// commands act on them: "calls", "pickup" (the latest call that can be
// taken over, through an INVITE with Replaces), "lines" (the outbound lines
// and the one in use, from the server), "line <n>" (use the n-th line),
// "diversion" (the number the server diverts calls to), "divert <number>",
// "divert off", "quit". Ends with "quit", Ctrl+D or Ctrl+C; false without the manager.
bool MyCallsOnTerminal(mdl::IUserAccount& account, const bool& interrupted);

}  // namespace demo
