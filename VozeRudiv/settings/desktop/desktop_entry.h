#pragma once

#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

// What the desktop's entries (autostart, the call-link handler) share: the
// program they start and how an entry is written.
namespace desktop {

// The running program's full path ("vozerudiv", found on PATH, when the
// system does not say).
std::string RunningExecutable();

// A desktop entry's Exec value: arguments with blanks, quotes or the
// characters desktop entries reserve go in double quotes.
std::string QuoteExecArgument(const std::string& argument);

// The lines of an entry's main group ("[Desktop Entry]"), without their
// line ends; nullopt when the entry cannot be read.
std::optional<std::vector<std::string>> MainGroupLines(const boost::filesystem::path& entry);

// The program an entry's Exec line starts (its first argument, unquoted);
// empty when the entry cannot be read or has no Exec line.
std::string ExecProgram(const boost::filesystem::path& entry);

// Writes `text` into `entry` so that nobody ever reads half of it (beside
// it, then renamed over it); the folder is made when missing. The reason
// when it cannot be written, else empty.
std::string WriteEntryAtomically(const boost::filesystem::path& entry, const std::string& text);

}  // namespace desktop
