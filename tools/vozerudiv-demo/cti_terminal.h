#pragma once

namespace mdl {
class IUserAccount;
}

namespace demo {

// vozerudiv-demo --sign-in ... --cti
// The user's desk phone under the server's call control, on the terminal:
// each call the server reports is printed as it changes (its id, party,
// state, duration and what the server allows), and typed commands act on
// the latest call through the server's call control: "call <number or
// sip:address>" (from the desk phone), "answer", "hold", "resume",
// "transfer <number or sip:address>", "dtmf <digits>", "hangup", "calls",
// "devices", "quit". A refused request is printed with the server's words.
// Ends with "quit", Ctrl+D or Ctrl+C; true unless no desk phone is listed.
bool CtiOnTerminal(mdl::IUserAccount& account, const bool& interrupted);

}  // namespace demo
