// The mail client's bar against the real program: alice's program signed
// in at kamailio (the program tests' fixture), Evolution with the module
// beside it on the same X server and session bus. A click in the bar must
// place the call through the program's own remote-control object. Run by
// scripts/evolution-module-run.sh, which starts the X server, the session
// bus and Evolution in a seeded profile (alone it skips).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "calls_fixture.h"

namespace {

using namespace callstest;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class MailClientWithProgram : public CallsEndToEnd {
 protected:
  void SetUp() override {
    run_ = std::getenv("VOZERUDIV_EVOLUTION_RUN") != nullptr ? std::getenv("VOZERUDIV_EVOLUTION_RUN") : "";
    if (run_.empty()) GTEST_SKIP() << "run by scripts/evolution-module-run.sh (Evolution beside the program)";
    CallsEndToEnd::SetUp();
  }
  std::string run_;
};

TEST_F(MailClientWithProgram, AClickInTheBarPlacesTheCallThroughTheProgram) {
  // Beside Evolution, never over it: the driver clicks where Evolution's
  // widgets are on the screen.
  ASSERT_TRUE(Xdotool({"windowmove", std::to_string(window.Id()), "1290", "0"}));
  const std::string logs = (session.StateFolder() / "VozeRudiv" / "logs").string();
  const std::string drive = std::string(VOZERUDIV_SOURCE_DIR) + "/scripts/evolution-run/drive.py";
  const int status = std::system(("/usr/bin/python3 " + Quoted(drive) + " " + Quoted(logs) + " " +
                                  Quoted(run_ + "/screenshots") + " " + std::to_string(program->Pid()))
                                     .c_str());
  ASSERT_TRUE(WIFEXITED(status)) << session.Log();
  EXPECT_EQ(WEXITSTATUS(status), 0) << session.Log();
  // The calls were the program's own: placed by its object, through its
  // account at kamailio.
  const std::string log = session.Log();
  EXPECT_EQ(Count(log, "Remote control: call "), 4u) << log;
}

}  // namespace
