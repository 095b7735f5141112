#pragma once

namespace demo {

// vozerudiv-demo --sign-in <server address> [--user <name> --password <pw>]
//                [--config <folder>] [--sip-port <port>] [--seconds <n>]
//                [--stay | --call <target> | --chat <target> | --history |
//                 --calendar <mailbox> | --presence | --contacts [<query>]]
//                [--allow-http]
// Signs in to the server as the program does (configuration, device
// activation, registration), says so, signs out again and stops. With
// --stay it keeps the account signed in (and signing in again when the
// connection drops) until Ctrl+C. With --call it calls the target once
// signed in, says how long the call's set-up took and hangs up (see
// call_timing.h; no sound card is used). With --chat it holds a
// conversation with the target on the terminal (see chat.h). With --history
// it prints the voicemail counts, the queues, the communication history and
// the call log (see history.h). With --calendar it prints the mailbox's
// free/busy of today (see calendar.h). With --presence it watches the
// presence list the configuration names and says each colleague's presence
// and busy lamp as they change, until the seconds run out (see
// presence_watch.h). With --contacts it says the contact list with each
// entry's presence, busy lamp and vCard, or with a query the search's
// result (see contacts_view.h). Ctrl+C at any time signs out and stops. The
// settings are the user's own unless --config names a folder; the
// credentials given are kept in memory only. Returns 0 once signed in and
// out, 1 when the sign-in (or the call: answered and heard; or the presence
// watch: a list to watch; or the contacts: a list) did not succeed within
// the seconds (30 unless given or Ctrl+C came first), 2 for a command line
// it cannot read.
int SignInFromCommandLine(int argc, char** argv);

// vozerudiv-demo --prefill-sign-in <server address> [<user name>] [--config <folder>]
// Has the program's sign-in dialog offer that server and user name (its
// remembered entries, the user name sealed as every stored credential),
// unless the settings already name a server. Never a password. Returns 0,
// or 2 for a command line it cannot read.
int PrefillSignInFromCommandLine(int argc, char** argv);

}  // namespace demo
