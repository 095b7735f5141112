// Calls through the program's own window, end to end: the real binary signed
// in at kamailio (configuration from the fake server), sipp calling in and
// being called through kamailio, keys typed into the window with xdotool,
// and what reached the wire read from sipp's trace. The session's bus has a
// test notification server; ring and busy tones are written to a WAVE file.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

#include "baresip_peer.h"
#include "brisolutils/text_conversions.h"
#include "calls_fixture.h"
#include "carol_audio.h"
#include "child_process.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/screenshot.h"
#include "kamailio_peer.h"
#include "media_harness.h"
#include "notification_server.h"
#include "program_harness.h"
#include "pulse_daemon.h"
#include "sandbox_runner.h"
#include "sipp_peer.h"
#include "sonvex/wave_file.h"
#include "support/spawned_process.h"

namespace {

using namespace callstest;

// What the program plays on the speakers, recorded from now on in small
// blocks (the speakers' monitor), so the file's length tells when in it
// something began.
class SpeakerRecording {
 public:
  SpeakerRecording(const fs::path& file, const testsupport::PulseDaemon& sound) : file_(file) {
    setenv("PULSE_SERVER", sound.Address().c_str(), 1);
    recorder_.emplace(std::vector<std::string>{"/usr/bin/parec", "-d", "speakers.monitor", "--rate=48000",
                                               "--channels=1", "--format=s16le", "--file-format=wav",
                                               "--latency-msec=20", file.string()});
  }
  // Milliseconds recorded so far (48 kHz, 16-bit mono, after the header).
  int Ms() const {
    boost::system::error_code error;
    const auto bytes = fs::file_size(file_, error);
    return error || bytes < 44 ? 0 : static_cast<int>((bytes - 44) / 96);
  }
  void Stop() { recorder_->Stop(); }
  std::vector<std::int16_t> Samples() const { return mediatest::ReadWave(file_.string()); }
  // What is recorded so far, while the recorder still writes (its header's
  // sizes are written only at the end).
  std::vector<std::int16_t> SamplesSoFar() const {
    std::ifstream in(file_.string(), std::ios::binary);
    in.seekg(44);
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    return samples;
  }

 private:
  fs::path file_;
  std::optional<testsupport::SpawnedProcess> recorder_;
};

// An incoming call rings in the window in front (the desktop is not asked
// to show it), Return answers it, the Call menu's keys hold and resume it,
// and hang it up.
TEST_F(CallsEndToEnd, AnIncomingCallIsAnsweredWithReturnHeldResumedAndHungUp) {
  sipfixture::SippPeer caller("uac_call_held_by_callee.xml", {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Tones()) && fs::file_size(Tones()) > 44; })) << "the ring is played";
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
  Screenshot("calls-e2e-on-hold");
  Key("ctrl+p");
  ASSERT_TRUE(WaitFor([&] { return acks() >= 4; })) << caller.Messages();
  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
  Screenshot("calls-e2e-after-the-call");
  const std::string log = LogAfterExit();
  EXPECT_NE(log.find("Number of local calls: 1"), std::string::npos) << log;
  EXPECT_NE(log.find("Handle Local Call Terminated: "), std::string::npos) << log;
  // The row went once it was done with the call.
  EXPECT_NE(log.find("LocalCallListItem  destroyed: "), std::string::npos) << log;
}

// Ctrl+A answers while the keyboard is in the dial field (where it sits
// by default), with text typed there too: the field's own Ctrl+A (select
// all) gives way to the Call menu's key while there is a call to answer.
TEST_F(CallsEndToEnd, CtrlAInTheDialFieldAnswersTheRingingCall) {
  sipfixture::SippPeer caller("uac_call_answered_then_bye.xml",
                              {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  Key("ctrl+f");
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "--", "12"}));
  Key("ctrl+a");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages() << session.Log();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
}

