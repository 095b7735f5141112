// The suite watchdog around short shell commands: what it passes on of a
// suite that ends, the orphans it reaps, and a hang's report and end. The
// stacks of a hung GoogleTest suite are checked by the suite that hangs on
// purpose (hang_on_purpose_test.cpp, registered to pass on the report).

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

testsupport::ShellRun Watched(const std::string& limit, const std::string& script) {
  return testsupport::RunShell(std::string(VOZERUDIV_SUITE_WATCHDOG) + " --limit " + limit +
                               " --name fixture --stacks-under /nonexistent -- sh -c " + Quoted(script));
}

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Alive(const std::string& pid) {
  const std::string stat = Read("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

struct Ending {
  const char* what;
  const char* script;
  int status;
};

class SuiteThatEnds : public ::testing::TestWithParam<Ending> {};

TEST_P(SuiteThatEnds, EndsAsTheSuiteDidWithoutAReport) {
  const testsupport::ShellRun run = Watched("30", GetParam().script);
  EXPECT_EQ(run.status, GetParam().status) << run.output;
  EXPECT_EQ(run.output.find("suite-watchdog"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    SuiteWatchdog, SuiteThatEnds,
    ::testing::Values(Ending{"passes", "exit 0", 0}, Ending{"fails", "exit 3", 3},
                      Ending{"killed by a signal", "kill -TERM $$", 128 + SIGTERM},
                      // A process the suite left in the background exits
                      // while the suite runs: reaped at once, it is gone
                      // from /proc (a zombie would still be there).
                      Ending{"orphan reaped",
                             "f=$(mktemp); sh -c \"sleep 0.2 & echo \\$! > $f\"; p=$(cat $f); rm -f $f; "
                             "sleep 2; test -n \"$p\" && test ! -e /proc/$p",
                             0}),
    [](const ::testing::TestParamInfo<Ending>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(SuiteWatchdog, AHangIsReportedAndEveryProcessOfTheSuiteEnded) {
  testsupport::TempDir dir;
  const std::string pids = (dir.Path() / "pids").string();
  // A child of the suite, and a grandchild in a session of its own whose
  // parent has gone (as a server started in the background).
  const testsupport::ShellRun run = Watched("2", "sleep 1000 & echo $! > " + pids + "; (setsid sleep 1001 & echo $! >> " + pids +
                                   ") ; wait");
  EXPECT_EQ(run.status, 124) << run.output;
  EXPECT_NE(run.output.find("suite-watchdog: fixture still runs after 2 s"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("sleep 1000"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("sleep 1001"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("HANG: fixture did not end within 2 s"), std::string::npos) << run.output;
  std::istringstream listed(Read(pids));
  int count = 0;
  for (std::string pid; listed >> pid; ++count) EXPECT_FALSE(Alive(pid)) << pid << " outlived the hang";
  EXPECT_EQ(count, 2);
}

// What a suite leaves running, and a suite ended from outside, end with
// the suite: a server it started in a session of its own when the suite's
// process ended first (killed before it stopped it), a suite that ignores
// the SIGTERM passed on to it (killed 5 s later), a suite whose launcher
// (CTest, ended by a signal) is gone. Each script writes the pids of what
// must end into $PIDS; `outside` is a shell command run once they are
// there ($WATCHDOG: the watchdog's pid) by the shell that started the
// watchdog (its launcher, as CTest is), which then waits for it.
struct Outlived {
  const char* what;
  const char* script;
  const char* outside;
  const char* said;
  // The watchdog writes into a pipe whose reader is $READER (CTest's is
  // one), not into a file.
  bool throughAPipe = false;
};

class SuiteLeftBehind : public ::testing::TestWithParam<Outlived> {};

TEST_P(SuiteLeftBehind, EndsWithTheSuite) {
  testsupport::TempDir dir;
  const std::string pids = (dir.Path() / "pids").string();
  const std::string output = (dir.Path() / "output").string();
  const std::string fifo = (dir.Path() / "output.fifo").string();
  const std::string reader =
      GetParam().throughAPipe ? "mkfifo " + Quoted(fifo) + "; cat " + Quoted(fifo) + " > " + Quoted(output) + " & READER=$!; "
                              : std::string();
  const std::string sink = Quoted(GetParam().throughAPipe ? fifo : output);
  const std::string launcher = reader + "(exec env PIDS=" + Quoted(pids) + " " + VOZERUDIV_SUITE_WATCHDOG +
                               " --limit 60 --name fixture --stacks-under /nonexistent -- sh -c " +
                               Quoted(GetParam().script) + " > " + sink + " 2>&1) & echo $! > " +
                               Quoted(pids + ".watchdog") + "; ";
  const std::string waitForPids = "for i in $(seq 200); do [ -e " + Quoted(pids + ".ready") +
                                  " ] && break; sleep 0.05; done; WATCHDOG=$(cat " + Quoted(pids + ".watchdog") +
                                  "); ";
  const auto started = std::chrono::steady_clock::now();
  const testsupport::ShellRun run = testsupport::RunShell(
      launcher + waitForPids + GetParam().outside + "; wait");
  std::istringstream listed(Read(pids));
  std::vector<std::string> mustEnd;
  for (std::string pid; listed >> pid;) mustEnd.push_back(pid);
  ASSERT_FALSE(mustEnd.empty()) << run.output << Read(output);
  const std::string watchdog = Read(pids + ".watchdog");
  mustEnd.push_back(watchdog.substr(0, watchdog.find('\n')));
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
    ended = true;
    for (const std::string& pid : mustEnd) ended = ended && !Alive(pid);
    if (!ended) usleep(50000);
  }
  for (const std::string& pid : mustEnd) {
    EXPECT_FALSE(Alive(pid)) << GetParam().what << ": " << pid << " outlived the suite\n" << Read(output);
    if (Alive(pid)) kill(std::stoi(pid), SIGKILL);
  }
  EXPECT_NE(Read(output).find(GetParam().said), std::string::npos) << Read(output);
}

INSTANTIATE_TEST_SUITE_P(
    SuiteWatchdog, SuiteLeftBehind,
    ::testing::Values(
        Outlived{"a server left running", "setsid sleep 1002 & echo $! > \"$PIDS\"; touch \"$PIDS.ready\"; exit 0",
                 "true", "fixture ended and left 1 processes running"},
        Outlived{"a suite that ignores SIGTERM",
                 "trap \"\" TERM; echo $$ > \"$PIDS\"; setsid sleep 1003 & echo $! >> \"$PIDS\"; "
                 "touch \"$PIDS.ready\"; while :; do sleep 1; done",
                 "kill -TERM $WATCHDOG", "did not end within 5 s of being told to"},
        Outlived{"the launcher gone",
                 "echo $$ > \"$PIDS\"; setsid sleep 1004 & echo $! >> \"$PIDS\"; touch \"$PIDS.ready\"; "
                 "while :; do sleep 1; done",
                 "exit 0", "fixture ended and left"},
        // CTest ended by a signal: the pipe it read is gone. The watchdog
        // died of SIGPIPE at its first word about the suite's end, and what
        // the suite left ran on (a whole GUI suite, as its X server).
        Outlived{"the launcher gone with the pipe it read",
                 "trap \"echo told; exit 0\" TERM; echo $$ > \"$PIDS\"; setsid sleep 1005 & echo $! >> \"$PIDS\"; "
                 "touch \"$PIDS.ready\"; while :; do sleep 1; done",
                 "kill $READER; wait $READER; kill -TERM $WATCHDOG", "", true}),
    [](const ::testing::TestParamInfo<Outlived>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(SuiteWatchdog, RefusesAMissingBound) {
  const testsupport::ShellRun run = testsupport::RunShell(std::string(VOZERUDIV_SUITE_WATCHDOG) + " -- true");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
}

}  // namespace
