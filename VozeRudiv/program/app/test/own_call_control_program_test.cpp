// alice's window against the sandbox under the server's current call
// control ("ctiv5"): a call this program places is known to the server,
// which records it; the row's recording buttons act through the server.
// And a call of her desk phone is brought here with the notice's "Move
// here". The program is another process: watched through its log, the
// sandbox's logs and screenshots.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

bool DialOwnCall(const X11Window& window, const std::string& text) {
  return Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}) && Xdotool({"key", "ctrl+f"}) &&
         Xdotool({"type", "--delay", "20", text}) && Xdotool({"key", "Return"});
}

// As the sandbox's configuration has them, so that no notice of a restart
// comes after the sign-in and moves what the test clicks.
SandboxProgram::Settings AsConfigured(SandboxProgram::Settings more = {}) {
  SandboxProgram::Settings settings{{L"/general/view", L"Standard2"},
                                    {L"/configuration/logapi2", L"1"},
                                    {L"/configuration/presenceapi", L"1"}};
  settings.insert(settings.end(), more.begin(), more.end());
  return settings;
}

// Signed in, `party` called from the window until the row knows the
// server's CTI call of it; its id, empty when that failed.
std::string CallKnownToTheServer(SandboxProgram& r, const std::string& party) {
  if (!r.SignedIn() || !DialOwnCall(r.window, party) ||
      !WaitFor([&] { return r.session.Logged("is the server's CTI call p"); }, 40s))
    return {};
  std::smatch found;
  const std::string log = r.session.Log();
  return std::regex_search(log, found, std::regex("is the server's CTI call (p[0-9a-f]{32})")) ? found[1].str()
                                                                                               : std::string();
}

std::string CtiServerLog(const SandboxProgram& r) {
  return sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "configuration.log");
}

