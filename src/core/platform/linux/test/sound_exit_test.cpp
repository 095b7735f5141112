// How a process that used the sound server ends: at once and cleanly, whatever came first.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "pulse_daemon.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"

namespace {

struct ExitCase {
  const char* name;
  bool loggerAfter;
  bool killServer;
};

void PrintTo(const ExitCase& exitCase, std::ostream* out) { *out << exitCase.name; }

class SoundExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(SoundExitTest, EndsCleanlyAndAtOnce) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  const ExitCase& exitCase = GetParam();
  testsupport::TempDir home;

  std::string probe = SOUND_EXIT_PROBE;
  if (exitCase.loggerAfter) {
    probe += " --logger-after";
  }
  if (exitCase.killServer) {
    ASSERT_GT(daemon.Pid(), 1);
    probe += " --kill-server " + std::to_string(daemon.Pid());
  }
  // The shell tells the probe's exit status on the notify descriptor; the timeout only ends a probe
  // that hangs, so that none is left behind.
  const std::string log = (home.Path() / "probe.log").string();
  testsupport::SpawnedProcess shell(
      {"env", "PULSE_SERVER=" + daemon.Address(), "HOME=" + home.Path().string(),
       "XDG_CONFIG_HOME=" + (home.Path() / "config").string(),
       "XDG_DATA_HOME=" + (home.Path() / "data").string(), "sh", "-c",
       "timeout -s KILL 20 " + probe + "; echo $? >&3"},
      log);
  const std::optional<std::string> status = shell.ReadLine(std::chrono::seconds(40));
  ASSERT_TRUE(status.has_value()) << "the probe did not end";
  std::ifstream written(log);
  EXPECT_EQ("0", *status) << "the probe wrote:\n"
                          << std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
}

INSTANTIATE_TEST_SUITE_P(Exit, SoundExitTest,
                         ::testing::Values(ExitCase{"LoggerFirstUsedAfterTheWatch", true, false},
                                           ExitCase{"ServerKilledFirst", false, true},
                                           ExitCase{"LoggerAfterAndServerKilled", true, true}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
