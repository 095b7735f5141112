// A suite's sandbox ends with the suite however the suite ends: its own
// process killed, CTest ended by a signal (which passes nothing on to its
// tests), the suite run over its bound. The suite is sandbox_owner_fixture,
// which shares a sandbox as the program suites do and then waits; under
// CTest it runs as every suite does, under the suite watchdog. Nothing of
// the sandbox may be left running, nor any of its ports taken.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sandbox_runner.h"
#include "support/process_tree.h"
#include "support/spawned_process.h"

namespace {

namespace fs = boost::filesystem;
using namespace sandboxtest;

enum class OwnerEnd { KillSuite, SignalCtest, SuiteBound };

struct OwnerEnding {
  const char* what;
  OwnerEnd how;
  int signal;          // the signal sent (KillSuite, SignalCtest)
  bool underCtest;     // else the suite runs alone, as a developer runs it
  int boundSeconds;    // the suite's bound under CTest
};

// Whether a port of the sandbox's is free again: TCP (SO_REUSEADDR, so
// that connections that closed do not count) and UDP.
bool OwnerPortFree(int port) {
  for (const int kind : {SOCK_STREAM, SOCK_DGRAM}) {
    const int fd = socket(AF_INET, kind | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (!bound) return false;
  }
  return true;
}

// The ports the idle sandbox listens on that are still taken.
std::vector<int> TakenPorts(int base) {
  std::vector<int> taken;
  for (const int offset : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 28, 29, 38, 39, 44}) {
    if (!OwnerPortFree(base + offset)) taken.push_back(base + offset);
  }
  return taken;
}

// Whether the process's environment holds `marker` (NAME=value).
bool CarriesMarker(int pid, const std::string& marker) {
  const std::string environ = ReadFile(fs::path("/proc") / std::to_string(pid) / "environ");
  for (std::string::size_type at = 0; at < environ.size();) {
    const std::string::size_type end = environ.find('\0', at);
    if (environ.compare(at, (end == std::string::npos ? environ.size() : end) - at, marker) == 0) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// The processes whose environment holds `marker`: everything of one run,
// CTest, the watchdog, the suite and its sandbox's services (each inherits
// it), but this process.
std::vector<int> Marked(const std::string& marker) {
  std::vector<int> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == getpid()) continue;
    if (testsupport::ProcessRuns(std::stoi(name)) && CarriesMarker(std::stoi(name), marker)) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

std::string CommandsOf(const std::vector<int>& pids) {
  std::string text;
  for (const int pid : pids) {
    std::string line = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : line) {
      if (c == '\0') c = ' ';
    }
    text += "\n  " + std::to_string(pid) + " " + line;
  }
  return text;
}

class SandboxOwner : public ::testing::TestWithParam<OwnerEnding> {};

TEST_P(SandboxOwner, NothingOfTheSandboxOutlivesItsSuite) {
  const OwnerEnding& ending = GetParam();
  testsupport::TempDir dir;
  const fs::path report = dir.Path() / "report";
  // Every process of the run inherits the marker. SIGINT as a terminal's:
  // this process may have been started with it ignored, which its children
  // would inherit.
  const std::string marker = "VOZERUDIV_OWNER_REPORT=" + report.string();
  const std::vector<std::string> environment = {"/usr/bin/env", "--default-signal=INT", marker,
                                                "VOZERUDIV_TESTS_SHARE=1"};
  std::vector<std::string> argv = environment;
  if (ending.underCtest) {
    // The suite as cmake/SuiteTestsList.cmake registers one (no stacks:
    // its bound is no hang to report).
    const fs::path project = dir.Path() / "project";
    fs::create_directories(project);
    std::ofstream tests((project / "CTestTestfile.cmake").string());
    tests << "add_test([==[owned.OwnedSandbox]==] [==[" << VOZERUDIV_SUITE_WATCHDOG << "]==] --limit "
          << ending.boundSeconds << " --name owned.OwnedSandbox --stacks-under /nonexistent -- [==["
          << VOZERUDIV_SANDBOX_OWNER_FIXTURE << "]==] --gtest_filter=OwnedSandbox.*)\n"
          << "set_tests_properties([==[owned.OwnedSandbox]==] PROPERTIES TIMEOUT " << ending.boundSeconds + 120
          << ")\n";
    tests.close();
    argv.insert(argv.end(), {VOZERUDIV_CTEST, "--test-dir", project.string(), "--output-on-failure"});
  } else {
    argv.insert(argv.end(), {VOZERUDIV_SANDBOX_OWNER_FIXTURE, "--gtest_filter=OwnedSandbox.*"});
  }
  const std::string log = (dir.Path() / "run.log").string();
  auto run = std::make_unique<testsupport::SpawnedProcess>(argv, log);

  // Its sandbox running: a start on a loaded machine takes some seconds.
  ASSERT_TRUE(Within(std::chrono::seconds(120),
                     [&] { return fs::exists(report) || !testsupport::ProcessRuns(run->Pid()); }))
      << ReadFile(log);
  ASSERT_TRUE(fs::exists(report)) << ReadFile(log);
  std::istringstream lines(ReadFile(report));
  std::string root;
  int base = 0, suite = 0;
  lines >> root >> base >> suite;
  ASSERT_GT(suite, 0) << ReadFile(report);
  const std::set<int> groups = RecordedGroups(fs::path(root) / "run");
  ASSERT_GE(groups.size(), 10u);
  ASSERT_FALSE(Members(groups).empty());

  switch (ending.how) {
    case OwnerEnd::KillSuite:
      ASSERT_EQ(kill(suite, ending.signal), 0);
      break;
    case OwnerEnd::SignalCtest:
      ASSERT_EQ(kill(run->Pid(), ending.signal), 0);
      break;
    case OwnerEnd::SuiteBound:
      break;
  }

  // The bound: a suite told to end has 5 s, what it leaves 3 s more; a
  // sandbox's stop gives each service 5 s.
  const auto endedFrom = std::chrono::steady_clock::now();
  const int bound = ending.how == OwnerEnd::SuiteBound ? ending.boundSeconds + 40 : 40;
  // CTest itself has ended, or ends once its suite has: the SpawnedProcess
  // still holds it as a zombie, which Marked does not count.
  const bool ended = Within(std::chrono::seconds(bound), [&] {
    return Members(groups).empty() && Marked(marker).empty() && TakenPorts(base).empty();
  });
  if (ended) {
    const auto took = std::chrono::steady_clock::now() - endedFrom;
    std::cout << ending.what << ": everything of the run had ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms after "
              << (ending.how == OwnerEnd::SuiteBound ? "its sandbox was up" : "the signal") << std::endl;
  }
  std::vector<int> left = Members(groups);
  for (const int pid : Marked(marker)) {
    if (std::find(left.begin(), left.end(), pid) == left.end()) left.push_back(pid);
  }
  const std::string leftCommands = CommandsOf(left);
  const std::vector<int> taken = TakenPorts(base);
  // Whatever happened, ours are ended before the next case, and only ours:
  // a group's number is free for another once its last process has ended,
  // and a process's number once it has ended (given out again within a
  // minute on a busy machine). A group is killed while it has members, a
  // marked process through a pidfd opened while it still carries the marker.
  for (const int group : groups) {
    if (!Members({group}).empty()) kill(-group, SIGKILL);
  }
  for (const int pid : Marked(marker)) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) continue;
    if (CarriesMarker(pid, marker)) syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    close(pidfd);
  }
  run.reset();
  // The fixture's own folder (its sandbox's state in it): killed, it did
  // not remove it.
  boost::system::error_code ignored;
  fs::remove_all(fs::path(root).parent_path().parent_path().parent_path(), ignored);
  EXPECT_TRUE(ended) << ending.what << ": left running:" << leftCommands << "\nports taken: " << taken.size()
                     << "\n" << ReadFile(log);
  EXPECT_TRUE(taken.empty()) << ending.what;
}

INSTANTIATE_TEST_SUITE_P(
    EachWayARunEnds, SandboxOwner,
    ::testing::Values(OwnerEnding{"the suite killed, run alone", OwnerEnd::KillSuite, SIGKILL, false, 0},
                      OwnerEnding{"the suite killed under CTest", OwnerEnd::KillSuite, SIGKILL, true, 600},
                      OwnerEnding{"CTest ended by SIGTERM", OwnerEnd::SignalCtest, SIGTERM, true, 600},
                      OwnerEnding{"CTest ended by SIGINT", OwnerEnd::SignalCtest, SIGINT, true, 600},
                      OwnerEnding{"the suite over its bound", OwnerEnd::SuiteBound, 0, true, 30}),
    [](const ::testing::TestParamInfo<OwnerEnding>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ' || c == ',') c = '_';
      }
      return name;
    });

}  // namespace
