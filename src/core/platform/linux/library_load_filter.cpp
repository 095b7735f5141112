#include "platform/library_load_filter.h"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/tokenizer.hpp>

#include "brisolutils/text_conversions.h"

namespace localmachine {

namespace {

namespace fs = boost::filesystem;

constexpr char kAudit[] = "LD_AUDIT";
constexpr char kList[] = "VOZERUDIV_EXCLUDE_LIBS";
constexpr char kActive[] = "VOZERUDIV_AUDIT_ACTIVE";
// The names the first start dropped, for the second one's log.
constexpr char kDropped[] = "VOZERUDIV_AUDIT_DROPPED";
constexpr char kModule[] = "libvozerudiv-audit.so";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

int CollectLoaded(dl_phdr_info* info, size_t, void* data) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
    const char* base = std::strrchr(info->dlpi_name, '/');
    static_cast<std::set<std::string>*>(data)->insert(Lower(base != nullptr ? base + 1 : info->dlpi_name));
  }
  return 0;
}

std::string FindModule() {
  boost::system::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  for (const fs::path& candidate :
       {program.parent_path() / kModule, program.parent_path().parent_path() / "lib" / "vozerudiv" / kModule}) {
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return std::string();
}

}  // namespace

std::set<std::string> ParseExcludedLibraries(const std::wstring& setting) {
  std::set<std::string> names;
  try {
    typedef boost::escaped_list_separator<wchar_t> Separator;
    const boost::tokenizer<Separator, std::wstring::const_iterator, std::wstring> items(
        setting, Separator(L'\\', L',', L'"'));
    for (std::wstring item : items) {
      boost::algorithm::trim(item);
      const std::string name = Lower(brisol::WideToUtf8(item));
      if (!name.empty() && name.find('/') == std::string::npos) names.insert(name);
    }
  } catch (const boost::escaped_list_error&) {
    // An unfinished quote or escape: what came before it stands.
  }
  return names;
}

LoadFilterStart StartLibraryLoadFilter(const std::set<std::string>& excluded, char** argv) {
  LoadFilterStart start;
  if (std::getenv(kActive) != nullptr) {
    // The second start: the loader holds the module and its list.
    start.active = std::getenv(kAudit) != nullptr;
    if (const char* dropped = std::getenv(kDropped)) {
      std::string names = dropped;
      for (std::size_t from = 0; from < names.size();) {
        const std::size_t end = std::min(names.find('/', from), names.size());
        start.dropped.push_back(names.substr(from, end - from));
        from = end + 1;
      }
    }
    for (const char* name : {kAudit, kList, kActive, kDropped}) unsetenv(name);
    return start;
  }
  if (excluded.empty()) return start;
  // A library loaded already is one the program cannot start without.
  std::set<std::string> loaded;
  dl_iterate_phdr(&CollectLoaded, &loaded);
  std::string list;
  for (const std::string& name : excluded) {
    if (loaded.count(name)) {
      start.dropped.push_back(name);
      continue;
    }
    if (!list.empty()) list += '/';
    list += name;
  }
  if (list.empty()) return start;
  const std::string module = FindModule();
  if (module.empty()) {
    start.failure = std::string("no ") + kModule + " beside the program";
    return start;
  }
  std::string dropped;
  for (const std::string& name : start.dropped) dropped += (dropped.empty() ? "" : "/") + name;
  setenv(kAudit, module.c_str(), 1);
  setenv(kList, list.c_str(), 1);
  setenv(kActive, "1", 1);
  setenv(kDropped, dropped.c_str(), 1);
  execv("/proc/self/exe", argv);
  start.failure = std::string("the program cannot start itself again: ") + std::strerror(errno);
  for (const char* name : {kAudit, kList, kActive, kDropped}) unsetenv(name);
  return start;
}

}  // namespace localmachine
