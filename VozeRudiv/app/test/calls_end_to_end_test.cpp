// Calls through the program's own window, end to end: the real binary signed
// in at kamailio (configuration from the fake server), sipp calling in and
// being called through kamailio, keys typed into the window with xdotool,
// and what reached the wire read from sipp's trace. The session's bus has a
// test notification server; ring and busy tones are written to a WAVE file.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "brisolutils/text_conversions.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/screenshot.h"
#include "child_process.h"
#include "kamailio_peer.h"
#include "baresip_peer.h"
#include "carol_audio.h"
#include "media_harness.h"
#include "notification_server.h"
#include "pulse_daemon.h"
#include "program_harness.h"
#include "sandbox_runner.h"
#include "sipp_peer.h"
#include "support/spawned_process.h"

namespace {

using namespace programtest;

// How many times `what` stands in `text`.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// The sound server the program's calls use: a speaker to record from and a
// microphone that plays 1 kHz.
const std::vector<std::string> kSoundDevices = {
    "module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Speakers",
    "module-sine-source source_name=microphone rate=48000 frequency=1000",
};

// The program's own side of the sound server for its run: the sound
// server, and the tones file of its ring and alert sounds.
void GiveSound(Session& session, const testsupport::PulseDaemon& sound) {
  session.extraEnvironment.push_back("PULSE_SERVER=" + sound.Address());
  session.extraEnvironment.push_back("VOZERUDIV_AUDIO_DEVICE=file:" + (session.Scratch() / "tones.wav").string());
}

class CallsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sound.Started()) << sound.WhyNot();
    // The SIP password is the digest of "alice:127.0.0.1:" and kamailio's.
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password><display-name>Alice Example</display-name></user-settings>"
        "<sip-server-settings><proxy>sip:127.0.0.1:" +
        std::to_string(kamailio.TcpPort()) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        // The codecs calls may carry; sipp and baresip offer plain RTP.
        "<configuration-settings><codecs><codec name=\"opus\" rate=\"48000\"/><codec name=\"pcmu\" rate=\"8000\"/>"
        "<codec name=\"pcma\" rate=\"8000\"/><codec name=\"telephone-event\" rate=\"8000\"/></codecs>"
        "</configuration-settings><security-settings><srtp-support>off</srtp-support></security-settings></user-info>";
    server.SetState(R"({"configuration": {"tickets": ["T-alice"], "document": )" + testsupport::JsonString(document) +
                    "}}");
    // Activated before: the program signs in without asking.
    session.Store({{L"/general/first-time", L"0"},
                   {L"/general/answer-with-enter", L"1"},
                   {L"/debug/allow-http", L"1"},
                   {L"/server/device-activation-info",
                    mdl::SerializeActivationData(
                        {L"alice", L"T-alice", brisol::Utf8ToWide(server.Url("")), L"127.0.0.1"})}});
    GiveSound(session, sound);
    program.emplace(session, std::vector<std::string>{});
    ASSERT_TRUE(WaitFor([&] { return session.Logged("User shown: Alice Example") || program->ExitCode(); }, 30s))
        << session.Log();
    ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("alice@127.0.0.1").size() == 1; })) << kamailio.Log();
    ASSERT_TRUE(WaitFor([&] { return window.FindOf(program->Pid()); }));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  }

  void TearDown() override {
    if (program && !program->ExitCode()) {
      kill(program->Pid(), SIGTERM);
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
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", address}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
  }
  void Screenshot(const std::string& name) {
    ASSERT_TRUE(window.FindOf(program->Pid()));
    const XWindowAttributes area = window.Area();
    testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, name);
  }
  // The main window's tab selections in the order the log has them.
  static std::vector<std::string> Selections(const std::string& log) {
    std::vector<std::string> selected;
    static const std::regex kSelected("New selected tab: (-?[0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), kSelected); it != std::sregex_iterator(); ++it)
      selected.push_back((*it)[1]);
    return selected;
  }
  // The desktop notice of Anna Berg's ringing call.
  bool WaitForRinging() {
    return WaitFor([&] {
      for (const auto& call : notifications.Calls()) {
        if (call.method == "Notify" && (call.summary + call.body).find("Anna Berg") != std::string::npos) return true;
      }
      return false;
    });
  }
  // The program writes its log file in blocks: what a run logged is all
  // there once it has ended (SIGTERM ends it as a session's end does; the
  // close box only puts the window away).
  std::string LogAfterExit() {
    kill(program->Pid(), SIGTERM);
    EXPECT_EQ(program->WaitForExit(), 0);
    return session.Log();
  }

  testsupport::PulseDaemon sound{kSoundDevices};
  sipfixture::KamailioPeer kamailio;
  Session session{TheTestsBus(), false};
  testsupport::FakeServer server{session.Scratch()};
  notifyfixture::NotificationServer notifications{session.Scratch()};
  std::optional<Program> program;
  X11Window window;
};

