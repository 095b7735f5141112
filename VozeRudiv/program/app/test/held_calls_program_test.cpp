// Several calls at once in the program itself against the sandbox: a new
// call while the ongoing one will not go on hold (the sandbox's voicemail
// refuses the re-INVITE) is not dropped without a word, and the held
// calls' notices in the live aid panel tell calls to the same party apart
// and resume the call they name. The program is another process: what it
// shows is read from its log and its screenshots.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

std::size_t Connected(const Session& session) {
  static const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
  const std::string log = session.Log();
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator(log.begin(), log.end(), connected), std::sregex_iterator()));
}

// `name` typed into the dial field (reached by its key) and Return, once the
// search has seen it; `connects`: until one more call is connected.
void Call(SandboxProgram& r, const std::string& name, bool connects = true) {
  const std::size_t before = Connected(r.session);
  const std::size_t searched = Count(r.session.Log(), "Searching: " + name);
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", name}));
  ASSERT_TRUE(WaitFor([&] { return Count(r.session.Log(), "Searching: " + name) > searched; }, 30s))
      << r.session.Log();
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  if (!connects) return;
  ASSERT_TRUE(WaitFor([&] { return Connected(r.session) > before; }, 30s)) << r.session.Log() << r.sandbox.Logs();
}

// echo and tone held, voicemail recording: "echo" typed again does not
// start, since voicemail refuses the hold. The panel says so and offers to
// end voicemail's call; its link ends it and calls echo after all.
TEST(HeldCallsThroughTheSandbox, ACallThatCannotStartBecauseTheOngoingOneWillNotHoldIsToldAndCanBePlacedAfterAll) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  Session& session = r.session;
  ASSERT_NO_FATAL_FAILURE(Call(r, "echo"));
  ASSERT_NO_FATAL_FAILURE(Call(r, "tone"));
  ASSERT_NO_FATAL_FAILURE(Call(r, "voicemail"));
  ASSERT_TRUE(WaitFor([&] { return r.VoicemailLog().find("recording") != std::string::npos; }, 30s))
      << r.VoicemailLog();
  const std::size_t before = session.Log().size();
  ASSERT_NO_FATAL_FAILURE(Call(r, "echo", false));
  const std::regex told(
      "Live aid notice shown: The call to [Ee]cho did not start: the call with voicemail could not be put on "
      "hold\\. \\[End voicemail and call\\] \\[Keep\\]");
  ASSERT_TRUE(WaitFor([&, scanned = before]() mutable { return session.LoggedLine(told, scanned); }, 30s))
      << session.Log().substr(before);
  r.Screenshot("held-calls-e2e-call-not-started");

  // Ended, voicemail's call goes, and the call to echo is placed.
  const std::size_t connected = Connected(session);
  ASSERT_TRUE(ClickNewestSpot(session, r.window, "Live aid action \"End voicemail and call\""))
      << session.Log().substr(before);
  ASSERT_TRUE(WaitFor([&] { return Connected(session) > connected; }, 30s)) << session.Log().substr(before);
  EXPECT_TRUE(session.Logged("The calls that would not hold are gone: calling again")) << session.Log();
  r.Screenshot("held-calls-e2e-call-placed-after-all");
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

// The held calls' notices in the live aid panel, each with its Resume.
std::vector<std::string> HoldNotices(const Session& session) {
  static const std::regex notice("Live aid notice shown: ([^\n]* on hold)\\[Resume\\]");
  std::vector<std::string> shown;
  const std::string log = session.Log();
  for (auto it = std::sregex_iterator(log.begin(), log.end(), notice); it != std::sregex_iterator(); ++it)
    shown.push_back((*it)[1]);
  return shown;
}

