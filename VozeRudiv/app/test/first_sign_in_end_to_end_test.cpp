// A new user's first sign-in at the sandbox: the profile holds only the
// device's activation, nothing of what the server's documents leave in it.
// The program is another process: it is watched through its log and looked
// at in a screenshot.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "sandbox_program.h"

namespace {

using namespace callstest;

TEST(FirstSignInThroughTheSandbox, TheWindowFollowsTheFirstDocumentAndAsksForNoRestart) {
  SandboxProgram r(SandboxProgram::Settings{});
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  // The document's mirrors are handled in one go, the notice with them;
  // the window follows.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Check if we need to restart the view"); }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Main window shown"); })) << session.Log();
  EXPECT_FALSE(session.Logged("must be restarted for changes to take effect")) << session.Log();
  // alice's server keeps her history: the one window is built with it.
  EXPECT_TRUE(session.Logged("Log tab: communication history")) << session.Log();
  EXPECT_FALSE(session.Logged("Log tab: call log")) << session.Log();
  EXPECT_EQ(Count(session.Log(), "Main window shown"), 1u) << session.Log();
  EXPECT_EQ(session.Stored(L"/configuration/logapi2"), L"1");
  ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()); }));
  r.Screenshot("first-sign-in-e2e-no-restart-notice");
  kill(r.program->Pid(), SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

}  // namespace