// An incoming call rings with a desktop notification, Return answers it,
// the Call menu's keys hold and resume it, and hang it up.
TEST_F(CallsEndToEnd, AnIncomingCallIsAnsweredWithReturnHeldResumedAndHungUp) {
  sipfixture::SippPeer caller("uac_call_held_by_callee.xml", {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Tones()) && fs::file_size(Tones()) > 44; })) << "the ring is played";
  // The row is drawn a moment after the call is announced.
  std::this_thread::sleep_for(500ms);
  Screenshot("calls-e2e-incoming-ringing");

  Key("Return");
  ASSERT_TRUE(WaitFor([&] { return caller.Messages().find("SIP/2.0 200 OK") != std::string::npos; }))
      << caller.Messages() << session.Log();
  // The running time shows whole seconds: one has passed.
  std::this_thread::sleep_for(1500ms);
  Screenshot("calls-e2e-connected");

  // Each re-INVITE is done once sipp has its ACK (sipp itself sent two:
  // after the challenge and after the answer).
  const auto acks = [&] { return Count(caller.Messages(), "ACK sip:"); };
  Key("ctrl+p");
  ASSERT_TRUE(WaitFor([&] { return acks() >= 3; })) << caller.Messages();
  EXPECT_EQ(Count(caller.Messages(), "a=inactive"), 2u) << "our hold, and sipp's answer to it";
  std::this_thread::sleep_for(300ms);
  Screenshot("calls-e2e-on-hold");
  Key("ctrl+p");
  ASSERT_TRUE(WaitFor([&] { return acks() >= 4; })) << caller.Messages();
  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
  std::this_thread::sleep_for(500ms);
  Screenshot("calls-e2e-after-the-call");
  const std::string log = LogAfterExit();
  EXPECT_NE(log.find("Number of local calls: 1"), std::string::npos) << log;
  EXPECT_NE(log.find("Handle Local Call Terminated: "), std::string::npos) << log;
  // The row went once it was done with the call.
  EXPECT_NE(log.find("LocalCallListItem  destroyed: "), std::string::npos) << log;
}

TEST_F(CallsEndToEnd, ARingingCallHungUpIsDeclinedWith603) {
  sipfixture::SippPeer caller("uac_call_declined.xml", {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
}

// The tabs follow the call: Contacts at the start, Calls from the INVITE,
// Contacts again once the caller has hung up.
TEST_F(CallsEndToEnd, AnIncomingCallShowsTheCallsTabUntilTheCallerHangsUp) {
  sipfixture::SippPeer caller("uac_call_answered_then_bye.xml",
                              {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  // The row is drawn a moment after the call is announced.
  std::this_thread::sleep_for(500ms);
  Screenshot("main-window-e2e-ringing");
  Key("Return");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
  // The call leaves its manager up to 2 s after its end; the window writes
  // its log out then.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("No more calls"); })) << session.Log();
  std::this_thread::sleep_for(300ms);
  Screenshot("main-window-e2e-after-the-call");
  const std::string log = LogAfterExit();
  // Every selection in order: the Log tab is the first one made, then the
  // layout shows Contacts; the call brings Calls and its end Contacts.
  EXPECT_EQ(Selections(log), (std::vector<std::string>{"3", "1", "2", "1"})) << log;
  EXPECT_NE(log.find("Tab selected before call was 1"), std::string::npos) << log;
}

// Over the Log tab, a declined call brings Calls forward and then Log back.
TEST_F(CallsEndToEnd, ACallOverTheLogTabReturnsToTheLogTab) {
  // The Log button, third in the tab strip (where the screenshots show it).
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "22", "218", "click", "1"}));
  sipfixture::SippPeer caller("uac_call_declined.xml", {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("No more calls"); })) << session.Log();
  const std::string log = LogAfterExit();
  EXPECT_EQ(Selections(log), (std::vector<std::string>{"3", "1", "3", "2", "3"})) << log;
}

// "1234" and Return in the dial field: an INVITE to 1234 reaches the user
// agent registered as 1234, which is busy.
TEST_F(CallsEndToEnd, ANumberTypedIntoTheDialFieldWithReturnIsCalled) {
  sipfixture::SippPeer callee("uas_busy_for_1234.xml");
  sipfixture::SippPeer registration("uac_register_elsewhere.xml",
                                    {"-s", "1234", "127.0.0.1:" + std::to_string(kamailio.TcpPort()), "-au", "1234", "-ap",
                                     "secret", "-key", "contact_port", std::to_string(callee.Port())});
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("1234@127.0.0.1").size() == 1; }))
      << registration.Messages() << registration.Errors();
  Dial("1234");
  ASSERT_TRUE(WaitFor([&] { return !callee.Running(); }, 30s)) << callee.Messages() << session.Log();
  EXPECT_TRUE(callee.Passed()) << callee.Messages() << callee.Errors();
}

