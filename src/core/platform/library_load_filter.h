#pragma once

#include <set>
#include <string>
#include <vector>

namespace localmachine {

// The libraries "hooks/exclude-hooks" of the application settings names: a
// comma-separated list (double quotes around an item that holds a comma,
// backslash escapes), each item trimmed and lower-cased; empty items and
// items that are no plain file name (they hold "/") are left out.
std::set<std::string> ParseExcludedLibraries(const std::wstring& setting);

// What the start of the filter did, for the log once there is one.
struct LoadFilterStart {
  // The filter is active in this process.
  bool active = false;
  // Listed libraries the program itself had loaded already: the filter
  // would keep the program from starting, so they were dropped.
  std::vector<std::string> dropped;
  // Why there is no filter although libraries are listed.
  std::string failure;
};

// Keeps the listed libraries out of this process. The dynamic loader asks
// the audit module (libvozerudiv-audit.so, beside the program or in
// ../lib/vozerudiv) before each library it looks for, but only in a process
// started with it: with a non-empty list the program starts itself again
// once, with the same arguments (this call then does not return); in the
// new process it removes the variables it passed, so the programs it starts
// run unfiltered. Called first in main, before any thread exists.
LoadFilterStart StartLibraryLoadFilter(const std::set<std::string>& excluded, char** argv);

}  // namespace localmachine