// A call to "tone": its row shows the server's recording of it, and each
// button pressed is one request to the server, after which the row shows
// what the server says of the recording now.
TEST(OwnCallControlThroughTheSandbox, TheRecordingButtonsOfACallRowActThroughTheServer) {
  SandboxProgram r(AsConfigured());
  auto& session = r.session;
  const std::string call = CallKnownToTheServer(r, "tone");
  ASSERT_FALSE(call.empty()) << session.Log() << r.sandbox.Logs();
  // Recorded from the start, not kept yet: the prompt to save, and pause.
  const std::string unsaved = "Server recording shown: Recording [SAVE][PAUSE] To save recording, press";
  ASSERT_TRUE(WaitFor([&] { return session.Logged(unsaved); }, 20s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return NewestSpot(session.Log(), "Call row button \"UCPauseButton\"").has_value(); }))
      << session.Log();
  // tone is in the directory: the server's vCard of it brings the caller's
  // "Details" line, whenever it comes (on a loaded machine after the
  // recording's lines).
  ASSERT_TRUE(WaitFor([&] { return NewestSpot(session.Log(), "Call row button \"ContactDetailsTitle\"").has_value(); }))
      << session.Log();
  r.Screenshot("sandbox-call-row-server-recording");
  // The recording's lines come a few seconds into the call, and the
  // caller's card line when the server's vCard does, at the row's foot,
  // below the call's buttons: those stay where they stood, under the
  // pointer (the recording's lines came above them and moved them down by
  // three lines, a late card's line by 34 pixels).
  {
    const std::string log = session.Log();
    const std::regex hangUp("Call row button \"HangupButton\" at (-?[0-9]+),(-?[0-9]+)");
    std::vector<std::pair<std::size_t, std::string>> spots;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), hangUp); it != std::sregex_iterator(); ++it)
      spots.emplace_back(static_cast<std::size_t>(it->position()), (*it)[1].str() + "," + (*it)[2].str());
    ASSERT_FALSE(spots.empty()) << log;
    for (const auto& [at, spot] : spots) EXPECT_EQ(spot, spots.front().second) << "moved at " << at << "\n" << log;
    const auto hangUpSpot = NewestSpot(log, "Call row button \"HangupButton\"");
    const auto pauseSpot = NewestSpot(log, "Call row button \"UCPauseButton\"");
    ASSERT_TRUE(hangUpSpot && pauseSpot) << log;
    EXPECT_GT(pauseSpot->second, hangUpSpot->second) << "the recording's buttons below the call's";
  }

  struct Step {
    const char* button;
    const char* action;  // in the request's path
    const char* shown;   // what the row shows after the server's report
  };
  // Stopped (paused) and started again, then kept and let go.
  const Step steps[] = {
      {"UCPauseButton", "pause", "Server recording shown: Recording paused [SAVE][RESUME] To save recording, press"},
      {"UCResumeButton", "resume", "Server recording shown: Recording resumed [SAVE][PAUSE] To save recording, press"},
      {"UCSaveButton", "save", "Server recording shown: Recording will be saved [DISCARD][PAUSE]"},
      {"UCDiscardButton", "discard", "Server recording shown: Recording [SAVE][PAUSE] To save recording, press"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.button);
    const std::size_t before = session.Log().size();
    const std::string spot = std::string("Call row button \"") + step.button + "\"";
    ASSERT_TRUE(WaitFor([&] { return NewestSpot(session.Log(), spot).has_value(); })) << session.Log();
    ASSERT_TRUE(ClickNewestSpot(session, r.window, spot)) << session.Log();
    const std::regex asked(std::string("POST /api/call/recording/v1/") + step.action + "/127\\.0\\.0\\.1/alice/" +
                           call + "\\?");
    ASSERT_TRUE(WaitFor([&] { return std::regex_search(CtiServerLog(r), asked); }, 20s)) << CtiServerLog(r);
    ASSERT_TRUE(WaitFor([&] { return session.Log().find(step.shown, before) != std::string::npos; }, 20s))
        << session.Log().substr(before);
    if (std::string(step.action) == "pause") r.Screenshot("sandbox-call-row-server-recording-paused");
  }
  // The Call menu's entries do what the row offers, by their keys: Pause/
  // Resume (Ctrl+U) and Save/Discard (Ctrl+I), which were off for every call.
  const Step keys[] = {
      {"ctrl+u", "pause", "Server recording shown: Recording paused [SAVE][RESUME] To save recording, press"},
      {"ctrl+u", "resume", "Server recording shown: Recording resumed [SAVE][PAUSE] To save recording, press"},
      {"ctrl+i", "save", "Server recording shown: Recording will be saved [DISCARD][PAUSE]"},
      {"ctrl+i", "discard", "Server recording shown: Recording [SAVE][PAUSE] To save recording, press"},
  };
  for (const Step& key : keys) {
    SCOPED_TRACE(std::string(key.button) + " " + key.action);
    const std::size_t before = session.Log().size();
    const std::size_t asked = CtiServerLog(r).size();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", key.button}));
    const std::regex request(std::string("POST /api/call/recording/v1/") + key.action + "/127\\.0\\.0\\.1/alice/" +
                             call + "\\?");
    ASSERT_TRUE(WaitFor([&] { return std::regex_search(CtiServerLog(r).substr(asked), request); }, 20s))
        << CtiServerLog(r).substr(asked) << session.Log().substr(before);
    ASSERT_TRUE(WaitFor([&] { return session.Log().find(key.shown, before) != std::string::npos; }, 20s))
        << session.Log().substr(before);
  }
  EXPECT_FALSE(session.Logged("OnUCRecordingFailure")) << session.Log();
}

