#pragma once
// The program signed in at kamailio (configuration from the fake server),
// with a sound server of its own, a test notification server on the
// session's bus and its window found on the X server: what the tests of
// calls through the program's window start from.
#include <csignal>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/screenshot.h"
#include "kamailio_peer.h"
#include "notification_server.h"
#include "program_harness.h"
#include "pulse_daemon.h"

namespace callstest {

using namespace programtest;


// How many times `what` stands in `text`.
inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// The sound server the program's calls use: a speaker to record from and a
// microphone that plays 1 kHz. The tone is played into a sink of its own
// whose monitor is the microphone: that source delivers in the small blocks
// a capture stream asks for, as a sound card does (module-sine-source
// delivers over a second at a time, more than a call keeps, so a call would
// send mostly silence).
inline const std::vector<std::string> kSoundDevices = {
    "module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Speakers",
    "module-null-sink sink_name=tone rate=48000 sink_properties=device.description=Tone",
    "module-sine sink=tone frequency=1000",
    "module-remap-source master=tone.monitor source_name=microphone source_properties=device.description=Microphone",
};

// The program's own side of the sound server for its run: the sound
// server, and the tones file of its ring and alert sounds.
inline void GiveSound(Session& session, const testsupport::PulseDaemon& sound) {
  // The tone's sink is no speaker: the program plays where the server says.
  sound.Pactl({"set-default-sink", "speakers"});
  sound.Pactl({"set-default-source", "microphone"});
  session.extraEnvironment.push_back("PULSE_SERVER=" + sound.Address());
  session.extraEnvironment.push_back("VOZERUDIV_AUDIO_DEVICE=file:" + (session.Scratch() / "tones.wav").string());
}

// What a shell command prints on its standard output (a peer's answer read
// with curl or gdbus).
inline std::string OutputOf(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// The newest screen spot the program logged for `what` ("<what> at x,y";
// `what` holds no pattern characters).
inline std::optional<std::pair<int, int>> NewestSpot(const std::string& log, const std::string& what) {
  const std::regex spot(what + " at (-?[0-9]+),(-?[0-9]+)");
  std::optional<std::pair<int, int>> last;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), spot); it != std::sregex_iterator(); ++it) {
    last = std::make_pair(std::stoi((*it)[1]), std::stoi((*it)[2]));
  }
  return last;
}

// Clicks the newest spot of `what` with the real pointer, once logged, and
// moves away again, so that no tool tip shows as another window; `clicked`,
// when given, is where it clicked.
inline bool ClickNewestSpot(const Session& session, const X11Window& window, const std::string& what,
                            std::optional<std::pair<int, int>>* clicked = nullptr) {
  std::optional<std::pair<int, int>> own;
  std::optional<std::pair<int, int>>& spot = clicked ? *clicked : own;
  return WaitFor([&] { return (spot = NewestSpot(session.Log(), what)).has_value(); }) &&
         Xdotool({"mousemove", std::to_string(spot->first), std::to_string(spot->second), "click", "1"}) &&
         Xdotool({"mousemove", "--window", std::to_string(window.Id()), "5", "5"});
}

// Clicks the newest spot of the notice's action `label` until the program
// says the action was taken. A notice is laid out anew when a second
// report of its call comes (the server's after the dialog's), and its link
// moves when a row above it goes: a click that reached the old notice as
// it went (GTK drops the events of a window it destroyed), the old place,
// or the old link in the moment before its action ran (the program says
// it went with its notice), is lost, and is made again at the new spot
// once that is logged; a click that missed for any other reason is not.
inline bool ClickNoticeAction(const Session& session, const X11Window& window, const std::string& label) {
  const std::string spotOf = "Live aid action \"" + label + "\"";
  const std::string clicked = "Live aid action clicked: \"" + label + "\"";
  const std::string dropped = spotOf + " went with its notice before it ran";
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::size_t before = session.Log().size();
    std::optional<std::pair<int, int>> spot;
    if (!ClickNewestSpot(session, window, spotOf, &spot)) return false;
    const auto taken = [&] { return session.Log().find(clicked, before) != std::string::npos; };
    const auto laidOutAnew = [&] {
      const std::string log = session.Log();
      for (const std::string& went : {std::string("Live aid notice gone: "), dropped}) {
        const std::size_t at = log.find(went, before);
        if (at != std::string::npos && log.find(spotOf + " at ", at) != std::string::npos) return true;
      }
      const auto newest = NewestSpot(log.substr(before), spotOf);
      return newest.has_value() && *newest != *spot;
    };
    if (WaitFor([&] { return taken() || laidOutAnew(); }, 10s) && taken()) return true;
    if (!laidOutAnew()) return false;
  }
  return false;
}

class CallsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sound.Started()) << sound.WhyNot();
    // The SIP password is the digest of "alice:127.0.0.1:" and kamailio's.
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password><display-name>Alice Example</display-name>" +
        userSettings + "</user-settings>"
        "<sip-server-settings><proxy>sip:127.0.0.1:" +
        std::to_string(kamailio.TcpPort()) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        // The codecs calls may carry; sipp and baresip offer plain RTP.
        "<configuration-settings><codecs><codec name=\"opus\" rate=\"48000\"/><codec name=\"pcmu\" rate=\"8000\"/>"
        "<codec name=\"pcma\" rate=\"8000\"/><codec name=\"telephone-event\" rate=\"8000\"/></codecs>" +
        configurationSettings +
        "</configuration-settings><security-settings><srtp-support>off</srtp-support></security-settings>" + userInfo + "</user-info>";
    server.SetState(R"({"configuration": {"tickets": ["T-alice"], "document": )" + testsupport::JsonString(document) +
                    "}" + extraState + "}");
    // Activated before: the program signs in without asking.
    session.Store({{L"/general/first-time", L"0"},
                   {L"/general/answer-with-enter", L"1"},
                   {L"/debug/allow-http", L"1"},
                   {L"/server/device-activation-info",
                    mdl::SerializeActivationData(
                        {L"alice", L"T-alice", brisol::Utf8ToWide(server.Url("")), L"127.0.0.1"})}});
    session.Store(extraSettings);
    GiveSound(session, sound);
    program.emplace(session, firstArguments);
    // A failure guard only: with every core busy the sign-in has taken
    // longer than 30 s.
    ASSERT_TRUE(WaitFor([&] { return session.Logged("User shown: Alice Example") || program->ExitCode(); }, 60s))
        << session.Log();
    ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("alice@127.0.0.1").size() == 1; })) << kamailio.Log();
    ASSERT_TRUE(WaitFor([&] { return window.FindOf(program->Pid()); }));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  }

  void TearDown() override {
    if (program && !program->ExitCode()) {
      program->Signal(SIGTERM);
      program->WaitForExit();
    }
  }

  fs::path Tones() const { return session.Scratch() / "tones.wav"; }
  void Key(const std::string& keys) {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
    ASSERT_TRUE(Xdotool({"key", keys}));
  }
  // Into the dial field by its key (View, Go to Input field), then the
  // address and Return.
  void Dial(const std::string& address) {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "--", address}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
  }
  void Screenshot(const std::string& name) {
    ASSERT_TRUE(window.FindOf(program->Pid()));
    const XWindowAttributes area = window.Area();
    SaveStillPicture(area, name);
  }
  // The main window's tab selections in the order the log has them.
  static std::vector<std::string> Selections(const std::string& log) {
    std::vector<std::string> selected;
    static const std::regex kSelected("New selected tab: (-?[0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), kSelected); it != std::sregex_iterator(); ++it)
      selected.push_back((*it)[1]);
    return selected;
  }
  // Anna Berg's call rings: its ring tone is played.
  bool WaitForRinging() {
    return WaitFor([&] { return fs::exists(Tones()) && fs::file_size(Tones()) > 44; });
  }
  // The desktop notice of Anna Berg's ringing call, once shown.
  std::optional<notifyfixture::Received> NoticeOfTheCall() const {
    for (const auto& call : notifications.Calls()) {
      if (call.method == "Notify" && (call.summary + call.body).find("Anna Berg") != std::string::npos) return call;
    }
    return std::nullopt;
  }
  // What a run logged, its ending too (SIGTERM ends it as a session's end
  // does; the close box only puts the window away).
  std::string LogAfterExit() {
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(), 0);
    return session.Log();
  }

  // The command line of the program's start.
  std::vector<std::string> firstArguments;
  testsupport::PulseDaemon sound{kSoundDevices};
  sipfixture::KamailioPeer kamailio;
  Session session{TheTestsBus(), false};
  testsupport::FakeServer server{session.Scratch()};
  notifyfixture::NotificationServer notifications{session.Scratch()};
  std::optional<Program> program;
  X11Window window;
  // More of the configuration's user settings (activities, features).
  std::string userSettings;
  // More of its configuration settings (views, addresses).
  std::string configurationSettings;
  // More children of the configuration's root (the password's expiry).
  std::string userInfo;
  // More of the fake server's state (", \"contacts\": {...}").
  std::string extraState;
  // Settings the program starts with besides the fixture's own.
  std::vector<std::pair<std::wstring, std::wstring>> extraSettings;
};

}  // namespace callstest
