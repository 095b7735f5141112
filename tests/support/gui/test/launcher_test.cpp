// The GUI tests' launcher, run_gui_test.sh, with stand-ins for Xvfb and
// openbox on $PATH: a server slower to start than any fixed wait is waited
// for, one that ends first fails the run at once with what it said, and one
// that misses the SIGTERM at the end is told again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
    // Bounded: a launcher that waits for ever fails the test instead.
    const std::string line = "PATH='" + dir_.Path().string() + "':\"$PATH\" timeout 60 bash '" VOZERUDIV_GUI_LAUNCHER "' " +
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

// An X server that misses the SIGTERM at the end (one that comes just as
// it goes to sleep) once held a suite whose tests had passed until the
// watchdog's bound: the stand-in lets the first pass.
TEST_F(LauncherTest, AServerThatMissesItsFirstSigtermIsToldAgain) {
  StandIn("Xvfb",
          "/usr/bin/Xvfb \"$@\" &\n"
          "server=$!\n"
          "told=0\n"
          "trap 'told=$((told + 1)); [ $told -lt 2 ] || { kill $server; wait $server; exit 0; }' TERM\n"
          "while :; do wait $server; [ $? -gt 128 ] || exit 1; done");
  const Outcome run = Launch("", "xdpyinfo >/dev/null && echo on \"$DISPLAY\"");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("on :"), std::string::npos) << run.output;
}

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

// The display's socket file is what the web engine's sandboxed processes
// reach the screen by (they have a network namespace of their own, where
// the server's abstract socket is not seen). An X server started in another
// network namespace finds every display free and takes the lowest, :0 up:
// it takes that display's socket file over and removes it as it ends. The
// run's display is far above those, and a number taken is left for another.
TEST_F(LauncherTest, TheDisplayIsNoneThatServersOfOtherNetworkNamespacesTake) {
  if (geteuid() != 0 || std::system("unshare -m -n true 2>/dev/null") != 0) {
    GTEST_SKIP() << "namespaces of its own are needed: run the tests as root to include this";
  }
  const fs::path foreign = dir_.Path() / "foreign";
  // What the run's tests do: a server of another network namespace comes
  // and goes, then a process of a network namespace of its own (as the web
  // engine's are) opens the run's display.
  StandIn("tests.sh", "unshare -n sh -c 'ip link set lo up; Xvfb -displayfd 3 -nolisten tcp 3>" + foreign.string() +
                          " >/dev/null 2>&1 & pid=$!; while [ ! -s " + foreign.string() +
                          " ]; do sleep 0.1; done; kill $pid; wait'\n"
                          "unshare -n xdpyinfo >/dev/null 2>&1 && echo reached \"$DISPLAY\"");
  // In a mount namespace of its own with a folder of sockets of its own:
  // the server of the other network namespace takes nobody else's file.
  StandIn("run.sh", "ip link set lo up\nmount -t tmpfs tmpfs /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix\n"
                    "exec bash '" VOZERUDIV_GUI_LAUNCHER "' -- '" + (dir_.Path() / "tests.sh").string() + "'");
  Outcome run;
  if (std::FILE* pipe = popen(("unshare -m -n '" + (dir_.Path() / "run.sh").string() + "' 2>&1").c_str(), "r")) {
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) run.output.append(chunk, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("reached :"), std::string::npos)
      << "a process of another network namespace reaches the run's display by its file\n" << run.output;
}

// Xvfb given -displayfd takes no lock file for its display, and one of
// another network namespace (where the display's abstract socket is free)
// given the run's number unlinked the run's socket file and took it. The
// launcher holds the display's lock while the suite runs, as an X server
// does: a server of another network namespace meets it and ends, the
// run's file stays, and the lock goes with the run.
TEST_F(LauncherTest, TheDisplaysLockKeepsServersOfOtherNetworkNamespacesOffItsNumber) {
  if (geteuid() != 0 || std::system("unshare -n true 2>/dev/null") != 0) {
    GTEST_SKIP() << "a network namespace of its own is needed: run the tests as root to include this";
  }
  const Outcome run = Launch("", "n=${DISPLAY#:}; echo display $n;"
                                 " unshare -n sh -c \"ip link set lo up; timeout 10 Xvfb :$n -nolisten tcp\" 2>&1"
                                 " | grep -q \"already active\" && echo refused;"
                                 " [ -S /tmp/.X11-unix/X$n ] && echo kept");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("refused"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("kept"), std::string::npos) << "the run's socket file\n" << run.output;
  const std::size_t display = run.output.find("display ");
  ASSERT_NE(display, std::string::npos) << run.output;
  const std::string number = run.output.substr(display + 8, run.output.find('\n', display) - display - 8);
  EXPECT_FALSE(fs::exists("/tmp/.X" + number + "-lock")) << "the lock outlived the run";
}

// An Xvfb that ends at once, as one does whose display number is taken:
// another number is tried.
TEST_F(LauncherTest, ADisplayNumberTakenIsLeftForAnother) {
  const fs::path tried = dir_.Path() / "tried";
  StandIn("Xvfb", "if [ ! -e '" + tried.string() + "' ]; then echo \"$1\" > '" + tried.string() +
                      "'; echo 'Cannot establish any listening sockets' >&2; exit 1; fi\nexec /usr/bin/Xvfb \"$@\"");
  const Outcome run = Launch("", "xdpyinfo >/dev/null && echo on \"$DISPLAY\"");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("on :"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(tried)) << run.output;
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

// A window manager that finds no screen although the server had named its
// display ready: the run says what became of the server, and what it said.
TEST_F(LauncherTest, AWindowManagerWithoutItsScreenSaysWhatBecameOfTheServer) {
  // The server ends as soon as it takes clients (it has told the launcher
  // it is ready by then).
  StandIn("Xvfb",
          "/usr/bin/Xvfb \"$@\" &\n"
          "server=$!\n"
          "until xdpyinfo -display \"$1\" >/dev/null 2>&1; do sleep 0.05; done\n"
          "kill $server; wait $server\n"
          "echo 'the server went away' >&2");
  // Slower to start than the server lasts, as under full load: it starts
  // once the server's socket is gone.
  StandIn("openbox",
          "while [ -S \"/tmp/.X11-unix/X${DISPLAY#:}\" ]; do sleep 0.05; done\n"
          "exec /usr/bin/openbox \"$@\"");
  const Outcome run = Launch("--window-manager", "echo the tests ran");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("openbox did not start (it ended first)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" has ended, its socket file is gone; it said:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the server went away"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("the tests ran"), std::string::npos) << run.output;
}

}  // namespace