// Five calls, echo, tone, echo, tone, echo: the four held ones have a
// notice each, and the two to echo (and the two to tone) read differently
// (they were two identical "echo@127.0.0.1 on hold" lines); each notice's
// Resume resumes the call it names, and no other.
TEST(HeldCallsThroughTheSandbox, HeldCallsToTheSamePartyAreToldApartAndEachResumeResumesItsOwnCall) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  Session& session = r.session;
  for (const char* party : {"echo", "tone", "echo", "tone", "echo"}) {
    SCOPED_TRACE(party);
    ASSERT_NO_FATAL_FAILURE(Call(r, party));
  }
  // Which of the calls to that party each is, as the Calls tab lists them.
  // A party is named by its address until its card's name has come ("Echo",
  // "Tone" from the sandbox's address book, sooner or later by the
  // machine's load).
  const auto shown = [&](const std::string& line) {
    const auto notices = HoldNotices(session);
    std::string named = std::regex_replace(line, std::regex("^([a-z]+)@127\\.0\\.0\\.1 "), "$1 ");
    named[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(named[0])));
    return std::find(notices.begin(), notices.end(), line) != notices.end() ||
           std::find(notices.begin(), notices.end(), named) != notices.end();
  };
  for (const char* line : {"echo@127.0.0.1 (1 of 3) on hold", "echo@127.0.0.1 (2 of 3) on hold",
                           "tone@127.0.0.1 (1 of 2) on hold", "tone@127.0.0.1 (2 of 2) on hold"}) {
    EXPECT_TRUE(WaitFor([&] { return shown(line); }, 30s)) << line << "\n"
                                                          << testing::PrintToString(HoldNotices(session));
  }
  r.Screenshot("held-calls-e2e-five-calls");
  // The first call's Resume resumes the first call (echo's first), not
  // echo's other held one.
  std::vector<std::string> connectedIds;
  const std::regex connected("Handle Call State Changed: ([0-9]+) Connected\\|");
  const std::string log = session.Log();
  for (auto it = std::sregex_iterator(log.begin(), log.end(), connected); it != std::sregex_iterator(); ++it)
    connectedIds.push_back((*it)[1]);
  ASSERT_EQ(connectedIds.size(), 5u) << log;
  const auto again = [&](const std::string& id) {
    return Count(session.Log(), "Handle Call State Changed: " + id + " Connected|");
  };
  // The panel shows three lines: the wheel over it brings the first call's
  // notice into sight, where its link is told to be (once also when it was
  // out of sight, under the dial field). The spot's text is a pattern: its
  // brackets are escaped.
  const std::string firstResume = R"(Live aid action "Resume" of "(?:echo@127\.0\.0\.1|Echo) \(1 of 3\) on hold Resume")";
  const auto inSight = [&] {
    return Count(session.Log(), "Live aid action \"Resume\" of \"echo@127.0.0.1 (1 of 3)") +
           Count(session.Log(), "Live aid action \"Resume\" of \"Echo (1 of 3)");
  };
  // Over the panel: the newest Resume told, which is in sight.
  const auto over = NewestSpot(session.Log(), R"(Live aid action "Resume" of "[^"]*")");
  ASSERT_TRUE(over.has_value()) << session.Log();
  // Down, then up: each turn of the wheel tells the links in sight anew.
  bool seen = false;
  for (const char* wheel : {"5", "4"}) {
    for (int turn = 0; turn < 6 && !seen; ++turn) {
      const std::size_t before = inSight();
      ASSERT_TRUE(Xdotool({"mousemove", std::to_string(over->first), std::to_string(over->second), "click", wheel}));
      seen = WaitFor([&] { return inSight() > before; }, 2s);
    }
  }
  ASSERT_TRUE(seen) << session.Log();
  ASSERT_TRUE(ClickNewestSpot(session, r.window, firstResume)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return again(connectedIds[0]) == 2; }, 30s)) << session.Log();
  EXPECT_EQ(again(connectedIds[2]), 1u) << "echo's other held call stays held";
  r.Screenshot("held-calls-e2e-first-resumed");
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

}  // namespace
