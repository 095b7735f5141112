// alice's queue in her window, signed in at the sandbox: Options, Advanced,
// "Show queue information in standard view" puts the queue panel over the
// tabs at OK; a click on the support queue's button logs her in at the
// configuration server (the sandbox's queue then says so, and the button
// is pressed), a call to the queue then rings her, and a second click logs
// her out.
#include <csignal>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "sandbox_program.h"
#include "support/spawned_process.h"

namespace {

using namespace callstest;

// The newest spot of the queue's button in the log while it shows `state`.
std::optional<std::pair<int, int>> QueueButton(Session& session, const std::string& state) {
  const std::string log = session.Log();
  const std::regex spot("Queue button \"Sandbox support line\" " + state + " at (-?[0-9]+),(-?[0-9]+)");
  std::optional<std::pair<int, int>> last;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), spot); it != std::sregex_iterator(); ++it)
    last = std::make_pair(std::stoi((*it)[1]), std::stoi((*it)[2]));
  return last;
}

bool Click(const std::pair<int, int>& spot) {
  return Xdotool({"mousemove", std::to_string(spot.first), std::to_string(spot.second), "click", "1"});
}

TEST(QueueThroughTheSandbox, TheBoxShowsThePanelWhereAliceLogsInTakesAQueueCallAndLogsOut) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  const Window main = r.window.Id();
  const auto agents = [&] { return sandboxtest::ReadFile(r.sandbox.Root() / "queue-agents.json"); };
  EXPECT_FALSE(QueueButton(session, "(pressed|released)")) << "no panel before the box is ticked";

  // Tools > Options..., Advanced, the third box from the top.
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(main)}));
  ASSERT_TRUE(Xdotool({"key", "alt+t"}));
  ASSERT_TRUE(Xdotool({"key", "o"}));
  X11Window options;
  ASSERT_TRUE(WaitFor([&] { return options.FindOf(r.program->Pid(), main, "Options"); })) << session.Log();
  // Clicks by place land only once the dialog has laid itself out (on two
  // busy cores it is shown a while before): each waits for a still picture.
  ASSERT_TRUE(WaitForStillPicture(options.Area()));
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(options.Id()), "55", "300", "click", "1"}));
  ASSERT_TRUE(WaitForStillPicture(options.Area()));
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(options.Id()), "126", "126", "click", "1"}));
  SaveStillPicture(options.Area(), "queue-e2e-options-advanced");
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(options.Id()), std::to_string(options.Area().width - 64),
                       std::to_string(options.Area().height - 26), "click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return !options.FindOf(r.program->Pid(), main, "Options"); })) << session.Log();
  EXPECT_EQ(session.Stored(L"/general/show-queue-in-standard"), L"1");

  // The panel, with the queue's button released: alice is not logged in.
  std::optional<std::pair<int, int>> button;
  ASSERT_TRUE(WaitFor([&] { return (button = QueueButton(session, "released")).has_value(); }, 30s))
      << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(WaitForStillPicture(r.window.Area()));
  button = QueueButton(session, "released");
  ASSERT_TRUE(Click(*button));
  ASSERT_TRUE(WaitFor([&] { return QueueButton(session, "pressed").has_value(); }, 30s))
      << session.Log() << r.sandbox.Logs();
  EXPECT_NE(agents().find("alice"), std::string::npos) << agents();
  r.Screenshot("queue-e2e-logged-in");

  // bob calls the queue: it rings alice's program, until bob gives up (the
  // demonstration ends its call when its time is up).
  const XWindowAttributes area = r.window.Area();
  const std::size_t before = session.Log().size();
  testsupport::SpawnedProcess bob(
      r.sandbox.DemoCommand("bob", r.env["VOZERUDIV_SANDBOX_TRUST"], 12, {"--call", "sip:queue@127.0.0.1"}),
      (session.Scratch() / "bob-calls-the-queue.log").string());
  ASSERT_TRUE(WaitFor([&] { return session.Log().find("Handle Local Call Created", before) != std::string::npos; },
                      30s))
      << session.Log().substr(before) << r.sandbox.Logs();
  EXPECT_NE(r.VoicemailLog().find("a caller for the queue goes to its agent alice"), std::string::npos)
      << r.VoicemailLog();
  // The main window's part of the screen: the call's notice is a window
  // of its own over it.
  SaveStillPicture(area, "queue-e2e-queue-call-rings");
  ASSERT_TRUE(WaitFor([&] { return session.Log().find("Handle Local Call Terminated", before) != std::string::npos; },
                      45s))
      << session.Log().substr(before) << sandboxtest::ReadFile(session.Scratch() / "bob-calls-the-queue.log");

  // Logged out again: the button is released, the queue has no agent.
  ASSERT_TRUE(WaitForStillPicture(area));
  ASSERT_TRUE(Click(*QueueButton(session, "pressed")));
  ASSERT_TRUE(WaitFor([&] { return session.Log().find("Queue button \"Sandbox support line\" released", before) !=
                                   std::string::npos; }, 30s))
      << session.Log().substr(before) << r.sandbox.Logs();
  EXPECT_EQ(agents().find("alice"), std::string::npos) << agents();
  r.Screenshot("queue-e2e-logged-out");
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

}  // namespace
