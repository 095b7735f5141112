// The history in the program's own window against the sandbox: alice,
// signed in, leaves herself a voice message (the test's microphone plays
// 1 kHz; the sound server stops for a moment meanwhile), finds it on the
// Voicemail tab, plays it (what the program played is the message, sample
// for sample, and the message holds the tone without a hole), and
// it is marked played on the server; a call left ringing is listed, calls
// placed and answered are listed once they end, and the dial field searches
// the Log tab. The program is another process: the
// tab and the row's button are clicked where its screenshots show them.
#include <algorithm>
#include <csignal>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "calls_fixture.h"
#include "gui/screenshot.h"
#include "media_harness.h"
#include "program_harness.h"
#include "pulse_daemon.h"
#include "sandbox_program.h"
#include "sandbox_runner.h"
#include "sonvex/wave_file.h"

namespace {

using namespace callstest;

TEST(HistoryThroughTheSandbox, AVoiceMessageLeftIsListedOnTheVoicemailTabAndPlayed) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  auto& window = r.window;
  Program& program = *r.program;

  // A call to the voicemail, three seconds of the microphone's tone.
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "voicemail"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(connected, scanned); }, 30s))
      << session.Log() << sandbox.Logs();
  // What the message holds: three seconds spoken, during which the sound
  // server stops for 400 ms, as a starved one does on a busy machine (its
  // clock runs on: the microphone's audio of that time comes late).
  std::this_thread::sleep_for(1500ms);
  ASSERT_EQ(kill(r.sound.Pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(400ms);
  ASSERT_EQ(kill(r.sound.Pid(), SIGCONT), 0);
  std::this_thread::sleep_for(1100ms);
  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Local Call Terminated: "); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return r.VoicemailLog().find("message 1 for alice") != std::string::npos; }))
      << r.VoicemailLog();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("No more calls"); })) << session.Log();
  r.Screenshot("history-e2e-after-the-call");

  // The Voicemail tab, fourth in the strip (where the screenshots show it,
  // below the live aid strip): the message is listed.
  ASSERT_TRUE(r.ClickTab(4));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle HistoryItems Added: 1"); }, 30s)) << session.Log();
  r.Screenshot("history-e2e-voicemail-tab");

  // The message's media button, at the right end of the first row: fetched,
  // then played into the program's sound output.
  ASSERT_TRUE(window.FindOf(program.Pid()));
  const int buttonX = window.Area().width - 57;
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), std::to_string(buttonX), "270", "click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Playing the media of entry 3"); }, 30s)) << session.Log();
  std::this_thread::sleep_for(1s);
  r.Screenshot("history-e2e-voicemail-playing");
  const fs::path tones = session.Scratch() / "tones.wav";
  // Two seconds of the message played out.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(tones) && fs::file_size(tones) > 44 + 2 * 8000 * 2; }, 30s));
  sonvex::WaveData heard, left;
  ASSERT_TRUE(sonvex::ReadWaveFile(tones.string(), heard));
  ASSERT_TRUE(sonvex::ReadWaveFile((sandbox.Root() / "voicemail" / "alice" / "1.wav").string(), left));
  // What the program played is the message as the voicemail recorded it,
  // sample for sample from its start ...
  ASSERT_EQ(heard.sampleRate, left.sampleRate);
  ASSERT_LE(heard.samples.size(), left.samples.size());
  EXPECT_TRUE(std::equal(heard.samples.begin(), heard.samples.end(), left.samples.begin()));
  // ... and the message holds the microphone's tone once the call's sound
  // flowed: most tenths of a second after the first sound are 1 kHz.
  const std::size_t block = static_cast<std::size_t>(left.sampleRate) / 10;
  int blocks = 0, toned = 0;
  bool sounding = false;
  // Each tenth of the message: T the tone, . quiet, n sound without it.
  std::string shape;
  for (std::size_t at = 0; at + block <= left.samples.size(); at += block) {
    const double rms = mediatest::RmsOf(left.samples.data() + at, block);
    const bool tone = mediatest::ToneSnrDb(left.samples.data() + at, block, 1000, left.sampleRate) > 0;
    shape += rms <= 32768 * 0.01 ? '.' : tone ? 'T' : 'n';
    sounding = sounding || rms > 32768 * 0.01;
    if (!sounding) continue;
    ++blocks;
    if (tone && rms > 32768 * 0.01) ++toned;
  }
  EXPECT_GE(blocks, 10) << "a second of sound at least: " << shape;
  EXPECT_GE(toned, blocks * 8 / 10) << toned << " of " << blocks << ": " << shape;
  // The late audio was sent when it came: no hole in the message.
  const std::size_t first = shape.find_first_not_of('.'), last = shape.find_last_not_of('.');
  EXPECT_EQ(shape.substr(first, last - first + 1).find('.'), std::string::npos) << shape;
  // Played: the server is told, and the lamp follows.
  ASSERT_TRUE(WaitFor([&] {
    return sandboxtest::ReadFile(sandbox.Root() / "voicemail" / "alice" / "1.json").find("\"played\": true") !=
           std::string::npos;
  }, 30s)) << sandboxtest::ReadFile(sandbox.Root() / "voicemail" / "alice" / "1.json");
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
}

