// alice's desk phone in the program's own window against the sandbox: with
// call control on and the desk phone chosen, "tone" dialled in the window
// is called from the desk phone (the sandbox's server drives it), the call
// is listed under "Monitored calls", and the Call menu's hang-up key ends
// it on the desk phone. The program is another process: it is watched
// through its log and looked at in screenshots.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "brisolutils/text_conversions.h"
#include "calls_fixture.h"
#include "gui/screenshot.h"
#include "program_harness.h"
#include "pulse_daemon.h"
#include "sandbox_runner.h"

namespace {

using namespace callstest;

TEST(DeskPhoneThroughTheSandbox, ACallDialledWithTheDeskPhoneChosenRunsThereAndIsListed) {
  testsupport::PulseDaemon sound{kSoundDevices};
  ASSERT_TRUE(sound.Started()) << sound.WhyNot();
  sandboxtest::Sandbox sandbox;
  const sandboxtest::Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  auto env = sandbox.Env();
  Session session{TheTestsBus(), true};
  GiveSound(session, sound);
  session.extraEnvironment.push_back("SSL_CERT_FILE=" + env["VOZERUDIV_SANDBOX_TRUST"]);
  session.Store({{L"/server/device-activation-info",
                  mdl::SerializeActivationData({L"alice", brisol::Utf8ToWide(sandbox.Secret("alice", "ticket")),
                                                brisol::Utf8ToWide(env["VOZERUDIV_SANDBOX_SERVER"]), L"127.0.0.1"})},
                 {L"/general/enable-call-control", L"1"},
                 {L"/advanced-call-options/device-info-device-id", L"desk-1"}});
  Program program(session, {});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); }));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("User shown: "); }, 30s)) << session.Log() << sandbox.Logs();
  const auto screenshot = [&](const std::string& name) {
    const XWindowAttributes area = window.Area();
    testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, name);
  };

  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "tone"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Create CTI Call from device desk-1"); }, 20s)) << session.Log();
  EXPECT_FALSE(session.Logged("Create Local Call")) << "nothing is called from the program";
  // The desk phone calls tone, which answers; the server reports the call.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Adding call with callid: "); }, 30s))
      << session.Log() << sandbox.Logs();
  std::this_thread::sleep_for(1s);
  screenshot("sandbox-desk-phone-call-in-calls-tab");

  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle CTI Call Terminated: "); }, 20s))
      << session.Log() << sandbox.Logs();
}

}  // namespace
