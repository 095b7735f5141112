// The GUI tests' launcher, run_gui_test.sh, with stand-ins for Xvfb and
// openbox on $PATH: a server slower to start than any fixed wait is waited
// for, and one that ends first fails the run at once with what it said.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

struct Outcome {
  int status = -1;
  std::string output;
};

class LauncherTest : public ::testing::Test {
 protected:
  // A program of that name on $PATH, in front of the real one.
  void StandIn(const std::string& name, const std::string& script) const {
    const fs::path file = dir_.Path() / name;
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "#!/bin/sh\n%s\n", script.c_str());
    std::fclose(out);
    fs::permissions(file, fs::owner_all);
  }

  Outcome Launch(const std::string& options, const std::string& command) const {
    const std::string line = "PATH='" + dir_.Path().string() + "':\"$PATH\" bash '" VOZERUDIV_GUI_LAUNCHER "' " +
                             options + " -- sh -c '" + command + "' 2>&1";
    Outcome outcome;
    std::FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) outcome.output.append(chunk, n);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }

  testsupport::TempDir dir_;
};

TEST_F(LauncherTest, AServerThatNamesItsDisplayLateIsWaitedFor) {
  // Longer than one look at the display's pipe, as a start with every core
  // busy is.
  StandIn("Xvfb", "sleep 3\nexec /usr/bin/Xvfb \"$@\"");
  const Outcome run = Launch("", "xdpyinfo >/dev/null && echo on \"$DISPLAY\"");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("on :"), std::string::npos) << run.output;
}

// A process the tests started (as the web engine starts its own) that
// still writes in the run's home as the run ends: the run keeps the tests'
// status.
TEST_F(LauncherTest, AProcessStillWritingInTheRunsFolderDoesNotFailIt) {
  const fs::path told = dir_.Path() / "home";
  const Outcome run = Launch("",
                             "echo \"$HOME\" > " + told.string() +
                                 "; (i=0; while [ $i -lt 300 ]; do i=$((i + 1)); mkdir -p \"$HOME/.cache/$i\"; "
                                 ": > \"$HOME/.cache/$i/f\"; done) & exit 0");
  EXPECT_EQ(run.status, 0) << run.output;
  // What the writer made after the launcher removed the folder.
  std::FILE* in = std::fopen(told.c_str(), "r");
  ASSERT_NE(in, nullptr);
  char home[4096] = {};
  if (std::fgets(home, sizeof home, in) != nullptr) {
    std::string folder(home);
    folder.erase(folder.find_last_not_of('\n') + 1);
    if (folder.rfind("/tmp/vozerudiv-gui.", 0) == 0) fs::remove_all(fs::path(folder).parent_path());
  }
  std::fclose(in);
}

struct Ending {
  const char* name;
  const char* program;
  const char* options;
  const char* said;
};

class ServerEndingFirstTest : public LauncherTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ServerEndingFirstTest, FailsTheRunAtOnceWithWhatItSaid) {
  const Ending& ending = GetParam();
  StandIn(ending.program, "echo 'no screen for you' >&2\nexit 1");
  const Outcome run = Launch(ending.options, "echo the tests ran");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(ending.said), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("no screen for you"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("the tests ran"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerEndingFirstTest,
    ::testing::Values(Ending{"Xvfb", "Xvfb", "", "Xvfb did not start (it ended first)"},
                      Ending{"openbox", "openbox", "--window-manager", "openbox did not start (it ended first)"}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
