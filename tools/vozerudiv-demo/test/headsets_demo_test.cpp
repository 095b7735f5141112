#include <gtest/gtest.h>

#include <string>

#include "demo_run.h"
#include "support/temp_dir.h"

namespace {

using demo::test::DemoRun;

// The demonstration ends by itself in each case. Its log goes to a state
// folder of the case's own, not the user's (the program's own logs are
// there).
DemoRun Demo(const std::string& arguments) {
  const testsupport::TempDir state;
  return demo::test::RunCommand("XDG_STATE_HOME='" + state.Path().string() + "' '" + VOZERUDIV_DEMO + "' --headsets " +
                                arguments);
}

TEST(HeadsetsDemo, ReplaysTheRecordedHeadsetsThroughTheLayer) {
  const DemoRun run = Demo(std::string("--replay '") + HID_FIXTURES + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* line : {
           "Headset 1 attached: jabra_headset (0000:0000, /replay/jabra_headset), lamps: ring off-hook mute hold\n",
           "Headset 1: HookSwitch on\n",
           "jabra_headset lamps: 03 01\n",  // the off-hook lamp follows the hook
           "Headset 1: PhoneMute on (button)\n",
           "Headset 1 removed\n",
           "Headset 2 attached: plantronics_headset",
           "Headset 2: Hold on (button)\n",
           "plantronics_headset lamps: 09 06\n",  // off-hook and mute, with the Ringer beside them
       })
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\nin:\n" << run.output;
}

TEST(HeadsetsDemo, CommandLinesItCannotRead) {
  struct Row {
    const char* arguments;
    int status;
    const char* text;
  } rows[] = {
      {"--seconds soon", 2, "--seconds needs a number of seconds"},
      {"--loud", 2, "usage: vozerudiv-demo --headsets"},
      {"--replay /nonexistent/recordings", 1, "Cannot read the recorded headsets"},
  };
  for (const auto& row : rows) {
    const DemoRun run = Demo(row.arguments);
    EXPECT_EQ(run.status, row.status) << row.arguments;
    EXPECT_NE(run.output.find(row.text), std::string::npos) << run.output;
  }
}

}  // namespace
