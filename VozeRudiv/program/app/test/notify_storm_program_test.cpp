// A storm of NOTIFYs with diagnostics on, in the program itself against
// the sandbox: alice's program is signed in (and so subscribed to her
// message summary at the sandbox's voicemail) when the voicemail sends
// 15 000 NOTIFYs in 60 s on that subscription, as a voicemail server in
// trouble does. What the program writes to its log files meanwhile is what
// a user who collects diagnostics keeps on disk: past the log cap, a storm
// pushes out what came before it.
#include <csignal>
#include <cstdint>
#include <iostream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

std::string VoicemailLog(const SandboxProgram& r) {
  return sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "voicemail.log");
}

// The bytes of the program's log files.
std::uintmax_t LogBytes(const Session& session) {
  std::uintmax_t bytes = 0;
  boost::system::error_code error;
  for (fs::directory_iterator it(session.StateFolder() / "VozeRudiv" / "logs", error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".log") bytes += fs::file_size(it->path(), error);
  }
  return bytes;
}

// 73 MB a minute before the lines written for every message were
// summarised past a rate; a few MB a minute is what a user collecting
// diagnostics can keep beside the rest of the day.
TEST(NotifyStormThroughTheSandbox, FifteenThousandNotifiesInAMinuteWriteAFewMegabytesOfLog) {
  constexpr int kNotifies = 15000;
  constexpr int kSeconds = 60;
  constexpr std::uintmax_t kMostBytes = 5u * 1000 * 1000;
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return VoicemailLog(r).find("alice subscribed to message-summary") != std::string::npos; },
                      30s))
      << VoicemailLog(r);
  // The start's own lines are written: what follows is the storm's.
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("User shown: "); }, 30s));
  const std::uintmax_t before = LogBytes(r.session);
  const sandboxtest::Outcome storm =
      r.sandbox.Script("notify-storm " + std::to_string(kNotifies) + " " + std::to_string(kSeconds));
  ASSERT_EQ(storm.status, 0) << storm.output;
  const std::regex over("storm over: ([0-9]+) NOTIFYs sent in ([0-9.]+) s, ([0-9]+) answered");
  std::smatch found;
  std::string log;
  ASSERT_TRUE(WaitFor(
      [&] {
        log = VoicemailLog(r);
        return std::regex_search(log, found, over);
      },
      180s))
      << log;
  const std::uintmax_t written = LogBytes(r.session) - before;
  EXPECT_EQ(std::stoi(found[1]), kNotifies) << log;
  EXPECT_EQ(std::stoi(found[3]), kNotifies) << "the program answered each NOTIFY";
  const double seconds = std::stod(found[2]);
  std::cout << "NOTIFY storm: " << found[1] << " NOTIFYs in " << seconds << " s, " << written
            << " bytes of log (" << static_cast<double>(written) * 60.0 / seconds / 1e6 << " MB a minute)"
            << std::endl;
  ::testing::Test::RecordProperty("log_bytes", std::to_string(written));
  EXPECT_LT(written, kMostBytes);
  EXPECT_EQ(r.program->ExitCode(), std::nullopt) << "the program ended during the storm";
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
}

}  // namespace
