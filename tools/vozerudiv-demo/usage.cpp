/*
 * Holds the two texts the command line tool shows about itself, a short synopsis and a longer help
 * page, as constants with no logic around them. Both are string literals fixed at compile time, so
 * they can be read at any point in the program, even during static initialization, and nobody
 * frees them. The header has to be included here: its extern declarations give the two const
 * pointers external linkage, which they would otherwise lack, and users in other source files
 * would fail to link.
 */
#include "usage.h"

namespace demo {

// Adjacent literals are joined with nothing between them, so the first synopsis stays one output
// line across four literals, and the space ending a piece is what keeps its last option apart from
// the next. The seven leading spaces on later lines match the width of "usage: ", which aligns the
// program names.
const char* const kUsage =
    "usage: vozerudiv-demo --sign-in <server address> [--user <name> --password <password>] "
    "[--config <folder>] [--sip-port <port>] [--seconds <n>] "
    "[--stay | --call <target> | --chat <target> | --history | --calendar <mailbox> | --presence | --cti | "
    "--my-calls | --contacts [<query>]] [--allow-http] [--web-api <port>]\n"
    "       vozerudiv-demo --prefill-sign-in <server address> [<user name>] [--instead] [--config <folder>]\n"
    "       vozerudiv-demo --headsets [--seconds <n>] [--replay <folder>]\n"
    "       vozerudiv-demo --address-book <name> | --address-book-number <number> [--extended]\n"
    "       vozerudiv-demo --help\n"
    "       vozerudiv-demo (no arguments: a look at the engine on this machine)\n";

// Repeats the modes and options of kUsage with explanations, so a changed option needs editing in
// both texts. Descriptions start after 35 characters: "--stay" has 6 spaces before it, 6
// characters and 23 spaces after. A longer left part puts its description on the next line. The 30
// for --seconds is plain text and does not follow a default changed elsewhere.
const char* const kHelp =
    "vozerudiv-demo: the engine without its windows, from a terminal.\n"
    "\n"
    "  vozerudiv-demo                   a look at the engine on this machine: the system, the speakers, the log folder\n"
    "  vozerudiv-demo --sign-in <server address> [--user <name> --password <password>] [options] [what to do]\n"
    "                                   signs in as the program does, prints each account event, signs out\n"
    "    what to do (one):\n"
    "      --stay                       stays signed in until Ctrl+C\n"
    "      --call <target>              calls the target (a number or name of the account's domain, or a\n"
    "                                   SIP address), prints the call's timing, hangs up\n"
    "      --chat <target>              a chat with the target: lines typed are sent, answers printed\n"
    "      --history                    prints the call history and voicemail as the server keeps them\n"
    "      --calendar <mailbox>         prints the mailbox's busy periods of today from the Exchange server\n"
    "      --presence                   prints the colleagues' presence and busy lamps as they change\n"
    "      --cti                        the desk phone under the server's call control: its calls; typed commands\n"
    "      --my-calls                   the calls on the user's other devices as they change; typed commands\n"
    "      --contacts [<query>]         prints the contact list, or what a search finds\n"
    "    options:\n"
    "      --config <folder>            settings in that folder (config.dat, data/) instead of the user's\n"
    "      --sip-port <port>            the local SIP port\n"
    "      --seconds <n>                how long to wait to be signed in, or to watch (30)\n"
    "      --allow-http                 accepts a configuration server on plain http\n"
    "      --web-api <port>             serves the local web API on that port while signed in\n"
    "  vozerudiv-demo --prefill-sign-in <server address> [<user name>] [--instead] [--config <folder>]\n"
    "                                   has the program's sign-in dialog offer this server and user;\n"
    "                                   --instead: also when the program signs in at another server,\n"
    "                                   which it then no longer does (it asks for this one)\n"
    "  vozerudiv-demo --headsets [--seconds <n>] [--replay <folder>]\n"
    "                                   watches the headsets: attached, removed, each button pressed\n"
    "  vozerudiv-demo --address-book <name> | --address-book-number <number> [--extended]\n"
    "                                   searches the desktop's address books by name or number\n"
    "  vozerudiv-demo --help            this text\n";

}  // namespace demo