// A call to "echo": "Move this call to: " offers the desk phone, and its
// button has the server move the call there: the server sends echo on to
// the desk phone, which rings; answered there, the call here ends with its
// row.
TEST(OwnCallControlThroughTheSandbox, ACallIsMovedToTheDeskPhoneThroughTheServer) {
  SandboxProgram r(AsConfigured());
  auto& session = r.session;
  const std::string call = CallKnownToTheServer(r, "echo");
  ASSERT_FALSE(call.empty()) << session.Log() << r.sandbox.Logs();
  const std::string move = "Call row button \"MoveToButton\"";
  const bool offered = WaitFor([&] { return NewestSpot(session.Log(), move).has_value(); }, 30s);
  r.Screenshot("sandbox-own-call-move-to");
  ASSERT_TRUE(offered) << session.Log();
  const std::size_t before = session.Log().size();
  ASSERT_TRUE(ClickNewestSpot(session, r.window, move)) << session.Log();
  const std::regex asked("POST /api/call/control/v1/move/127\\.0\\.0\\.1/alice/" + call + "/desk-1\\?");
  ASSERT_TRUE(WaitFor([&] { return std::regex_search(CtiServerLog(r), asked); }, 20s)) << CtiServerLog(r);
  const auto since = [&](const std::string& text) { return session.Log().find(text, before) != std::string::npos; };
  EXPECT_TRUE(WaitFor([&] { return since("Live aid notice shown: Move call started"); }, 20s)) << session.Log();
  // On the wire: echo is sent on to the desk phone, which rings; once it
  // answers (asked of the server, as the user would pick up), echo leaves
  // this program.
  const std::regex ringing("desk desk-1: CALL_INCOMING \\S+ -> (\\S+) ");
  std::smatch found;
  std::string server;
  ASSERT_TRUE(WaitFor([&] { return std::regex_search(server = CtiServerLog(r), found, ringing); }, 20s)) << server;
  const std::string deskCall = found[1];
  const sandboxtest::Outcome answered = r.AnswerOnDeskPhone(deskCall);
  ASSERT_EQ(answered.status, 0) << answered.output;
  ASSERT_TRUE(WaitFor([&] { return since("Handle Local Call Terminated: "); }, 30s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return since("Done with channel "); }, 20s)) << session.Log();
  r.Screenshot("sandbox-own-call-moved-to-desk-phone");
  EXPECT_FALSE(since("Move call failed")) << session.Log();
  EXPECT_FALSE(since("(Move failed)")) << session.Log();
  const std::string log = session.Log().substr(before);
  const std::string started = "Live aid notice shown: Move call started";
  EXPECT_EQ(log.find(started), log.rfind(started)) << "the server's word is told once";
}

// A call of the desk phone: the notice offers "Move here"; the server is
// asked to move the call to this program's device, the call rings here in
// a row of its own, and once answered here the desk phone's call ends.
TEST(OwnCallControlThroughTheSandbox, MoveHereBringsTheDeskPhonesCallIntoARowHere) {
  SandboxProgram r(AsConfigured({{L"/general/enable-call-control", L"1"},
                                 {L"/advanced-call-options/device-info-device-id", L"vozerudiv-1"}}));
  auto& session = r.session;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << r.sandbox.Logs();
  const sandboxtest::Outcome call = r.sandbox.Script("device-call");
  ASSERT_EQ(call.status, 0) << call.output;
  const std::string moveHere = "Live aid action \"Move here\"";
  ASSERT_TRUE(WaitFor([&] { return NewestSpot(session.Log(), moveHere).has_value(); }, 30s))
      << session.Log() << r.sandbox.Logs();
  r.Screenshot("sandbox-move-here-offered");
  const std::size_t before = session.Log().size();
  ASSERT_TRUE(ClickNoticeAction(session, r.window, "Move here")) << session.Log();
  const std::regex asked("POST /api/call/control/v1/move/127\\.0\\.0\\.1/alice/\\S+/vozerudiv-1");
  ASSERT_TRUE(WaitFor([&] { return std::regex_search(CtiServerLog(r), asked); }, 20s)) << CtiServerLog(r);
  const auto since = [&](const std::string& text) { return session.Log().find(text, before) != std::string::npos; };
  EXPECT_TRUE(WaitFor([&] { return since("Live aid notice shown: Move call started"); }, 20s)) << session.Log();
  // The server sent the call on to this program: it rings here.
  const auto state = [&](const char* name) {
    return std::regex_search(session.Log().substr(before),
                             std::regex(std::string("Handle Call State Changed: [0-9]+ ") + name + "\\|"));
  };
  ASSERT_TRUE(WaitFor([&] { return since("Handle Local Call Created: ") && state("Ringing"); }, 30s))
      << session.Log();
  ASSERT_TRUE(r.ClickTab(2));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("New selected tab: 1"); })) << session.Log();
  r.Screenshot("sandbox-move-here-rings-here");
  // Answered here, it is this program's call: the desk phone's ends.
  const std::string answer = "Live aid action \"Answer\"";
  ASSERT_TRUE(WaitFor([&] { return NewestSpot(session.Log().substr(before), answer).has_value(); }))
      << session.Log();
  ASSERT_TRUE(ClickNewestSpot(session, r.window, answer)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return state("Connected"); }, 20s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return since("Handle CTI Call Terminated"); }, 30s)) << session.Log();
  r.Screenshot("sandbox-move-here-answered-here");
  EXPECT_FALSE(since("Move call failed")) << session.Log();
}

}  // namespace