// bob calls alice, who lets it ring: the sandbox diverts it to her
// voicemail, and her call log (the Log tab without the communication
// history) lists bob's missed call with its time.
TEST(HistoryThroughTheSandbox, ACallLeftRingingIsInTheCallLogAsMissed) {
  constexpr int kNoAnswerSeconds = 3;
  SandboxProgram r(false, "VOZERUDIV_SANDBOX_NO_ANSWER_S=" + std::to_string(kNoAnswerSeconds));
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(r.ClickTab(3));
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Handle Events Added: "); }, 30s)) << r.session.Log();

  const sandboxtest::Outcome call = r.sandbox.SignIn("bob", r.sandbox.Password("bob"), r.env["VOZERUDIV_SANDBOX_TRUST"],
                                                     kNoAnswerSeconds + 4, "--call sip:alice@127.0.0.1");
  ASSERT_TRUE(WaitFor([&] { return r.VoicemailLog().find("message 1 for alice") != std::string::npos; }))
      << call.output << r.sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("No more calls"); }, 30s)) << r.session.Log();
  // The Log tab is in front again; its next poll (10 s) lists the call.
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Handle Events Added: 1"); }, 30s)) << r.session.Log();
  r.Screenshot("history-e2e-call-log-missed");
}

}  // namespace

namespace {

using namespace callstest;

// bob calls alice, who lets it ring (the sandbox's logs list the calls its
// voicemail took); then she searches her Log tab from the main window's
// field: bob's call is found, a text no entry has leaves the list empty,
// and the cleared field lists everything again. Over the communication
// history and over the call log (the Log tab without it).
class LogSearchThroughTheSandbox : public ::testing::TestWithParam<bool> {};

TEST_P(LogSearchThroughTheSandbox, TheFieldSearchesTheLogTabAndFindsTheCallMade) {
  constexpr int kNoAnswerSeconds = 3;
  SandboxProgram r(GetParam(), "VOZERUDIV_SANDBOX_NO_ANSWER_S=" + std::to_string(kNoAnswerSeconds));
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  // The Log tab, third in the strip.
  ASSERT_TRUE(r.ClickTab(3));
  const sandboxtest::Outcome call = r.sandbox.SignIn("bob", r.sandbox.Password("bob"), r.env["VOZERUDIV_SANDBOX_TRUST"],
                                                     kNoAnswerSeconds + 4, "--call sip:alice@127.0.0.1");
  ASSERT_TRUE(WaitFor([&] { return r.VoicemailLog().find("message 1 for alice") != std::string::npos; }))
      << call.output << r.sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("No more calls"); }, 30s)) << session.Log();
  // The Log is in front again; its next poll (10 s) lists the call.
  const std::regex listed(GetParam() ? "Handle HistoryItems Added: [1-9]" : "Handle Events Added: [1-9]");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(listed, scanned); }, 30s)) << session.Log();
  const std::size_t contactSearches = Count(session.Log(), "Searching: ");
  // What the list showed after the search logged last of the text, as the
  // program logs it: the entries shown and those held. (The log is read as
  // several files put together: only what one line says of the next counts.)
  const auto searched = [&](const std::string& trigger) -> std::optional<std::pair<int, int>> {
    const std::string log = session.Log();
    const std::size_t at = log.rfind(trigger);
    if (at == std::string::npos) return std::nullopt;
    static const std::regex shows("Search shows ([0-9]+) of ([0-9]+)");
    std::smatch found;
    if (!std::regex_search(log.begin() + static_cast<std::ptrdiff_t>(at), log.end(), found, shows)) return std::nullopt;
    return std::make_pair(std::stoi(found[1]), std::stoi(found[2]));
  };
  struct Step {
    // Keys that change the field, then the text typed.
    int backspaces;
    const char* typed;
  };
  const Step steps[] = {{0, "bo"}, {2, "zq"}, {2, ""}};
  std::vector<std::pair<int, int>> shown;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    // The search of the field's final text (typing may have paused long
    // enough for one of a part of it); the log line goes on with "||".
    const std::string trigger = std::string("Trigger search: ") + step.typed + "||";
    const std::size_t before = Count(session.Log(), trigger);
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
    for (int i = 0; i < step.backspaces; ++i) ASSERT_TRUE(Xdotool({"key", "BackSpace"}));
    if (*step.typed) {
      ASSERT_TRUE(Xdotool({"type", "--delay", "40", step.typed}));
    }
    ASSERT_TRUE(WaitFor([&] { return Count(session.Log(), trigger) > before && searched(trigger).has_value(); }, 30s))
        << session.Log();
    shown.push_back(*searched(trigger));
    if (std::string(step.typed) == "bo") {
      r.Screenshot(GetParam() ? "log-search-e2e-history-found" : "log-search-e2e-call-log-found");
    }
  }
  ASSERT_EQ(shown.size(), 3u);
  // bob's call is found, nothing has "zq", and all come back.
  EXPECT_GE(shown[0].first, 1);
  EXPECT_LE(shown[0].first, shown[0].second);
  EXPECT_EQ(shown[1].first, 0);
  EXPECT_GE(shown[1].second, 1);
  EXPECT_EQ(shown[2].first, shown[2].second);
  EXPECT_EQ(Count(session.Log(), "Searching: "), contactSearches) << "the Log tab's search is not the contacts'";
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

