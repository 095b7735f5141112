/*
 * Turns the raw return addresses of a written crash report into function names and source lines
 * and appends them to that report. The path comes out of the crash message; the report is then
 * read through one descriptor, which stays open for the append, so the file checked, read and
 * written is the same. The stack section gives the addresses and the mappings section the files
 * and load bases, which libdwfl needs to resolve them.
 */
#include "program/crash_report/crash_symbols.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program/crash_report/crash_report.h"

namespace crashreport {
namespace {

namespace fs = boost::filesystem;

// On return the caller owns `fd` and must close it; before a throw it is closed here. O_NOFOLLOW
// makes the open fail when the last part of the path is a link.
std::string ReadPrivate(const fs::path& report, int& fd) {
  fd = ::open(report.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("Can't open " + report.string() + ": " + std::strerror(errno));
  struct stat info {};
  // Asked of the open descriptor, not of the path, so the answer holds for the very file that is
  // read below.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw std::runtime_error(report.string() + " is no report");
  }
  std::string text;
  char buffer[8192];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      // A signal that interrupts the read is no failure: the read is tried again.
      if (errno == EINTR) continue;
      ::close(fd);
      throw std::runtime_error("Can't read " + report.string());
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// The text between two section titles (or to the end).
std::string Section(const std::string& text, const std::string& title, const std::string& next) {
  const std::size_t start = text.find(title);
  if (start == std::string::npos) return {};
  const std::size_t from = start + title.size();
  // An empty `next`, or one that is not found, takes the text to its end.
  const std::size_t end = next.empty() ? std::string::npos : text.find(next, from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The absolute addresses of backtrace_symbols_fd's lines "...[0x...]".
std::vector<std::uintptr_t> StackAddresses(const std::string& stack) {
  std::vector<std::uintptr_t> addresses;
  std::istringstream lines(stack);
  for (std::string line; std::getline(lines, line);) {
    // The last "[0x" of the line counts, since a path before it may hold brackets too. strtoull
    // starts after the bracket and stops at "]": "prog(+0x12)[0x4010]" gives 0x4010.
    const std::size_t open = line.rfind("[0x");
    if (open == std::string::npos) continue;
    addresses.push_back(static_cast<std::uintptr_t>(std::strtoull(line.c_str() + open + 1, nullptr, 16)));
  }
  return addresses;
}

struct Mapped {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uintptr_t offset = 0;
  std::string file;
};

// Lines of /proc/self/maps: "start-end perms offset dev inode path".
std::vector<Mapped> Mappings(const std::string& maps) {
  std::vector<Mapped> mapped;
  std::istringstream lines(maps);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, file;
    if (!(fields >> range >> perms >> offset >> device >> inode)) continue;
    // The rest of the line, so that a path with spaces stays whole.
    std::getline(fields >> std::ws, file);
    // Anonymous memory has no path, and "[stack]" or "[vdso]" is no file to open.
    if (file.empty() || file[0] != '/') continue;
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos) continue;
    Mapped m;
    // strtoull stops at the dash: "1000-3000" gives start 0x1000 and, read from behind the dash,
    // end 0x3000.
    m.start = static_cast<std::uintptr_t>(std::strtoull(range.c_str(), nullptr, 16));
    m.end = static_cast<std::uintptr_t>(std::strtoull(range.c_str() + dash + 1, nullptr, 16));
    m.offset = static_cast<std::uintptr_t>(std::strtoull(offset.c_str(), nullptr, 16));
    m.file = file;
    mapped.push_back(m);
  }
  return mapped;
}

// The demangler's buffer comes from malloc, hence std::free. A name it can't demangle, such as a
// plain C function's, is returned as it is.
std::string Demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

struct DwflEnd {
  void operator()(Dwfl* dwfl) const { dwfl_end(dwfl); }
};

// libdwfl is given the address of this pointer; null stands for its default search path.
char* g_noDebugPath = nullptr;

}  // namespace

fs::path ReportOfMessage(const std::string& message) {
  const std::string saved = kSavedText;
  // The message has to begin with the saved text; the path then runs to the next quote.
  if (message.compare(0, saved.size(), saved) != 0) return {};
  const std::size_t end = message.find('\'', saved.size());
  if (end == std::string::npos) return {};
  return fs::path(message.substr(saved.size(), end - saved.size()));
}

std::string NameStack(const fs::path& report) {
  int fd = -1;
  const std::string text = ReadPrivate(report, fd);
  const std::vector<std::uintptr_t> addresses = StackAddresses(Section(text, "\nStack:\n", "\nMappings:\n"));
  const std::vector<Mapped> mapped = Mappings(Section(text, "\nMappings:\n", ""));
  // A report that already has the named section is left as it is, so a second call adds nothing.
  if (addresses.empty() || mapped.empty() || text.find("\nNamed stack:\n") != std::string::npos) {
    ::close(fd);
    return {};
  }
  static const Dwfl_Callbacks callbacks = {dwfl_build_id_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                           &g_noDebugPath};
  std::unique_ptr<Dwfl, DwflEnd> dwfl(dwfl_begin(&callbacks));
  if (!dwfl) {
    ::close(fd);
    return {};
  }
  // Each file at the address where its first byte was mapped: its load
  // base, so that the stack's absolute addresses fall into it.
  std::map<std::string, std::uintptr_t> bases;
  for (const Mapped& m : mapped) {
    // The first mapping at offset 0 wins. With a file at 0x1000 (offset 0) and 0x3000 (offset
    // 0x2000), the address 0x3010 lies in the second, yet the base is 0x1000.
    if (m.offset == 0 && !bases.count(m.file)) bases[m.file] = m.start;
  }
  dwfl_report_begin(dwfl.get());
  std::map<std::string, bool> reported;
  for (const std::uintptr_t address : addresses) {
    for (const Mapped& m : mapped) {
      // Files without a stack address are not opened. The end of a range is exclusive, and a file
      // that failed is not tried again, as its entry exists either way.
      if (address < m.start || address >= m.end || reported.count(m.file) || !bases.count(m.file)) continue;
      reported[m.file] = dwfl_report_elf(dwfl.get(), m.file.c_str(), m.file.c_str(), -1, bases[m.file], false) != nullptr;
    }
  }
  dwfl_report_end(dwfl.get(), nullptr, nullptr);

  std::string named = "\nNamed stack:\n";
  bool any = false;
  int frame = 0;
  for (const std::uintptr_t address : addresses) {
    // A return address: the call is the byte before it.
    const Dwarf_Addr at = frame == 0 ? address : address - 1;
    // The address printed is the one of the report, not the one looked up. Looking up 0x104f for a
    // return address of 0x1050 stays in the caller even when the call was its last instruction.
    named += "#" + std::to_string(frame++) + " ";
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%zx", static_cast<std::size_t>(address));
    named += hex;
    Dwfl_Module* module = dwfl_addrmodule(dwfl.get(), at);
    if (module == nullptr) {
      named += " ?\n";
      continue;
    }
    const char* function = dwfl_module_addrname(module, at);
    named += " ";
    named += function != nullptr ? Demangled(function) : std::string("?");
    // A function name counts as success; a source line alone does not.
    any = any || function != nullptr;
    if (Dwfl_Line* line = dwfl_module_getsrc(module, at)) {
      int number = 0;
      if (const char* source = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
        named += " (" + fs::path(source).filename().string() + ":" + std::to_string(number) + ")";
      }
    }
    const char* moduleName = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (moduleName != nullptr) named += " in " + fs::path(moduleName).filename().string();
    named += "\n";
  }
  // Without a single name the report stays unchanged, so a later call may try again.
  if (!any) {
    ::close(fd);
    return {};
  }
  ::lseek(fd, 0, SEEK_END);
  // A short write counts as a failure too.
  const bool written = ::write(fd, named.data(), named.size()) == static_cast<ssize_t>(named.size());
  ::close(fd);
  if (!written) throw std::runtime_error("Can't write " + report.string());
  return named;
}

}  // namespace crashreport
