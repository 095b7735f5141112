// The suite watchdog around short shell commands: what it passes on of a
// suite that ends, the orphans it reaps, and a hang's report and end. The
// stacks of a hung GoogleTest suite are checked by the suite that hangs on
// purpose (hang_on_purpose_test.cpp, registered to pass on the report).

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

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

TEST(SuiteWatchdog, RefusesAMissingBound) {
  const testsupport::ShellRun run = testsupport::RunShell(std::string(VOZERUDIV_SUITE_WATCHDOG) + " -- true");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
}

}  // namespace