TEST_F(CallsEndToEnd, ARingingCallHungUpIsDeclinedWith603) {
  sipfixture::SippPeer caller("uac_call_declined.xml", {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
}

// The window opens on Calls (Contacts has nothing to show yet); an incoming
// call keeps it there and its end changes no tab.
TEST_F(CallsEndToEnd, AnIncomingCallShowsTheCallsTabUntilTheCallerHangsUp) {
  sipfixture::SippPeer caller("uac_call_answered_then_bye.xml",
                              {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  Screenshot("main-window-e2e-ringing");
  Key("Return");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
  // The call leaves its manager up to 2 s after its end; the window writes
  // its log out then.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("No more calls"); })) << session.Log();
  Screenshot("main-window-e2e-after-the-call");
  const std::string log = LogAfterExit();
  // Every selection in order: the Log tab is the first one made, then
  // Contacts, the first of the layout's tabs and its home tab; the call
  // brings Calls forward and its end Contacts back.
  EXPECT_EQ(Selections(log), (std::vector<std::string>{"3", "1", "2", "1"})) << log;
  EXPECT_NE(log.find("Tab selected before call was 1"), std::string::npos) << log;
}

// Over the Log tab, a declined call brings Calls forward and then Log back.
TEST_F(CallsEndToEnd, ACallOverTheLogTabReturnsToTheLogTab) {
  // The Log button, third in the tab strip (where the screenshots show it,
  // below the 85-pixel live aid strip).
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "22", "303", "click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("New selected tab: 3"); })) << session.Log();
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
// "1234" registered at kamailio; a sipp takes its one call and refuses it
// as busy.
struct Busy1234 {
  explicit Busy1234(sipfixture::KamailioPeer& kamailio)
      : registration("uac_register_contact.xml",
                     {"-s", "1234", "127.0.0.1:" + std::to_string(kamailio.TcpPort()), "-au", "1234", "-ap", "secret",
                      "-key", "contact_port", std::to_string(callee.Port())}) {}
  sipfixture::SippPeer callee{"uas_busy_for_1234.xml"};
  sipfixture::SippPeer registration;
};

TEST_F(CallsEndToEnd, ANumberTypedIntoTheDialFieldWithReturnIsCalled) {
  Busy1234 busy(kamailio);
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("1234@127.0.0.1").size() == 1; }))
      << busy.registration.Messages() << busy.registration.Errors();
  Dial("1234");
  ASSERT_TRUE(WaitFor([&] { return !busy.callee.Running(); }, 30s)) << busy.callee.Messages() << session.Log();
  EXPECT_TRUE(busy.callee.Passed()) << busy.callee.Messages() << busy.callee.Errors();
}

// By keyboard alone: the number typed into the dial field and Return call
// carol; Tab takes the keyboard on to her call's row, Right walks its
// buttons to Hold, which Space presses (the hold re-INVITE), and on to Hang
// up, which Return presses (the BYE). Before, Right went no further than
// the row's first button.
TEST_F(CallsEndToEnd, ACallIsPlacedHeldAndHungUpByKeyboardAlone) {
  sipfixture::SippPeer carol("uas_held_until_bye.xml");
  kamailio.AddBinding("carol@127.0.0.1", "sip:carol@" + carol.Address() + ";transport=tcp");
  ASSERT_EQ(kamailio.Bindings("carol@127.0.0.1").size(), 1u) << kamailio.Log();
  Dial("carol");
  ASSERT_TRUE(WaitFor([&] { return carol.Messages().find("ACK sip:") != std::string::npos; }))
      << carol.Messages() << session.Log();
  // Each key is sent once the program has logged what the one before did:
  // where the keyboard went ("Keyboard focus on", every window it reaches).
  const auto press = [&](const std::string& key, const std::string& logged) {
    const std::size_t before = Count(session.Log(), logged);
    Key(key);
    return WaitFor([&] { return Count(session.Log(), logged) > before; }, 20s);
  };
  const std::string focus = "Keyboard focus on ";
  const auto focused = [&] {
    const std::string log = session.Log();
    const std::size_t at = log.rfind(focus);
    if (at == std::string::npos) return std::string();
    const std::size_t name = at + focus.size();
    return log.substr(name, log.find('|', name) - name);
  };
  // From the dial field on with Tab until the call's row has the keyboard
  // (the tab strip, and a notice that comes up meanwhile, are stops on the
  // way). Before, the row was never reached when the window's focus chains
  // had been made while the call list was still empty.
  Key("ctrl+f");
  ASSERT_TRUE(WaitFor([&] { return focused() == "dialText"; })) << session.Log();
  std::vector<std::string> stops;
  for (int i = 0; i < 8 && (stops.empty() || stops.back() != "LocalCallListItem"); ++i) {
    ASSERT_TRUE(press("Tab", focus)) << session.Log();
    stops.push_back(focused());
  }
  ASSERT_EQ(stops.back(), "LocalCallListItem") << ::testing::PrintToString(stops) << session.Log();
  // Right until the last control the row logged is the button.
  const auto walkTo = [&](const std::string& button) {
    for (int i = 0; i < 8; ++i) {
      if (!press("Right", "Keyboard on ")) return false;
      const std::string log = session.Log();
      const std::size_t at = log.rfind("Keyboard on ") + std::string("Keyboard on ").size();
      if (log.compare(at, button.size() + 2, button + "||") == 0) return true;
    }
    return false;
  };
  ASSERT_TRUE(walkTo("HoldButton")) << session.Log();
  Screenshot("calls-e2e-keyboard-on-hold-button");
  Key("space");
  ASSERT_TRUE(WaitFor([&] { return Count(carol.Messages(), "ACK sip:") >= 2; })) << carol.Messages();
  EXPECT_EQ(Count(carol.Messages(), "a=inactive"), 2u) << "our hold, and sipp's answer to it\n" << carol.Messages();
  ASSERT_TRUE(walkTo("HangupButton")) << session.Log();
  Screenshot("calls-e2e-keyboard-on-hang-up-button");
  Key("Return");
  ASSERT_TRUE(WaitFor([&] { return !carol.Running(); }, 30s)) << carol.Messages() << session.Log();
  EXPECT_TRUE(carol.Passed()) << carol.Messages() << carol.Errors();
}

// What the running program's remote-control object answers a call of
// another program of the session, as gdbus prints it.
std::string RemoteControl(const std::string& call) {
  const std::string command =
      "gdbus call --session --dest com.brisol.VozeRudiv.Instance --object-path /com/brisol/VozeRudiv/AppRemote "
      "--method com.brisol.VozeRudiv.AppRemote1." + call + " 2>&1";
  return OutputOf(command);
}

// Another program of the user's session asks the running program on the
// session bus: signed in, and a "tel:" link with separators is called.
TEST_F(CallsEndToEnd, AProgramOfTheSessionPlacesACallOverTheRemoteControlObject) {
  Busy1234 busy(kamailio);
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("1234@127.0.0.1").size() == 1; }))
      << busy.registration.Messages() << busy.registration.Errors();
  const auto remote = RemoteControl;
  EXPECT_EQ(remote("GetStatus"), "(uint32 0,)\n");
  EXPECT_EQ(remote("PlaceCall 'tel:12-34'"), "(true,)\n");
  ASSERT_TRUE(WaitFor([&] { return !busy.callee.Running(); }, 30s)) << busy.callee.Messages() << session.Log();
  EXPECT_TRUE(busy.callee.Passed()) << busy.callee.Messages() << busy.callee.Errors();
  EXPECT_NE(remote("PlaceCall 'sip:'").find("com.brisol.VozeRudiv.AppRemote1.Error.InvalidNumber"), std::string::npos);
}

