#include "program/crash_report/crash_report.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/user_folders.h"

namespace crashreport {

const char kSavedText[] = "An internal error has occurred. A diagnostics report was saved in '";

namespace {

namespace fs = boost::filesystem;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Everything the handler reads is prepared here beforehand: in signal
// context only async-signal-safe calls are allowed, so no allocation, no
// locale, no localtime.
struct Prepared {
  char folder[4096] = {};
  char program[64] = "vozerudiv";
  char version[64] = {};
  char reporter[4096] = {};
  long utcOffsetSeconds = 0;
};
Prepared g_prepared;
std::atomic<bool> g_installed{false};
std::atomic<bool> g_handling{false};

void CopyBounded(char* target, std::size_t size, const std::string& text) {
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(target, text.data(), length);
  target[length] = '\0';
}

std::string SafeName(const std::string& name) {
  std::string safe = name.substr(0, sizeof(Prepared::program) - 1);
  for (char& c : safe) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_';
    if (!allowed) c = '_';
  }
  return safe.empty() ? std::string("vozerudiv") : safe;
}

// A fixed buffer that appends without allocating.
class Text {
 public:
  void Add(const char* text) {
    while (*text != '\0' && length_ + 1 < sizeof(buffer_)) buffer_[length_++] = *text++;
    buffer_[length_] = '\0';
  }
  void AddNumber(unsigned long long value, int width = 0, int base = 10) {
    char digits[32];
    int count = 0;
    do {
      digits[count++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0 && count < 31);
    while (count < width && count < 31) digits[count++] = '0';
    char forward[33];
    for (int i = 0; i < count; ++i) forward[i] = digits[count - 1 - i];
    forward[count] = '\0';
    Add(forward);
  }
  const char* Get() const { return buffer_; }
  std::size_t Length() const { return length_; }
  void Clear() { length_ = 0; buffer_[0] = '\0'; }

 private:
  char buffer_[4352];
  std::size_t length_ = 0;
};

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

void WriteText(int fd, const Text& text) { WriteAll(fd, text.Get(), text.Length()); }

// Civil date of a day count since 1970-01-01 (H. Hinnant's algorithm).
void CivilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

void AddTimestamp(Text& text) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long local = static_cast<long long>(now.tv_sec) + g_prepared.utcOffsetSeconds;
  long long days = local / 86400;
  long long seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  long long year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  text.AddNumber(static_cast<unsigned long long>(year), 4);
  text.AddNumber(month, 2);
  text.AddNumber(day, 2);
  text.Add("_");
  text.AddNumber(static_cast<unsigned long long>(seconds / 3600), 2);
  text.AddNumber(static_cast<unsigned long long>(seconds / 60 % 60), 2);
  text.AddNumber(static_cast<unsigned long long>(seconds % 60), 2);
}

int OpenReport(Text& path) {
  Text base;
  base.Add(g_prepared.folder);
  base.Add("/");
  base.Add(g_prepared.program);
  base.Add("_");
  AddTimestamp(base);
  path = base;
  path.Add(".txt");
  // Never through a link someone put there, never over an earlier report.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.Get(), flags, 0600);
  if (fd < 0 && errno == EEXIST) {
    path = base;
    path.Add("_");
    path.AddNumber(static_cast<unsigned long long>(::getpid()));
    path.Add(".txt");
    fd = ::open(path.Get(), flags, 0600);
  }
  return fd;
}

void CopyMaps(int fd) {
  const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(maps, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    WriteAll(fd, buffer, static_cast<std::size_t>(got));
  }
  ::close(maps);
}

// The message for the user, from a process of its own: this one is dying,
// and must not wait for a click. Forked twice, so that the reporter is
// nobody's child here and outlives the process; both forks only exec or
// exit (async-signal-safe).
void StartReporter(const Text& message) {
  if (g_prepared.reporter[0] == '\0') return;
  char text[sizeof(Text)];
  std::size_t length = std::strlen(message.Get());
  if (length >= sizeof(text)) length = sizeof(text) - 1;
  std::memcpy(text, message.Get(), length);
  while (length > 0 && text[length - 1] == '\n') --length;
  text[length] = '\0';
  const pid_t first = ::fork();
  if (first == 0) {
    if (::fork() == 0) {
      char option[] = "--crash-report";
      char* const argv[] = {g_prepared.reporter, option, text, nullptr};
      ::execve(g_prepared.reporter, argv, environ);
    }
    ::_exit(0);
  }
  if (first > 0) {
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  // A second fault while writing goes straight to the system.
  if (!g_handling.exchange(true)) {
    Text path;
    const int fd = OpenReport(path);
    Text message;
    if (fd >= 0) {
      Text text;
      text.Add("Program: ");
      text.Add(g_prepared.program);
      text.Add("\nVersion: ");
      text.Add(g_prepared.version);
      text.Add("\nSignal: ");
      text.AddNumber(static_cast<unsigned>(signal));
      text.Add(" (");
      text.Add(sigabbrev_np(signal) != nullptr ? sigabbrev_np(signal) : "?");
      text.Add(")\nCode: ");
      text.AddNumber(static_cast<unsigned>(info != nullptr ? info->si_code : 0));
      text.Add("\nAddress: 0x");
      text.AddNumber(reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr), 0, 16);
      text.Add("\nProcess: ");
      text.AddNumber(static_cast<unsigned long long>(::getpid()));
      text.Add("\n\nStack:\n");
      WriteText(fd, text);
      void* frames[128];
      const int count = backtrace(frames, 128);
      backtrace_symbols_fd(frames, count, fd);
      WriteAll(fd, "\nMappings:\n", 11);
      CopyMaps(fd);
      const bool written = ::fsync(fd) == 0 || errno == EINVAL;
      ::close(fd);
      message.Add(written ? kSavedText : "An internal error has occurred. A diagnostics report was not saved: '");
      message.Add(path.Get());
      message.Add("'\n");
    } else {
      const int error = errno;
      message.Add("An internal error has occurred. A diagnostics report was not created: '");
      message.Add(path.Get());
      message.Add("' (error ");
      message.AddNumber(static_cast<unsigned>(error));
      message.Add(")\n");
    }
    WriteText(STDERR_FILENO, message);
    StartReporter(message);
  }
  // Back to the system's handling, with the real state: the kernel's core
  // (or systemd-coredump) follows, as its policy says.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  errno = savedErrno;
  if (signal == SIGABRT || info == nullptr || info->si_code <= 0) {
    raise(signal);  // sent, not caused: it will not come again by itself
  }
  // A fault returns to the instruction, which faults again under SIG_DFL.
}

void OnTerminate() {
  // Not in signal context: the exception's text reaches standard error,
  // then abort() reaches the handler above.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      Text text;
      text.Add("Uncaught exception: ");
      text.Add(e.what());
      text.Add("\n");
      WriteText(STDERR_FILENO, text);
    } catch (...) {
      WriteAll(STDERR_FILENO, "Uncaught exception of an unknown type\n", 38);
    }
  }
  std::abort();
}

}  // namespace