INSTANTIATE_TEST_SUITE_P(OverEachLog, LogSearchThroughTheSandbox, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "communicationHistory" : "callLog");
                         });

}  // namespace

namespace {

using namespace callstest;

// A call alice placed from the window and one she answered there are in
// her history once they end, as the server recorded them: the Log tab
// lists each, its search finds it by the other party's name, and the
// server's communication log holds it with its direction.
struct CallOfAlice {
  const char* name;
  // What the server lists it as, and whom the Log tab's search finds.
  const char* itemType;
  const char* party;
  const char* found;
  // bob calls her (she answers on the live aid's notice), else she dials
  // `party`.
  bool incoming;
};

class CallsInTheHistoryThroughTheSandbox : public ::testing::TestWithParam<CallOfAlice> {
 protected:
  std::string Listed(SandboxProgram& r) const {
    return OutputOf("curl -s --max-time 20 --cacert '" + r.env.at("VOZERUDIV_SANDBOX_TRUST") + "' '" +
                    r.env.at("VOZERUDIV_SANDBOX_SERVER") + "/api/commlog/127.0.0.1/alice?t=" +
                    r.sandbox.Secret("alice", "ticket") + "'");
  }
};

TEST_P(CallsInTheHistoryThroughTheSandbox, TheEndedCallIsListedOnTheLogTab) {
  const CallOfAlice& call = GetParam();
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;
  const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
  std::future<sandboxtest::Outcome> caller;
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  if (call.incoming) {
    const std::string command = r.sandbox.SignInCommand("bob", r.sandbox.Password("bob"), r.env["VOZERUDIV_SANDBOX_TRUST"],
                                                        30, "--call sip:alice@127.0.0.1");
    caller = std::async(std::launch::async, [command] { return sandboxtest::Shell(command); });
    const std::regex ringing("Handle Call State Changed: [0-9]+ Ringing\\|");
    ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(ringing, scanned); }, 30s))
        << session.Log() << r.sandbox.Logs();
    ASSERT_TRUE(ClickNewestSpot(session, r.window, "Live aid action \"Answer\""));
  } else {
    ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", call.party}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
  }
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(connected, scanned); }, 30s))
      << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("No more calls"); }, 30s)) << session.Log();
  if (caller.valid()) caller.wait();

  // The Log tab, third in the strip: the call is its one entry.
  ASSERT_TRUE(r.ClickTab(3));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle HistoryItems Added: 1"); }, 30s))
      << session.Log() << Listed(r);
  const std::string listed = Listed(r);
  EXPECT_NE(listed.find(std::string("<itemType>") + call.itemType + "</itemType>"), std::string::npos) << listed;
  EXPECT_NE(listed.find(std::string("<number>") + call.party + "</number>"), std::string::npos) << listed;
  EXPECT_EQ(Count(listed, "<historyItem>"), 1u) << "no missed call, no voicemail: " << listed;
  // The pointer off the strip, whose tip would cover the list.
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(r.window.Id()), "500", "650"}));
  r.Screenshot(std::string("history-e2e-") + call.name);

  // Found by the party's name; the log line goes on with "||".
  const std::string trigger = std::string("Trigger search: ") + call.found + "||";
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "40", call.found}));
  ASSERT_TRUE(WaitFor([&] {
    const std::string log = session.Log();
    const std::size_t at = log.rfind(trigger);
    return at != std::string::npos && log.find("Search shows ", at) != std::string::npos;
  }, 30s)) << session.Log();
  const std::string log = session.Log();
  EXPECT_NE(log.find("Search shows 1 of 1", log.rfind(trigger)), std::string::npos) << session.Log();
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << session.Log();
}

INSTANTIATE_TEST_SUITE_P(
    PlacedAndAnswered, CallsInTheHistoryThroughTheSandbox,
    testing::Values(CallOfAlice{"placed", "OUTGOING_CALL", "tone", "Tone", false},
                    CallOfAlice{"answered", "INCOMING_CALL", "bob", "Bob", true}),
    [](const testing::TestParamInfo<CallOfAlice>& info) { return std::string(info.param.name); });

}  // namespace