// While the user's own call to carol is still ringing the engine places no
// other: another program asking over the session bus hears "no", and the
// window's status line says why, as it does for a dial.
TEST_F(CallsEndToEnd, ARemoteCallTheProgramCannotPlaceAnswersFalseAndIsShown) {
  sipfixture::SippPeer ringing("uas_ringing.xml");
  sipfixture::SippPeer registrar("uac_register_contact.xml",
                                 {"-s", "carol", "-au", "carol", "-ap", sipfixture::KamailioPeer::Password(), "-key",
                                  "contact_port", std::to_string(ringing.Port()),
                                  "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("carol@127.0.0.1").size() == 1; }))
      << registrar.Messages() << registrar.Errors();
  Dial("carol");
  ASSERT_TRUE(WaitFor([&] { return ringing.Messages().find("SIP/2.0 180 Ringing") != std::string::npos; }))
      << ringing.Messages() << session.Log();
  EXPECT_EQ(RemoteControl("PlaceCall '1234'"), "(false,)\n");
  ASSERT_TRUE(WaitFor([&] { return session.Logged("The call could not be placed now."); })) << session.Log();
  Screenshot("calls-e2e-remote-call-not-placed");
  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !ringing.Running(); }, 30s)) << ringing.Messages();
}

// With the sound server gone the engine places no call: another program
// asking over the session bus hears "no", and the status line says why,
// so that the user knows what to start.
TEST_F(CallsEndToEnd, ARemoteCallRefusedForWantOfSoundSaysWhy) {
  sound.Stop();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("The sound server cannot be reached"); }, 30s)) << session.Log();
  EXPECT_EQ(RemoteControl("PlaceCall '1234'"), "(false,)\n");
  ASSERT_TRUE(WaitFor([&] { return session.Logged("The call could not be placed: no sound server."); }))
      << session.Log();
  Screenshot("calls-e2e-remote-call-no-sound");
}

