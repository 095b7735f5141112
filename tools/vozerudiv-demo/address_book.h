#pragma once

namespace demo {

// vozerudiv-demo --address-book <name> [--extended]
// vozerudiv-demo --address-book-number <number> [--extended]
// Searches the desktop's address books (Evolution Data Server, which
// Evolution and GNOME Contacts share) as the program's contact search does
// (a name as typed into the Contacts tab, a number as a call brings it) and
// prints each contact found with its company and numbers. --extended reads
// every enabled book, the name anywhere in the names. No sign-in. Returns 0
// when the books answered (whatever they found), 1 when they failed or did
// not answer, 2 for a command line it cannot read.
int SearchAddressBooksFromCommandLine(int argc, char** argv);

}  // namespace demo