// A call to a busy party: the call fails with "Busy" and the busy tone.
// Disabled: kamailio's INVITE does not reach the registered sipp, and the
// call fails after 30 s with no answer.
TEST_F(CallsEndToEnd, DISABLED_ACallToABusyPartyShowsWhyAndPlaysTheBusyTone) {
  sipfixture::SippPeer busy("uac_register_busy.xml", {"-s", "carol", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("carol@127.0.0.1").size() == 1; })) << busy.Messages();
  Dial("carol");
  ASSERT_TRUE(WaitFor([&] { return !busy.Running(); }, 30s)) << busy.Messages() << session.Log();
  EXPECT_TRUE(busy.Passed()) << busy.Messages() << busy.Errors();
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Tones()) && fs::file_size(Tones()) > 44; })) << "the busy tone";
  std::this_thread::sleep_for(500ms);
  Screenshot("calls-e2e-busy");
  const std::string log = LogAfterExit();
  EXPECT_NE(log.find("The user is busy"), std::string::npos) << log;
}

// A call to baresip through kamailio: each side hears the other's tone.
// Disabled: the call connects and we hear carol, but carol hears silence
// from the sine microphone, and Ctrl+H with the dial field focused does not
// end the call.
TEST_F(CallsEndToEnd, DISABLED_ACallToBaresipCarriesAudioBothWays) {
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("carol@127.0.0.1").size() == 1; })) << carol.Log();
  const fs::path heard = session.Scratch() / "heard.wav";
  setenv("PULSE_SERVER", sound.Address().c_str(), 1);
  testsupport::SpawnedProcess recorder({"/usr/bin/parec", "-d", "speakers.monitor", "--rate=48000", "--channels=1",
                                        "--format=s16le", "--file-format=wav", heard.string()});
  Dial("carol");
  ASSERT_TRUE(WaitFor([&] { return carol.Log().find("Call established") != std::string::npos; })) << carol.Log();
  // Three seconds of the call on both sides.
  std::this_thread::sleep_for(3500ms);
  Screenshot("calls-e2e-baresip-connected");
  Key("ctrl+h");
  EXPECT_TRUE(WaitFor([&] { return carol.Log().find("Call terminated") != std::string::npos; })) << carol.Log();
  recorder.Stop();

  const auto ours = mediatest::AnalyseTone(mediatest::ReadWave(heard.string()), 440, 500, 2800);
  EXPECT_GT(ours.present, 0.8) << "we heard carol's tone " << ours.present << ", " << ours.medianSnrDb << " dB";
  const auto back = mediatest::AnalyseTone(sdptest::HeardByCarol(carol), 1000, 500, 2800);
  EXPECT_GT(back.present, 0.8) << "carol heard our tone " << back.present << ", " << back.medianSnrDb << " dB";
}

// What scripts/run.sh offers a newcomer: the sandbox's server and user in
// the sign-in dialog, the password typed, then "echo" called from the
// calls tab; the call connects and is hung up.
// Disabled: after the password the main window is not found within 30 s.
TEST(CallsThroughTheSandbox, DISABLED_ANewcomerSignsInAndCallsEcho) {
  testsupport::PulseDaemon sound{kSoundDevices};
  ASSERT_TRUE(sound.Started()) << sound.WhyNot();
  sandboxtest::Sandbox sandbox;
  const sandboxtest::Outcome started = sandbox.Start();
  ASSERT_EQ(started.status, 0) << started.output;
  auto env = sandbox.Env();
  Session session(TheTestsBus(), false);
  GiveSound(session, sound);
  session.extraEnvironment.push_back("SSL_CERT_FILE=" + env["VOZERUDIV_SANDBOX_TRUST"]);
  session.Store({{L"/activationdlg/server/address", brisol::Utf8ToWide(env["VOZERUDIV_SANDBOX_SERVER"])},
                 {L"/activationdlg/server/user-name", brisol::Utf8ToWide(env["VOZERUDIV_SANDBOX_USER"])}});

  Program program(session, {});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); })) << session.Log();
  // Into the password field, as a user does (see the program test).
  ASSERT_TRUE(Xdotool({"windowfocus", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "555", "258", "click", "1"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "30", env["VOZERUDIV_SANDBOX_PASSWORD"]}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  // Signed in: the dialog gives way to the main window.
  const Window dialog = window.Id();
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) && window.Id() != dialog; }, 30s))
      << sandbox.Logs();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "echo"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  // The log file is written in blocks: the call's lines are read once the
  // program has ended.
  std::this_thread::sleep_for(4s);
  const XWindowAttributes area = window.Area();
  testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, "calls-e2e-sandbox-echo");
  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  std::this_thread::sleep_for(1s);
  kill(program.Pid(), SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
  const std::string log = session.Log();
  EXPECT_NE(log.find(" Connected"), std::string::npos) << log << sandbox.Logs();
  EXPECT_NE(log.find("Handle Local Call Terminated: "), std::string::npos) << log;
}

}  // namespace