// A call to a busy party: the call fails with "Busy" and the busy tone.
// carol's binding points at a sipp that refuses every call with 486.
TEST_F(CallsEndToEnd, ACallToABusyPartyShowsWhyAndPlaysTheBusyTone) {
  sipfixture::SippPeer busy("uas_busy.xml");
  sipfixture::SippPeer registrar("uac_register_contact.xml",
                                 {"-s", "carol", "-au", "carol", "-ap", sipfixture::KamailioPeer::Password(), "-key",
                                  "contact_port", std::to_string(busy.Port()),
                                  "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("carol@127.0.0.1").size() == 1; }))
      << registrar.Messages() << registrar.Errors();
  Dial("carol");
  ASSERT_TRUE(WaitFor([&] { return !busy.Running(); }, 30s)) << busy.Messages() << session.Log();
  EXPECT_TRUE(busy.Passed()) << busy.Messages() << busy.Errors();
  // The busy tone is what the file output plays first: the program's own
  // busy.wav, from its start.
  const std::vector<std::int16_t> tone =
      mediatest::ReadWave((fs::path(VOZERUDIV_SOURCE_SOUNDS) / "busy.wav").string());
  ASSERT_FALSE(tone.empty());
  // Read as it is written: a read may find the file between two writes.
  sonvex::WaveData played;
  EXPECT_TRUE(WaitFor([&] {
    return sonvex::ReadWaveFile(Tones().string(), played) && played.samples.size() >= tone.size() / 2;
  })) << "the busy tone";
  played.samples.resize(std::min(played.samples.size(), tone.size() / 2));
  EXPECT_TRUE(std::equal(played.samples.begin(), played.samples.end(), tone.begin())) << "the busy tone";
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Live aid notice shown: The user is busy[Retry]"); }))
      << session.Log();
  Screenshot("calls-e2e-busy");
}

// While the far end rings (a 180 without media), the caller hears the
// ring-back tone through the call's loudspeaker: 425 Hz, a second on, from
// a second after the 180. carol's binding points at a sipp that rings until
// the call is given up.
TEST_F(CallsEndToEnd, ACallThatRingsPlaysTheRingBackTone) {
  sipfixture::SippPeer ringing("uas_ringing.xml");
  sipfixture::SippPeer registrar("uac_register_contact.xml",
                                 {"-s", "carol", "-au", "carol", "-ap", sipfixture::KamailioPeer::Password(), "-key",
                                  "contact_port", std::to_string(ringing.Port()),
                                  "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("carol@127.0.0.1").size() == 1; }))
      << registrar.Messages() << registrar.Errors();
  // The speakers are recorded from before the call.
  SpeakerRecording heard(session.Scratch() / "heard.wav", sound);
  ASSERT_TRUE(WaitFor([&] { return heard.Ms() > 100; })) << "parec records";
  const int dialled = heard.Ms();
  Dial("carol");
  ASSERT_TRUE(WaitFor([&] { return ringing.Messages().find("SIP/2.0 180 Ringing") != std::string::npos; }))
      << ringing.Messages() << session.Log();
  const int rang = heard.Ms();
  // The tone's second fills about ten blocks of 100 ms, counted from the
  // dialling on, until it has been heard: the tone begins a second after
  // the program has the 180, and on a busy machine the test sees the 180
  // in sipp's log (written in sipp's own time) well before or after the
  // program has it; a fixed window from the test's moment missed part of
  // the tone either way (6 of its blocks came before it once).
  long blocks = 0;
  mediatest::ToneReport ringBack;
  const auto toneHeard = [&] {
    const int until = heard.Ms();
    ringBack = mediatest::AnalyseTone(heard.SamplesSoFar(), 425, dialled, until);
    blocks = std::lround(ringBack.present * ((until - dialled) / 100));
    return until > rang + 2600 && blocks >= 7;
  };
  EXPECT_TRUE(WaitFor(toneHeard, 30s)) << "the ring-back tone was in " << blocks << " blocks of the ringing, "
                                       << ringBack.medianSnrDb << " dB\n" << session.Log();
  Screenshot("calls-e2e-ringing-back");
  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !ringing.Running(); }, 30s)) << ringing.Messages();
  heard.Stop();
  EXPECT_TRUE(ringing.Passed()) << ringing.Messages() << ringing.Errors();
}

// Calls answered by themselves (Call > Automatically answer): the user
// hears that the microphone opens, before the call is answered. The sound
// is what the file output plays first: the program's own autoanswer.wav.
class AutoAnswerEndToEnd : public CallsEndToEnd {
 protected:
  AutoAnswerEndToEnd() { extraSettings = {{L"/general/auto-answer", L"1"}}; }
};

TEST_F(AutoAnswerEndToEnd, AnAnsweredByItselfCallPlaysTheAutoAnswerSound) {
  const std::vector<std::int16_t> sound =
      mediatest::ReadWave((fs::path(VOZERUDIV_SOURCE_SOUNDS) / "autoanswer.wav").string());
  ASSERT_FALSE(sound.empty()) << "the program ships autoanswer.wav";
  sipfixture::SippPeer caller("uac_call_answered.xml", {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  // Read while the call waits for its answer (two seconds): the hang-up's
  // sound takes the file's place later.
  sonvex::WaveData played;
  EXPECT_TRUE(WaitFor([&] {
    return sonvex::ReadWaveFile(Tones().string(), played) && played.samples.size() >= sound.size();
  })) << "the auto-answer sound\n" << session.Log();
  played.samples.resize(std::min(played.samples.size(), sound.size()));
  EXPECT_TRUE(std::equal(played.samples.begin(), played.samples.end(), sound.begin())) << "the auto-answer sound";
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages() << session.Log();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
}

// A call to baresip through kamailio: each side hears the other's tone
// (carol's 440 Hz, our microphone's 1 kHz). The call is hung up with Ctrl+H
// while the user types in the dial field: the Call menu's keys work there
// too (the field gives them on to the menu).
TEST_F(CallsEndToEnd, ACallToBaresipCarriesAudioBothWays) {
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("carol@127.0.0.1").size() == 1; })) << carol.Log();
  // The speakers are recorded from before the call.
  SpeakerRecording heard(session.Scratch() / "heard.wav", sound);
  ASSERT_TRUE(WaitFor([&] { return heard.Ms() > 100; })) << "parec records";
  Dial("carol");
  ASSERT_TRUE(WaitFor([&] { return carol.Log().find("Call established") != std::string::npos; })) << carol.Log();
  const int callBegan = heard.Ms();
  // Four seconds of the call on both sides.
  std::this_thread::sleep_for(4000ms);
  Screenshot("calls-e2e-baresip-connected");
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "123"}));
  Key("ctrl+h");
  // baresip: "Call with sip:alice@127.0.0.1 terminated (duration: 4 secs)".
  EXPECT_TRUE(WaitFor([&] { return carol.Log().find(" terminated (duration") != std::string::npos; })) << carol.Log();
  heard.Stop();

  // The tone dominates most of each side's blocks. On a machine loaded with
  // other tests a side loses blocks now and then (the quality of a call is
  // the media library's tests'): this is about each direction carrying the
  // other's tone at all.
  const auto ours = mediatest::AnalyseTone(heard.Samples(), 440, callBegan + 500, callBegan + 3000);
  EXPECT_GT(ours.present, 0.5) << "we heard carol's tone " << ours.present << ", " << ours.medianSnrDb << " dB";
  // From carol's answer on; the first second is the echo canceller's and
  // the gain control's to settle in.
  const auto back = mediatest::AnalyseTone(sdptest::HeardByCarol(carol), 1000, 1000, 3000);
  EXPECT_GT(back.present, 0.5) << "carol heard our tone " << back.present << ", " << back.medianSnrDb << " dB";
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
  // A call to carol, whom `party` plays, answered (its ACK sent), and its
  // row drawn.
  void CallCarol(const sipfixture::SippPeer& party) {
    kamailio.AddBinding("carol@127.0.0.1", "sip:carol@" + party.Address() + ";transport=tcp");
    ASSERT_EQ(kamailio.Bindings("carol@127.0.0.1").size(), 1u) << kamailio.Log();
    Dial("carol");
    ASSERT_TRUE(WaitFor([&] { return party.Messages().find("ACK sip:") != std::string::npos; }))
        << party.Messages() << session.Log();
    ASSERT_TRUE(WaitForStillPicture(window.Area()));
  }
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

  // The first row's keypad button, at the left of its button line (below
  // the 85-pixel live aid strip).
  static constexpr const char* kDialPadButtonX = "66";
  static constexpr const char* kDialPadButtonY = "283";
  X11Window dialPad;
};

