#pragma once

#include <chrono>
#include <string>

#include <boost/filesystem/path.hpp>

namespace crashreport {

// A fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, and through
// std::terminate an uncaught exception) writes a short text report into the
// folder, named "<program>_%Y%m%d_%H%M%S.txt" in local time ("_<pid>" added
// when that name exists), then hands the signal back to the system (core
// handling, systemd-coredump). The report holds the signal, the fault
// address, the version, the stack's return addresses with their symbols and
// the process's mappings: nothing of the process's memory, environment or
// command line, so no credential. The folder is made 0700 and the report
// 0600: it is the user's alone. Install once, early in main(); later calls
// only change the settings. Throws std::runtime_error when the folder
// cannot be made private.
void Install(const boost::filesystem::path& folder, const std::string& programName, const std::string& version);

// Replaces the name that begins the reports' file names (the ASCII
// application name once the branding is read). At most 63 bytes are kept;
// characters other than letters, digits, "-" and "_" become "_".
void SetProgramName(const std::string& programName);

// The program that tells the user, started detached after the report is
// written with the arguments "--crash-report" and the message (the text of
// standard error). Empty: none.
void SetReporter(const std::string& program);

// The default folder: the user's state folder's "crashes".
boost::filesystem::path DefaultFolder();

// Of the reports of the program ("<program>_*.txt") in the folder, deletes
// those whose last write lies more than `maxAge` before `now`, then the
// oldest until at most `keep` remain. Other files stay. Failures are
// ignored. Returns the number deleted.
int Prune(const boost::filesystem::path& folder, const std::string& programName,
          std::chrono::system_clock::time_point now, std::chrono::seconds maxAge = std::chrono::hours(24 * 14),
          std::size_t keep = 10);

// What the last report's writer tells on standard error, for tests.
extern const char kSavedText[];

}  // namespace crashreport
