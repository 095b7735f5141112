#pragma once

namespace demo {

// Every way the demonstration is called, one per line (after a command line
// it cannot read).
extern const char* const kUsage;
// What --help prints: every mode with a line of what it does.
extern const char* const kHelp;

}  // namespace demo