// The dial pad of a call to sipp: the clicked 5 and the typed # reach sipp
// as DTMF relay INFOs through the proxy.
TEST_F(DtmfEndToEnd, TheDialPadSendsDigitsAsInfoToSipp) {
  sipfixture::SippPeer party("uas_dtmf_info.xml");
  ASSERT_NO_FATAL_FAILURE(CallCarol(party));
  Screenshot("calls-e2e-dial-pad-row");
  OpenDialPad();
  Send5AndHash();
  if (!WaitFor([&] { return RelayedDigits(party.Messages()) == "5#"; })) {
    const XWindowAttributes area = dialPad.Area();
    SaveStillPicture(area, "calls-e2e-dial-pad-failed");
    FAIL() << RelayedDigits(party.Messages()) << "\n" << party.Messages() << LogAfterExit();
  }
  EXPECT_NE(party.Messages().find("Content-Type: application/dtmf-relay"), std::string::npos);
  EXPECT_EQ(dialPad.IconWidth(), 64u) << "the program's icon on the dial pad\n" << session.Log();
  const XWindowAttributes area = dialPad.Area();
  SaveStillPicture(area, "calls-e2e-dial-pad");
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
  ASSERT_TRUE(WaitForStillPicture(window.Area()));
  OpenDialPad();
  Send5AndHash();
  EXPECT_TRUE(WaitFor([&] {
    const std::string log = carol.Log();
    return log.find("received event: '5' (end=1)") != std::string::npos &&
           log.find("received event: '#' (end=1)") != std::string::npos;
  })) << carol.Log();
}

