#include "program/crash_report/crash_report.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program/crash_report/crash_symbols.h"
#include "support/temp_dir.h"

namespace fs = boost::filesystem;

// Named in the report's stack: exported, not inlined.
extern "C" __attribute__((noinline)) void CrashReportTestFault() {
  int* volatile nowhere = nullptr;
  *nowhere = 1;
}

namespace {

// Not exported: backtrace_symbols_fd cannot name it, the debugging
// information can.
__attribute__((noinline)) void FaultInAnInnerFunction(int depth) {
  if (depth > 0) {
    FaultInAnInnerFunction(depth - 1);
    return;
  }
  int* volatile nowhere = nullptr;
  *nowhere = 2;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<fs::path> Reports(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

enum class Crash { Segfault, Abort, UncaughtException, InnerSegfault };

// Runs a child that installs the handler and crashes; returns the signal
// that ended it (0 when it ended otherwise) and its standard error.
int CrashChild(const fs::path& folder, Crash crash, std::string& standardError, const std::string& reporter = "") {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // A secret of the process, in its environment and its memory.
    ::setenv("VOZERUDIV_TEST_PASSWORD", "hunter2-secret-pw", 1);
    static volatile char secret[] = "hunter2-secret-pw";
    (void)secret[0];
    crashreport::Install(folder, "early", "");
    crashreport::Install(folder, "Voze Rudiv/..", "1.2.3.4");  // the branding's name, made a safe file name
    crashreport::SetReporter(reporter);
    switch (crash) {
      case Crash::Segfault:
        CrashReportTestFault();
        break;
      case Crash::InnerSegfault:
        FaultInAnInnerFunction(2);
        break;
      case Crash::Abort:
        std::abort();
      case Crash::UncaughtException:
        // Out of a thread's function, where nothing (not the test
        // framework) catches it.
        std::thread([] { throw std::runtime_error("nobody caught this"); }).join();
        break;
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char buffer[512];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0;) standardError.append(buffer, got);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(CrashReport, AFatalSignalLeavesAPrivateReportAndReachesTheSystem) {
  const struct {
    Crash crash;
    int signal;
    const char* stackHolds;
    const char* stderrHolds;
  } cases[] = {
      {Crash::Segfault, SIGSEGV, "CrashReportTestFault", ""},
      {Crash::Abort, SIGABRT, "abort", ""},
      {Crash::UncaughtException, SIGABRT, "abort", "Uncaught exception: nobody caught this"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir temp;
    const fs::path folder = temp.Path() / "state" / "crashes";
    std::string standardError;
    EXPECT_EQ(CrashChild(folder, c.crash, standardError), c.signal) << "the system's handling follows";
    const std::vector<fs::path> reports = Reports(folder);
    ASSERT_EQ(reports.size(), 1u) << c.stackHolds;
    struct stat folderStat {}, reportStat {};
    ASSERT_EQ(::stat(folder.c_str(), &folderStat), 0);
    ASSERT_EQ(::stat(reports[0].c_str(), &reportStat), 0);
    EXPECT_EQ(folderStat.st_mode & 0777, 0700u);
    EXPECT_EQ(reportStat.st_mode & 0777, 0600u);
    EXPECT_TRUE(std::regex_match(reports[0].filename().string(), std::regex(R"(Voze_Rudiv____\d{8}_\d{6}\.txt)")))
        << reports[0].filename();
    const std::string report = ReadAll(reports[0]);
    EXPECT_NE(report.find("Version: 1.2.3.4\n"), std::string::npos) << report.substr(0, 300);
    EXPECT_NE(report.find("Signal: " + std::to_string(c.signal)), std::string::npos);
    EXPECT_NE(report.find(c.stackHolds), std::string::npos) << report.substr(0, 2000);
    EXPECT_NE(report.find("Mappings:\n"), std::string::npos);
    EXPECT_EQ(report.find("hunter2"), std::string::npos) << "no memory or environment in the report";
    EXPECT_NE(standardError.find(crashreport::kSavedText + reports[0].string() + "'"), std::string::npos)
        << standardError;
    EXPECT_NE(standardError.find(c.stderrHolds), std::string::npos) << standardError;
  }
}

// After the crash, in another process, the report's addresses get their
// functions and source lines, also for functions no symbol table exports;
// the section is added once.
TEST(CrashReport, TheStackIsNamedFromTheDebuggingInformationAfterwards) {
  testsupport::TempDir temp;
  const fs::path folder = temp.Path() / "crashes";
  std::string standardError;
  ASSERT_EQ(CrashChild(folder, Crash::InnerSegfault, standardError), SIGSEGV);
  const std::vector<fs::path> reports = Reports(folder);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(crashreport::ReportOfMessage(standardError), reports[0]);
  const std::string before = ReadAll(reports[0]);
  EXPECT_EQ(before.find("FaultInAnInnerFunction"), std::string::npos) << "not exported, so not named at the crash";

  const std::string named = crashreport::NameStack(reports[0]);
  const std::string after = ReadAll(reports[0]);
  EXPECT_EQ(after, before + named);
  // Functions are named from the symbol table; their source lines need the
  // debugging information, which a build with VOZERUDIV_NO_DEBUG_INFO does
  // not have (CI's has it, in .dwo files beside the objects).
#ifdef VOZERUDIV_NO_DEBUG_INFO
  const std::string line;
#else
  const std::string line = R"( \(crash_report_test\.cpp:\d+\))";
#endif
  EXPECT_TRUE(std::regex_search(
      named, std::regex(R"(#\d+ 0x[0-9a-f]+ \(anonymous namespace\)::FaultInAnInnerFunction\(int\))" + line +
                        R"( in crash_report_tests\n)")))
      << named;
  // Three frames of it: the fault and the two calls above it.
  std::size_t frames = 0;
  for (std::size_t at = named.find("FaultInAnInnerFunction"); at != std::string::npos;
       at = named.find("FaultInAnInnerFunction", at + 1)) {
    ++frames;
  }
  EXPECT_EQ(frames, 3u) << named;
  EXPECT_NE(named.find("CrashChild"), std::string::npos) << named;
  EXPECT_EQ(crashreport::NameStack(reports[0]), "") << "named once";
  EXPECT_EQ(ReadAll(reports[0]), after);

  // Not a report, or a link: nothing is read or written through it.
  EXPECT_EQ(crashreport::ReportOfMessage("An internal error has occurred. A diagnostics report was not created: '/x' (error 2)"),
            fs::path());
  fs::create_symlink(reports[0], folder / "link.txt");
  EXPECT_THROW(crashreport::NameStack(folder / "link.txt"), std::runtime_error);
  EXPECT_THROW(crashreport::NameStack(folder / "missing.txt"), std::runtime_error);
}

// The user hears of it from a process of its own, which outlives the
// crashed one: it gets the message standard error got.
TEST(CrashReport, TheReporterProgramGetsTheMessageAfterTheProcessHasDied) {
  testsupport::TempDir temp;
  const fs::path record = temp.Path() / "told";
  const fs::path reporter = temp.Path() / "reporter.sh";
  std::ofstream(reporter.string()) << "#!/bin/sh\nprintf '%s\\n' \"$1\" \"$2\" > '" << record.string()
                                   << ".tmp' && mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  ::chmod(reporter.c_str(), 0700);
  std::string standardError;
  EXPECT_EQ(CrashChild(temp.Path() / "crashes", Crash::Segfault, standardError, reporter.string()), SIGSEGV);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::vector<fs::path> reports = Reports(temp.Path() / "crashes");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(ReadAll(record), "--crash-report\n" + std::string(crashreport::kSavedText) + reports[0].string() + "'\n");
}

TEST(CrashReport, TwoCrashesInOneSecondLeaveTwoReports) {
  testsupport::TempDir temp;
  std::string ignored;
  for (int i = 0; i < 2; ++i) CrashChild(temp.Path(), Crash::Abort, ignored);
  const std::vector<fs::path> reports = Reports(temp.Path());
  EXPECT_EQ(reports.size(), 2u);
}

TEST(CrashReport, AReportNeverFollowsALinkPutInItsPlace) {
  // The names of this second and the next are taken by links to a file
  // elsewhere; the report must not write through them.
  testsupport::TempDir temp;
  const fs::path target = temp.Path() / "victim";
  std::ofstream(target.string()) << "keep";
  const std::time_t now = std::time(nullptr);
  for (std::time_t at = now; at <= now + 2; ++at) {
    struct tm local {};
    localtime_r(&at, &local);
    char name[64];
    std::strftime(name, sizeof(name), "Voze_Rudiv____%Y%m%d_%H%M%S.txt", &local);
    fs::create_directories(temp.Path() / "crashes");
    fs::create_symlink(target, temp.Path() / "crashes" / name);
  }
  std::string ignored;
  CrashChild(temp.Path() / "crashes", Crash::Abort, ignored);
  EXPECT_EQ(ReadAll(target), "keep");
}

TEST(CrashReportPrune, KeepsTheTenYoungestOfTheProgramWithinFourteenDays) {
  testsupport::TempDir temp;
  const auto now = std::chrono::system_clock::from_time_t(1700000000);
  const auto make = [&](const std::string& name, std::chrono::seconds age) {
    const fs::path path = temp.Path() / name;
    std::ofstream(path.string()) << "x";
    fs::last_write_time(path, std::chrono::system_clock::to_time_t(now - age));
  };
  const std::chrono::seconds day(86400);
  for (int i = 0; i < 15; ++i) make("prog_young" + std::to_string(100 + i) + ".txt", day + std::chrono::seconds(i));
  make("prog_exactly14.txt", 14 * day);
  make("prog_older.txt", 14 * day + std::chrono::seconds(1));
  make("other_old.txt", 100 * day);
  make("prog_old.dmp", 100 * day);
  EXPECT_EQ(crashreport::Prune(temp.Path(), "prog", now), 7);
  std::vector<std::string> left;
  for (const fs::path& path : Reports(temp.Path())) left.push_back(path.filename().string());
  // The fourteen-day one is the oldest of the young: pruned by count.
  EXPECT_EQ(left, (std::vector<std::string>{"other_old.txt", "prog_old.dmp", "prog_young100.txt",
                                            "prog_young101.txt", "prog_young102.txt", "prog_young103.txt",
                                            "prog_young104.txt", "prog_young105.txt", "prog_young106.txt",
                                            "prog_young107.txt", "prog_young108.txt", "prog_young109.txt"}));
  make("prog_exactly14.txt", 14 * day);
  EXPECT_EQ(crashreport::Prune(temp.Path(), "prog", now, 14 * day, 20), 0) << "exactly fourteen days stays";
}

}  // namespace
