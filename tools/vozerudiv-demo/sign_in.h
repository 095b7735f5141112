#pragma once

namespace demo {

// vozerudiv-demo --sign-in <server address> [--user <name> --password <pw>]
//                [--config <folder>] [--sip-port <port>] [--seconds <n>]
//                [--allow-http]
// Signs in to the server as the program does (configuration, device
// activation, registration), says so, signs out again and stops. The
// settings are the user's own unless --config names a folder; the
// credentials given are kept in memory only. Returns 0 once signed in and
// out, 1 when the sign-in did not succeed within the seconds (30 unless
// given), 2 for a command line it cannot read.
int SignInFromCommandLine(int argc, char** argv);

}  // namespace demo
