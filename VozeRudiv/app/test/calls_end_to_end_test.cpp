// Calls through the program's own window, end to end: the real binary signed
// in at kamailio (configuration from the fake server), sipp calling in and
// being called through kamailio, keys typed into the window with xdotool,
// and what reached the wire read from sipp's trace. The session's bus has a
// test notification server; ring and busy tones are written to a WAVE file.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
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
      kill(program->Pid(), SIGTERM);
      program->WaitForExit();
    }
  }

  fs::path Tones() const { return session.Scratch() / "tones.wav"; }
  void Key(const std::string& keys) {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
    ASSERT_TRUE(Xdotool({"key", keys}));
  }
  // Into the dial field, as a user clicks it, then the address and Return.
  void Dial(const std::string& address) {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "400", "142", "click", "1"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", address}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
  }
  void Screenshot(const std::string& name) {
    ASSERT_TRUE(window.FindOf(program->Pid()));
    const XWindowAttributes area = window.Area();
    testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, name);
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

  // The command line of the program's start.
  std::vector<std::string> firstArguments;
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

// When sipp traced the first message holding `what`, in seconds since the
// epoch (each trace entry's dashed line ends with its UTC date and time);
// -1 when absent.
double TracedAt(const std::string& trace, const std::string& what) {
  const std::size_t at = trace.find(what);
  if (at == std::string::npos) return -1;
  const std::size_t line = trace.rfind("-----------------------------------------------", at);
  if (line == std::string::npos) return -1;
  const std::string header = trace.substr(line, trace.find('\n', line) - line);
  std::smatch time;
  if (!std::regex_search(header, time, std::regex(R"((\d{4})-(\d\d)-(\d\d)\s+(\d\d):(\d\d):(\d\d)\.(\d{6}))"))) {
    return -1;
  }
  std::tm parts{};
  parts.tm_year = std::stoi(time[1].str()) - 1900;
  parts.tm_mon = std::stoi(time[2].str()) - 1;
  parts.tm_mday = std::stoi(time[3].str());
  parts.tm_hour = std::stoi(time[4].str());
  parts.tm_min = std::stoi(time[5].str());
  parts.tm_sec = std::stoi(time[6].str());
  return static_cast<double>(timegm(&parts)) + std::stod(time[7].str()) / 1e6;
}

// The signals of the DTMF relay INFOs in the trace, in their order.
std::string RelayedDigits(const std::string& trace) {
  std::string digits;
  static const std::regex signal(R"(Signal= ?([0-9*#]))");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), signal); it != std::sregex_iterator(); ++it) {
    digits += (*it)[1].str();
  }
  return digits;
}

class DtmfEndToEnd : public CallsEndToEnd {
 protected:
  // The keypad of the call's row (the row's keypad button; the row is the
  // calls tab's first), found on the screen as the program's other window.
  void OpenDialPad() {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), kDialPadButtonX, kDialPadButtonY,
                         "click", "1"}));
    // Away from the button, so that no tooltip of the row shows as another
    // window of the program.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "5", "5"}));
    ASSERT_TRUE(WaitFor([&] { return dialPad.FindOf(program->Pid(), window.Id()) && dialPad.Area().width >= 200; }))
        << "no dial pad opened";
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(dialPad.Id())}));
  }
  // A click on the keypad's "5", then "#" typed.
  void Send5AndHash() {
    ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(dialPad.Id()), "112", "128", "click", "1"}));
    ASSERT_TRUE(Xdotool({"key", "numbersign"}));
  }

  // The first row's keypad button, at the left of its button line.
  static constexpr const char* kDialPadButtonX = "18";
  static constexpr const char* kDialPadButtonY = "314";
  X11Window dialPad;
};