// File > Exit during a call, with the dial pad open: the program asks
// first. No keeps the call and the program; Yes ends the call (the far end
// gets its BYE), closes every window and ends the program.
TEST_F(DtmfEndToEnd, ExitDuringACallAsksFirstAndYesEndsTheCallAndTheProgram) {
  sipfixture::SippPeer party("uas_answer_until_bye.xml");
  ASSERT_NO_FATAL_FAILURE(CallCarol(party));
  OpenDialPad();
  X11Window question;
  const auto askToExit = [&] {
    // File > Exit, by the menu's mnemonics.
    Key("alt+f");
    ASSERT_TRUE(Xdotool({"key", "x"}));
    ASSERT_TRUE(WaitFor([&] { return question.FindOf(program->Pid(), 0, "Exit") || program->ExitCode(); }))
        << "no question\n" << session.Log();
    ASSERT_FALSE(program->ExitCode()) << session.Log();
  };

  askToExit();
  SaveStillPicture(question.Area(), "exit-question-during-a-call");
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(question.Id())}));
  ASSERT_TRUE(Xdotool({"key", "alt+n"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Exit: the user answered stay"); })) << session.Log();
  EXPECT_FALSE(program->ExitCode());
  EXPECT_TRUE(party.Running()) << "No keeps the call\n" << party.Messages();
  EXPECT_EQ(party.Messages().find("BYE sip:"), std::string::npos) << party.Messages();

  askToExit();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(question.Id())}));
  ASSERT_TRUE(Xdotool({"key", "alt+y"}));
  ASSERT_TRUE(WaitFor([&] { return !party.Running(); }, 30s)) << party.Messages() << session.Log();
  EXPECT_TRUE(party.Passed()) << party.Messages() << party.Errors();
  EXPECT_EQ(program->WaitForExit(), 0) << session.Log();
  const std::string log = session.Log();
  EXPECT_NE(log.find("Exit: stops the account and its calls"), std::string::npos) << log;
  EXPECT_NE(log.find("Ended"), std::string::npos) << log;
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
TEST(CallsThroughTheSandbox, ANewcomerSignsInAndCallsEcho) {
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
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Show login dialog"); })) << session.Log();
  SaveStillPicture(window.Area(), "sandbox-newcomer-sign-in");
  // Into the password field, as a user does (see the program test).
  ASSERT_TRUE(Xdotool({"windowfocus", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "555", "258", "click", "1"}));
  // "--": a password may begin with "-".
  ASSERT_TRUE(Xdotool({"type", "--delay", "30", "--", env["VOZERUDIV_SANDBOX_PASSWORD"]}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  // Signed in: the dialog gives way to the main window.
  const Window dialog = window.Id();
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) && window.Id() != dialog; }, 30s))
      << sandbox.Logs() << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("User shown: "); }, 30s)) << session.Log();
  // Into the dial field, as a user clicks it, then "echo" and Return.
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "echo"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(connected, scanned); }, 30s))
      << session.Log() << sandbox.Logs();
  // The running time shows whole seconds: one has passed.
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(window.FindOf(program.Pid()));
  const XWindowAttributes area = window.Area();
  SaveStillPicture(area, "sandbox-newcomer-calls-echo");
  ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Handle Local Call Terminated: "); })) << session.Log();
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
}

// In the attendant's layout a ringing call shows the Subject it came with
// and the details of the colleague it was first meant for, from the
// server's directory (the fake server's vCard).
class AttendantCallDetails : public CallsEndToEnd {
 protected:
  AttendantCallDetails() {
    extraSettings = {{L"/general/view", L"Attendant"}};
    server.SetState(R"({"contacts": {"directory": {"size": 2, "named": [["dave", "Dave Target"]]}}})");
  }
};

TEST_F(AttendantCallDetails, ARingingCallShowsItsSubjectAndWhomItWasFirstMeantFor) {
  sipfixture::SippPeer caller("uac_call_with_details_declined.xml",
                              {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("TargetInfoPanel initialized for Dave Target/dave@127.0.0.1"); }))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle VCard Get Finished. Result=200"); })) << session.Log();
  EXPECT_EQ(server.RequestsTo("/api/contacts/info/127.0.0.1/dave@127.0.0.1/vcard").size(), 1u);
  Screenshot("attendant-e2e-call-details");
  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
}

}  // namespace
