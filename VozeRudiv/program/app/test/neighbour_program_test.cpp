// Not a test of its own: the other instance of the program that the test
// run keeps signed in beside the suites (scripts/neighbour.sh), as on a
// machine where a user's program runs while the tests run. alice's program
// against a sandbox of its own, on the X server, session bus and sound
// server of its own that run_gui_test.sh gives it, with its own profile and
// HOME. Disabled, so CTest never lists it; run with
// --gtest_also_run_disabled_tests, VOZERUDIV_NEIGHBOUR_STATUS naming the
// file it tells its state in ("signed in <pid>", or "not signed in: ..."),
// VOZERUDIV_NEIGHBOUR_STOP the file whose appearance ends it, and
// VOZERUDIV_NEIGHBOUR_OWNER the process whose end ends it too (the test run:
// a run killed before it told its neighbour to stop left it signed in, its
// sandbox and servers up, for hours). Its result says whether the program
// stayed up and ended cleanly when told.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

void Tell(const std::string& text) {
  const char* status = std::getenv("VOZERUDIV_NEIGHBOUR_STATUS");
  if (status == nullptr) return;
  const std::string path = status;
  std::ofstream(path + ".new") << text << "\n";
  std::rename((path + ".new").c_str(), path.c_str());
}

// A pidfd of the owner (readable once it has ended), -1 without one.
int OwnerDescriptor() {
  const char* owner = std::getenv("VOZERUDIV_NEIGHBOUR_OWNER");
  if (owner == nullptr || std::atoi(owner) <= 0) return -1;
  return static_cast<int>(syscall(SYS_pidfd_open, std::atoi(owner), 0));
}

bool OwnerEnded(int descriptor) {
  if (descriptor < 0) return false;
  pollfd ended{descriptor, POLLIN, 0};
  return poll(&ended, 1, 0) > 0;
}

TEST(DISABLED_Neighbour, StaysSignedInUntilTold) {
  const char* stop = std::getenv("VOZERUDIV_NEIGHBOUR_STOP");
  ASSERT_NE(stop, nullptr) << "VOZERUDIV_NEIGHBOUR_STOP names the file that ends the neighbour";
  // Opened before anything starts: the owner is waiting for "signed in".
  const int owner = OwnerDescriptor();
  if (std::getenv("VOZERUDIV_NEIGHBOUR_OWNER") != nullptr && owner < 0) {
    Tell("not signed in: VOZERUDIV_NEIGHBOUR_OWNER names no running process");
    FAIL() << "VOZERUDIV_NEIGHBOUR_OWNER names no running process";
  }
  std::optional<SandboxProgram> r;
  try {
    r.emplace(false);
  } catch (const std::exception& failed) {
    Tell(std::string("not signed in: the sandbox or the sound server did not start: ") + failed.what());
    FAIL() << failed.what();
  }
  if (!r->SignedIn()) {
    const std::string log = r->session.Log();
    Tell("not signed in: " + (log.size() > 2000 ? log.substr(log.size() - 2000) : log));
    FAIL() << log << r->sandbox.Logs();
  }
  Tell("signed in " + std::to_string(r->program->Pid()));
  // As long as the test run lasts, with a bound far above it.
  EXPECT_TRUE(WaitFor([&] { return boost::filesystem::exists(stop) || OwnerEnded(owner) || r->program->ExitCode(); },
                      6h));
  EXPECT_FALSE(r->program->ExitCode()) << "the neighbour ended before it was told: " << r->session.Log();
  r->program->Signal(SIGTERM);
  EXPECT_EQ(r->program->WaitForExit(), 0) << r->session.Log();
}

}  // namespace