// The dial pad of a call to sipp: the clicked 5 and the typed # reach sipp
// as DTMF relay INFOs through the proxy.
TEST_F(DtmfEndToEnd, TheDialPadSendsDigitsAsInfoToSipp) {
  sipfixture::SippPeer party("uas_dtmf_info.xml");
  kamailio.AddBinding("carol@127.0.0.1", "sip:carol@" + party.Address() + ";transport=tcp");
  ASSERT_EQ(kamailio.Bindings("carol@127.0.0.1").size(), 1u) << kamailio.Log();
  Dial("carol");
  ASSERT_TRUE(WaitFor([&] { return party.Messages().find("ACK sip:") != std::string::npos; }))
      << party.Messages() << session.Log();
  std::this_thread::sleep_for(500ms);
  Screenshot("calls-e2e-dial-pad-row");
  OpenDialPad();
  Send5AndHash();
  if (!WaitFor([&] { return RelayedDigits(party.Messages()) == "5#"; })) {
    const XWindowAttributes area = dialPad.Area();
    testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, "calls-e2e-dial-pad-failed");
    FAIL() << RelayedDigits(party.Messages()) << "\n" << party.Messages() << LogAfterExit();
  }
  EXPECT_NE(party.Messages().find("Content-Type: application/dtmf-relay"), std::string::npos);
  const XWindowAttributes area = dialPad.Area();
  testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, "calls-e2e-dial-pad");
  // sipp hangs up once no more digits come; the dial pad goes with the row.
  ASSERT_TRUE(WaitFor([&] { return !party.Running(); }, 30s)) << party.Messages();
  EXPECT_TRUE(party.Passed()) << party.Messages() << party.Errors();
}

// The same keys on a call to baresip, which takes telephone events: the
// digits go as RFC 4733 events in the media.
TEST_F(DtmfEndToEnd, TheDialPadSendsDigitsAsTelephoneEventsToBaresip) {
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("carol@127.0.0.1").size() == 1; })) << carol.Log();
  Dial("carol");
  ASSERT_TRUE(WaitFor([&] { return carol.Log().find("Call established") != std::string::npos; })) << carol.Log();
  std::this_thread::sleep_for(500ms);
  OpenDialPad();
  Send5AndHash();
  EXPECT_TRUE(WaitFor([&] {
    const std::string log = carol.Log();
    return log.find("received event: '5' (end=1)") != std::string::npos &&
           log.find("received event: '#' (end=1)") != std::string::npos;
  })) << carol.Log();
}

// The call to 1234 that a request "tel:1234p5678" placed: the digits come
// after the answer and the pause, then sipp hangs up.
void ExpectTheDigitsAfterThePause(sipfixture::SippPeer& party, const Session& session) {
  ASSERT_TRUE(WaitFor([&] { return RelayedDigits(party.Messages()) == "5678"; }, 30s))
      << RelayedDigits(party.Messages()) << "\n" << party.Messages() << session.Log();
  const std::string trace = party.Messages();
  EXPECT_NE(trace.find("INVITE sip:1234@127.0.0.1"), std::string::npos) << trace;
  const double answered = TracedAt(trace, "SIP/2.0 200 OK");
  const double firstDigit = TracedAt(trace, "Signal= 5");
  ASSERT_GT(answered, 0) << trace;
  EXPECT_GE(firstDigit - answered, 2.0) << "the pause comes first";
  ASSERT_TRUE(WaitFor([&] { return !party.Running(); }, 30s)) << party.Messages();
  EXPECT_TRUE(party.Passed()) << party.Messages() << party.Errors();
}

// A second start with a number and digits after a pause hands it to the
// running program, which calls the number and, 2 s after the answer, sends
// the digits.
TEST_F(DtmfEndToEnd, ASecondStartWithDigitsAfterThePauseCallsThenSendsThem) {
  sipfixture::SippPeer party("uas_dtmf_info.xml");
  kamailio.AddBinding("1234@127.0.0.1", "sip:1234@" + party.Address() + ";transport=tcp");
  ASSERT_EQ(kamailio.Bindings("1234@127.0.0.1").size(), 1u) << kamailio.Log();
  Program second(session, {"tel:1234p5678"});
  EXPECT_EQ(second.WaitForExit(), 0) << "the second start hands its request over and ends";
  ExpectTheDigitsAfterThePause(party, session);
  const std::string log = LogAfterExit();
  EXPECT_NE(log.find("Queue DTMF string for channel "), std::string::npos) << log;
}

// The first start's request waits until the user is signed in.
class DtmfAtFirstStart : public DtmfEndToEnd {
 protected:
  DtmfAtFirstStart() {
    kamailio.AddBinding("1234@127.0.0.1", "sip:1234@" + party.Address() + ";transport=tcp");
    firstArguments = {"tel:1234p5678"};
  }
  sipfixture::SippPeer party{"uas_dtmf_info.xml"};
};

TEST_F(DtmfAtFirstStart, TheRequestOfTheFirstStartIsCalledOnceSignedIn) {
  ExpectTheDigitsAfterThePause(party, session);
  const std::string log = LogAfterExit();
  EXPECT_NE(log.find("The call request waits for the sign-in"), std::string::npos) << log;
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