void SetProgramName(const std::string& programName) {
  CopyBounded(g_prepared.program, sizeof(g_prepared.program), SafeName(programName));
}

void SetReporter(const std::string& program) {
  CopyBounded(g_prepared.reporter, sizeof(g_prepared.reporter), program);
}

void Install(const fs::path& folder, const std::string& programName, const std::string& version) {
  fs::create_directories(folder);
  if (::chmod(folder.c_str(), 0700) != 0) {
    throw std::runtime_error("Can't make " + folder.string() + " private: " + std::strerror(errno));
  }
  CopyBounded(g_prepared.folder, sizeof(g_prepared.folder), folder.string());
  CopyBounded(g_prepared.version, sizeof(g_prepared.version), version);
  SetProgramName(programName);
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  g_prepared.utcOffsetSeconds = local.tm_gmtoff;
  if (g_installed.exchange(true)) return;
  // backtrace loads libgcc on first use, which allocates: do it now, not in
  // the handler.
  void* frame[1];
  backtrace(frame, 1);
  static std::vector<char> alternateStack(64 * 1024);
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaction(signal, &action, nullptr);
  std::set_terminate(&OnTerminate);
}

fs::path DefaultFolder() { return platform::StateFolder() / "crashes"; }

int Prune(const fs::path& folder, const std::string& programName, std::chrono::system_clock::time_point now,
          std::chrono::seconds maxAge, std::size_t keep) {
  const std::string prefix = SafeName(programName) + "_";
  boost::system::error_code error;
  std::vector<std::pair<std::time_t, fs::path>> young;
  int deleted = 0;
  const std::time_t limit = std::chrono::system_clock::to_time_t(now - maxAge);
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0 || it->path().extension() != ".txt") continue;
    if (!fs::is_regular_file(it->symlink_status(error))) continue;
    const std::time_t written = fs::last_write_time(it->path(), error);
    if (error) continue;
    if (written < limit) {
      deleted += fs::remove(it->path(), error) ? 1 : 0;
    } else {
      young.emplace_back(written, it->path());
    }
  }
  std::sort(young.begin(), young.end());
  for (std::size_t i = 0; young.size() - i > keep; ++i) deleted += fs::remove(young[i].second, error) ? 1 : 0;
  return deleted;
}

}  // namespace crashreport
