/*
 * Finds the running program, and reads and writes the desktop entries that start it.
 * QuoteExecArgument and ExecProgram are the two ends of one format: a change to the escapes in one
 * must reach the other. ExecProgram reads through MainGroupLines, so the Exec lines of other
 * groups don't count. Failures come back in the return value.
 */
#include "settings/desktop/desktop_entry.h"

#include <fstream>
#include <optional>
#include <vector>

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace desktop {

std::string RunningExecutable() {
  boost::system::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string("vozerudiv") : self.string();
}

std::string QuoteExecArgument(const std::string& argument) {
  if (argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (char c : argument) {
    // Two backslashes go before each of these four: /a $b is written as "/a \\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    quoted += c;
  }
  return quoted + "\"";
}

std::optional<std::vector<std::string>> MainGroupLines(const fs::path& entry) {
  std::ifstream in(entry.string());
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  bool inMainGroup = false;
  std::string line;
  while (std::getline(in, line)) {
    // Cut before the header is compared, else an entry with CRLF line ends would have no main
    // group.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (inMainGroup) lines.push_back(line);
  }
  // A read error ends the loop just as the end of the file does; without this check, part of an
  // entry would pass for the whole.
  if (in.bad()) return std::nullopt;
  return lines;
}

std::string ExecProgram(const fs::path& entry) {
  const std::optional<std::vector<std::string>> lines = MainGroupLines(entry);
  if (!lines) return std::string();
  for (const std::string& line : *lines) {
    if (line.rfind("Exec=", 0) != 0) continue;
    const std::string exec = line.substr(5);
    if (exec.empty() || exec.front() != '"') return exec.substr(0, exec.find(' '));
    // Quoted: the escapes QuoteExecArgument writes ("\\\\" before a
    // reserved character) undone.
    std::string program;
    // Starts after the opening quote and stops at the closing one: "/a \\$b" %u gives /a $b.
    // Without a closing quote the result is empty.
    for (std::size_t i = 1; i < exec.size(); ++i) {
      if (exec.compare(i, 2, "\\\\") == 0 && i + 2 < exec.size()) {
        program += exec[i + 2];
        i += 2;
      } else if (exec[i] == '"') {
        return program;
      } else {
        program += exec[i];
      }
    }
    return std::string();
  }
  return std::string();
}

std::string WriteEntryAtomically(const fs::path& entry, const std::string& text) {
  boost::system::error_code error;
  const fs::path folder = entry.parent_path();
  fs::create_directories(folder, error);
  if (error) return "Can't create " + folder.string() + ": " + error.message();
  // A session that starts while the entry is written must never find half
  // an entry: write beside it, then rename over it.
  const fs::path temporary = folder / ("." + entry.filename().string() + ".tmp");
  {
    std::ofstream out(temporary.string(), std::ios::trunc);
    out << text;
    // Brings write errors out before the check, which catches a failed open too.
    out.flush();
    if (!out) {
      fs::remove(temporary, error);
      return "Can't write " + temporary.string();
    }
  }
  fs::rename(temporary, entry, error);
  if (error) {
    // A second code, as remove would overwrite the reason reported below.
    boost::system::error_code ignored;
    fs::remove(temporary, ignored);
    return "Can't write " + entry.string() + ": " + error.message();
  }
  return std::string();
}

}  // namespace desktop
