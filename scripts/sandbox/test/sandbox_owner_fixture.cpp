// A suite that shares a sandbox as the whole-program suites do, and then
// waits to be ended from outside (sandbox_owner_test.cpp ends it each way
// a run can end). Once its sandbox runs it writes, into the file that
// VOZERUDIV_OWNER_REPORT names, the sandbox's state folder, its first port
// and the suite's process id. Not a test of its own: CTest never lists it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "sandbox_runner.h"

namespace {

using namespace sandboxtest;

[[maybe_unused]] const bool kShares = SuiteShared::Share("OwnedSandbox");

TEST(OwnedSandbox, RunsUntilEndedFromOutside) {
  const char* report = std::getenv("VOZERUDIV_OWNER_REPORT");
  ASSERT_NE(report, nullptr);
  const std::shared_ptr<Sandbox> sandbox = SandboxOfTheCase();
  const Outcome started = StartForTheCase(*sandbox);
  ASSERT_EQ(started.status, 0) << started.output;
  {
    const std::string partial = std::string(report) + ".part";
    std::ofstream out(partial);
    out << sandbox->Root().string() << "\n" << sandbox->Port() << "\n" << getpid() << "\n";
    out.close();
    fs::rename(partial, report);
  }
  for (;;) pause();
}

}  // namespace
