#include "support/process_tree.h"

#include <dirent.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace testsupport {
namespace {

struct Entry {
  pid_t parent = 0;
  std::string name;
  char state = '?';
};

bool Read(pid_t pid, Entry& entry) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The name is in parentheses and may itself hold blanks or ")".
  const std::size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) return false;
  entry.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  rest >> entry.state >> entry.parent;
  return static_cast<bool>(rest);
}

}  // namespace

std::vector<pid_t> DescendantsNamed(pid_t ancestor, const std::string& namePrefix) {
  std::map<pid_t, Entry> all;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return {};
  while (const dirent* item = readdir(proc.get())) {
    const std::string id = item->d_name;
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    Entry entry;
    if (Read(static_cast<pid_t>(std::stol(id)), entry)) all[static_cast<pid_t>(std::stol(id))] = entry;
  }
  std::vector<pid_t> found;
  for (const auto& [pid, entry] : all) {
    if (entry.name.rfind(namePrefix, 0) != 0) continue;
    for (pid_t up = entry.parent; up > 1 && all.count(up) != 0; up = all[up].parent) {
      if (up == ancestor) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

std::string CommandName(pid_t pid) {
  Entry entry;
  return Read(pid, entry) ? entry.name : std::string();
}

bool ProcessRuns(pid_t pid) {
  Entry entry;
  return Read(pid, entry) && entry.state != 'Z' && entry.state != 'X';
}

}  // namespace testsupport
