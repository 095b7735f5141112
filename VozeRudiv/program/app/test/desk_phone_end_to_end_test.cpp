// alice's desk phone in the program's own window against the sandbox: with
// call control on and the desk phone chosen, "tone" dialled in the window
// is called from the desk phone (the sandbox's server drives it), the call
// is listed under "Monitored calls", and the Call menu's hang-up key ends
// it on the desk phone. The program is another process: it is watched
// through its log and looked at in screenshots.
#include <future>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "calls_fixture.h"
#include "gui/screenshot.h"
#include "program_harness.h"
#include "pulse_daemon.h"
#include "sandbox_runner.h"

namespace {

using namespace callstest;

// alice's program signed in at a sandbox of the test's own, call control
// on and the desk phone chosen, in the view named.
struct DeskPhoneProgram {
  explicit DeskPhoneProgram(const std::wstring& view, bool callControl = true,
                            const std::vector<std::pair<std::wstring, std::wstring>>& settings = {},
                            const std::string& sandboxEnvironment = std::string()) {
    if (!sound.Started()) throw std::runtime_error(sound.WhyNot());
    const sandboxtest::Outcome started = sandbox.Start(sandboxEnvironment);
    if (started.status != 0) throw std::runtime_error(started.output);
    auto env = sandbox.Env();
    GiveSound(session, sound);
    session.extraEnvironment.push_back("SSL_CERT_FILE=" + env["VOZERUDIV_SANDBOX_TRUST"]);
    session.Store({{L"/server/device-activation-info",
                    mdl::SerializeActivationData({L"alice", brisol::Utf8ToWide(sandbox.Secret("alice", "ticket")),
                                                  brisol::Utf8ToWide(env["VOZERUDIV_SANDBOX_SERVER"]), L"127.0.0.1"})},
                   {L"/general/enable-call-control", callControl ? L"1" : L"0"},
                   {L"/general/view", view},
                   {L"/advanced-call-options/device-info-device-id", L"desk-1"}});
    session.Store(settings);
    program.emplace(session, std::vector<std::string>{});
  }
  bool SignedIn() {
    return WaitFor([&] { return window.FindOf(program->Pid()) || program->ExitCode(); }) &&
           WaitFor([&] { return session.Logged("User shown: "); }, 30s);
  }
  // Types into the dial field and presses Return.
  bool Dial(const std::string& text) {
    return Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}) && Xdotool({"key", "ctrl+f"}) &&
           Xdotool({"type", "--delay", "20", text}) && Xdotool({"key", "Return"});
  }
  // Call > Call with (the menu's last entry) > the place `downs` below the
  // first (the places go by their labels), each menu open before the keys
  // that move in it.
  bool CallWith(int downs) {
    const pid_t pid = program->Pid();
    const std::size_t windows = window.ShownOf(pid).size();
    if (!Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}) || !Xdotool({"key", "alt+c"}) ||
        !WaitFor([&] { return window.ShownOf(pid).size() == windows + 1; }) || !Xdotool({"key", "End"}) ||
        !Xdotool({"key", "Right"}) || !WaitFor([&] { return window.ShownOf(pid).size() == windows + 2; }) ||
        !Xdotool({"key", "Home"}))
      return false;
    for (int i = 0; i < downs; ++i)
      if (!Xdotool({"key", "Down"})) return false;
    return Xdotool({"key", "Return"});
  }
  // The Call menu's hang-up key ends the selected call, on the desk phone.
  bool HangUp() {
    return Xdotool({"key", "ctrl+h"}) &&
           WaitFor([&] { return session.Logged("Handle CTI Call Terminated: "); }, 20s);
  }
  // Clicks the calls tab, the strip's second, then leaves it for the
  // list's empty part, where no tip of the strip covers the window.
  bool ShowCallsTab() {
    const std::string id = std::to_string(window.Id());
    return Xdotool({"mousemove", "--window", id, "22", "261", "click", "1"}) &&
           WaitFor([&] { return session.Logged("New selected tab: 1"); }) &&
           Xdotool({"mousemove", "--window", id, "500", "650"});
  }
  // How many times the log has the text.
  std::size_t Count(const std::string& text) const {
    const std::string log = session.Log();
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // alice's desk phone calls "tone" (the sandbox's server drives it), and the
  // program lists the call the server reports.
  bool DeskPhoneCalls() {
    const sandboxtest::Outcome call = sandbox.Script("device-call");
    return call.status == 0 && WaitFor([&] { return session.Logged("Adding call with callid: "); }, 30s);
  }
  void Screenshot(const std::string& name) {
    const XWindowAttributes area = window.Area();
    SaveStillPicture(area, name);
  }

  testsupport::PulseDaemon sound{kSoundDevices};

  sandboxtest::Sandbox sandbox;
  Session session{TheTestsBus(), true};
  std::optional<Program> program;
  X11Window window;
};

// The notices the panel holds now that say alice talks on another device
// of hers, by the newest list of them the program logged.
std::size_t SpeakingOnNotices(const std::string& log) {
  const std::string now = "Live aid notices now (";
  const std::size_t at = log.rfind(now);
  if (at == std::string::npos) return 0;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  std::size_t n = 0;
  for (std::size_t p = line.find("You are currently speaking"); p != std::string::npos;
       p = line.find("You are currently speaking", p + 1))
    ++n;
  return n;
}

// Clicks the one "Move here" of the desk phone's call, its dialog's: the
// picked-up call's id, empty when no pick-up ran.
std::string MoveHereByThePickUp(DeskPhoneProgram& r, std::size_t& pressed) {
  const std::string moveHere = "Live aid action \"Move here\"";
  const std::regex picked("RemoteCallChannel::PickUp: (\\S+) \\(early only: no\\)");
  if (!WaitFor([&] { return NewestSpot(r.session.Log(), moveHere).has_value(); }, 30s)) return {};
  pressed = r.session.Log().size();
  if (!ClickNoticeAction(r.session, r.window, "Move here")) return {};
  std::smatch call;
  std::string since;
  const bool done = WaitFor([&] {
    since = r.session.Log().substr(pressed);
    return std::regex_search(since, call, picked);
  }, 10s);
  return done ? call[1].str() : std::string();
}

// tone, the party the desk phone talks to, got the INVITE with the
// Replaces of the desk phone's dialog: tone's tag (the To tag of the desk
// phone's INVITE) as to-tag, the desk phone's as from-tag.
void ExpectReplacesOfTheDeskPhonesDialog(DeskPhoneProgram& r, const std::string& callId) {
  const auto tone = [&] { return sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "tone.log"); };
  const std::string named = "Replaces: " + callId + ";";
  std::string wire;
  ASSERT_TRUE(WaitFor([&] { return (wire = tone()).find(named) != std::string::npos; }, 20s)) << wire;
  const std::size_t at = wire.find(named);
  const std::size_t from = at + named.size() - 1;
  const std::string parameters = wire.substr(from, wire.find_first_of("\r\n", at) - from);
  const auto tag = [&](const std::string& name) {
    std::smatch value;
    return std::regex_search(parameters, value, std::regex(";" + name + "=([^;\\s]+)")) ? value[1].str() : "";
  };
  ASSERT_FALSE(tag("to-tag").empty()) << parameters;
  ASSERT_FALSE(tag("from-tag").empty()) << parameters;
  const std::string desk = sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "desk.log");
  EXPECT_NE(desk.find("To: <sip:tone@127.0.0.1;transport=tcp>;tag=" + tag("to-tag")), std::string::npos)
      << "tone's tag\n" << parameters << "\n" << desk;
  EXPECT_NE(desk.find(">;tag=" + tag("from-tag")), std::string::npos) << "the desk phone's own tag\n" << desk;
  EXPECT_EQ(parameters.find("early-only"), std::string::npos) << "the call talks: " << parameters;
}

TEST(DeskPhoneThroughTheSandbox, ACallDialledWithTheDeskPhoneChosenRunsThereAndIsListed) {
  DeskPhoneProgram r(L"Standard2");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  ASSERT_TRUE(r.Dial("tone"));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Create CTI Call from device desk-1"); }, 20s)) << session.Log();
  EXPECT_FALSE(session.Logged("Create Local Call")) << "nothing is called from the program";
  // The desk phone calls tone, which answers; the server reports the call.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Adding call with callid: "); }, 30s))
      << session.Log() << sandbox.Logs();
  // A call of the desk phone brings no tab forward: the calls tab (the
  // strip's second) shows it.
  ASSERT_TRUE(r.ShowCallsTab()) << session.Log();
  r.Screenshot("sandbox-desk-phone-call-in-calls-tab");
  ASSERT_TRUE(r.HangUp()) << session.Log() << sandbox.Logs();
}

// The attendant's view: the desk phone calls the queue, where the call
// waits; the call stands in the calls pane and the queue under "Groups"
// counts it.
TEST(DeskPhoneThroughTheSandbox, TheAttendantsViewShowsTheCallAndTheQueueItWaitsIn) {
  DeskPhoneProgram r(L"Attendant");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  ASSERT_TRUE(r.Dial("queue"));
  const auto waiting = [&] {
    return sandboxtest::ReadFile(sandbox.Root() / "logs" / "voicemail.log").find("a caller waits in the queue") !=
           std::string::npos;
  };
  ASSERT_TRUE(WaitFor(waiting, 30s)) << session.Log() << sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Adding call with callid: "); }, 20s)) << session.Log();
  r.Screenshot("sandbox-attendant-view-queue");
  ASSERT_TRUE(r.HangUp()) << session.Log() << sandbox.Logs();
}

// Without call control the desk phone's call comes through the server's
// dialog list: the calls tab lists it under "Remote calls" while its dialog
// names no device of alice's (as it is set up), and the row goes once the
// dialog names her desk phone, one of her own answer places, whose calls
// the notices offer to move here. A call of another device does not bring
// the calls forward by itself.
TEST(DeskPhoneThroughTheSandbox, ACallOfTheDeskPhoneIsListedAsARemoteCallWithoutCallControl) {
  // The attendant's view: its calls pane is always in sight.
  DeskPhoneProgram r(L"Attendant", false);
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  // The call from its start: placed before the list of her calls had
  // answered, it came in the list's first document already talking on her
  // desk phone, and its set-up was never seen.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("RemoteCallManager: the call list answered"); }, 30s))
      << session.Log();
  const sandboxtest::Outcome call = sandbox.Script("device-call");
  ASSERT_EQ(call.status, 0) << call.output;
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Remote Call Created"); }, 30s))
      << session.Log() << sandbox.Logs();
  // (The notices' item of the call logs "Handle Call Updated" a moment
  // before the list adds the row: a wait that ended on that line read the
  // log too early.)
  ASSERT_TRUE(WaitFor([&] { return session.Logged("CallListWindow::AddRemoteCall: Call: "); }, 20s))
      << session.Log();
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Remote call row removed"); }, 20s)) << session.Log();
  r.Screenshot("sandbox-desk-phone-call-as-remote-call");
  EXPECT_EQ(sandbox.Script("device-hangup").status, 0);
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Handle Remote Call Terminated"); }, 20s)) << session.Log();
}

// The list of alice's calls on her devices is a subscription to her
// dialog state at the server (here one without call control of its own:
// the desk phone's calls are known by their dialogs alone). A server that
// lost it refuses its refresh (481): the list is gone, and the desk phone's
// call with it; the program subscribes again by itself 30 s later, alice
// signed in all along, and the call is back from the server's full state,
// with its notice's "Move here": kamailio names the dialog's tags only
// while it rings, and the call came back with what its dialog named
// before. Pressing it calls tone with a Replaces of the desk phone's
// dialog. The list stayed away until the next sign-in. The subscriptions
// last 20 s here, so that a refresh comes within seconds.
TEST(DeskPhoneThroughTheSandbox, TheRemoteCallListComesBackByItselfAfterTheServerLostIt) {
  DeskPhoneProgram r(L"Attendant", false, {},
                     "VOZERUDIV_SANDBOX_SUBSCRIPTION_S=20 VOZERUDIV_SANDBOX_CALL_CONTROL=classic");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  const std::string listed = "Handle Remote Call Created: ";
  const std::string gone = "Handle Remote Call Terminated: ";
  const std::string notice = "Live aid notice shown: You are currently speaking on your Alice's desk phone";
  ASSERT_EQ(sandbox.Script("device-call").status, 0);
  ASSERT_TRUE(WaitFor([&] { return r.Count(listed) == 1 && session.Logged(notice); }, 30s))
      << session.Log() << sandbox.Logs();
  r.Screenshot("sandbox-desk-phone-call-listed-first");

  const std::size_t lost = session.Log().size();
  ASSERT_EQ(sandbox.Script("dialog-fault 481").status, 0);
  ASSERT_TRUE(WaitFor([&] { return session.Logged("The remote-call list ended (481); asked for again in 30 s"); }, 40s))
      << session.Log() << sandbox.Logs();
  EXPECT_TRUE(WaitFor([&] { return r.Count(gone) == 1; })) << session.Log();
  ASSERT_EQ(sandbox.Script("dialog-fault none").status, 0);
  r.Screenshot("sandbox-desk-phone-call-list-lost");

  ASSERT_TRUE(WaitFor([&] { return r.Count(listed) == 2; }, 60s)) << session.Log() << sandbox.Logs();
  EXPECT_FALSE(session.Logged("StoppingServices::StoppingServices::OnEntry")) << "alice stayed signed in\n"
                                                                                << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Log().find(notice, lost) != std::string::npos; })) << session.Log();
  r.Screenshot("sandbox-desk-phone-call-listed-again");

  std::size_t pressed = 0;
  const std::string callId = MoveHereByThePickUp(r, pressed);
  ASSERT_FALSE(callId.empty()) << "the call came back without its pick-up\n" << session.Log().substr(lost);
  ExpectReplacesOfTheDeskPhonesDialog(r, callId);
  EXPECT_TRUE(WaitFor([&] { return session.Log().find("Handle Local Call Created: ", pressed) != std::string::npos; }))
      << session.Log().substr(pressed);
  // The desk phone's call ends with the pick-up.
  EXPECT_TRUE(WaitFor([&] { return r.Count(gone) == 2; }, 20s)) << session.Log();
  r.Screenshot("sandbox-desk-phone-call-picked-up");
}

// A server without call control of its own (its older one, which alice
// has not turned on here) knows the desk phone's talking call by its
// dialog alone, whose desk phone side it names by its answer place type
// ("aptype=desktop", one of alice's answer places): the call has no
// "Remote calls" row but one notice, "You are currently speaking on your
// Alice's desk phone", with "Move here". That is the dialog's pick-up: it
// calls the party the desk phone talks to (tone) with a Replaces of the
// desk phone's dialog (its Call-ID, tone's tag as to-tag and the desk
// phone's as from-tag), and the call is this program's.
TEST(DeskPhoneThroughTheSandbox, MoveHereOfTheOwnDeskPhonesCallPicksItUpWithoutCallControl) {
  DeskPhoneProgram r(L"Attendant", false, {}, "VOZERUDIV_SANDBOX_CALL_CONTROL=classic");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  ASSERT_EQ(sandbox.Script("device-call").status, 0);
  const std::string notice = "Live aid notice shown: You are currently speaking on your Alice's desk phone";
  ASSERT_TRUE(WaitFor([&] { return session.Logged(notice); }, 30s)) << session.Log() << sandbox.Logs();
  EXPECT_EQ(SpeakingOnNotices(session.Log()), 1u) << session.Log();
  r.Screenshot("sandbox-desk-phone-own-call-move-here");
  std::size_t pressed = 0;
  const std::string callId = MoveHereByThePickUp(r, pressed);
  ASSERT_FALSE(callId.empty()) << session.Log() << sandbox.Logs();
  // Listed while the dialog was set up (no device named yet), the row left
  // as soon as the dialog named the desk phone's answer place.
  EXPECT_EQ(r.Count("CallListWindow::AddRemoteCall: Call: "), r.Count("Remote call row removed"))
      << "a call on her own desk phone has no \"Remote calls\" row\n" << session.Log();
  ExpectReplacesOfTheDeskPhonesDialog(r, callId);
  EXPECT_TRUE(WaitFor([&] { return session.Log().find("Handle Local Call Created: ", pressed) != std::string::npos; }))
      << session.Log().substr(pressed);
  // The desk phone's call is over: its notice goes with its dialog.
  EXPECT_TRUE(WaitFor([&] { return SpeakingOnNotices(session.Log()) == 0; }, 20s)) << session.Log().substr(pressed);
  ASSERT_TRUE(r.ShowCallsTab()) << session.Log();
  r.Screenshot("sandbox-desk-phone-own-call-picked-up");
}

// With the server's call control the desk phone's call is known twice: to
// the call control, which moves it here itself (a notice of its own, the
// monitored row's with call control on), and by its dialog on alice's own
// answer place. The call has one notice, the call control's: its "Move
// here" asks the server to move the call to this program's device.
TEST(DeskPhoneThroughTheSandbox, TheDeskPhonesCallHasOneMoveHereNoticeTheServersCallControls) {
  for (const bool callControl : {true, false}) {
    SCOPED_TRACE(callControl ? "call control on" : "call control off");
    DeskPhoneProgram r(L"Attendant", callControl);
    auto& session = r.session;
    auto& sandbox = r.sandbox;
    ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
    ASSERT_EQ(sandbox.Script("device-call").status, 0);
    // Once both have reported the call and a notice is up after the
    // server's report (which looks at the dialog's item again: its notice,
    // up first, goes then, and the server's own comes a moment later), or
    // as soon as it has two notices. A dialog the program first heard of
    // talking, on a busy machine, names no tags and offers no pick-up: it
    // never says it left its notice to the server's. Read between the
    // dialog's notice going and the server's coming, the count was 0.
    ASSERT_TRUE(WaitFor([&] {
      const std::string log = session.Log();
      const std::size_t reported = log.find("Handle CTI Call Created : ");
      return SpeakingOnNotices(log) >= 2 ||
             (reported != std::string::npos && session.Logged("Handle Remote Call Created") &&
              SpeakingOnNotices(log.substr(reported)) >= 1);
    }, 30s)) << session.Log() << sandbox.Logs();
    EXPECT_EQ(SpeakingOnNotices(session.Log()), 1u) << session.Log();
    r.Screenshot(callControl ? "sandbox-desk-phone-one-notice-call-control-on"
                             : "sandbox-desk-phone-one-notice-call-control-off");
    ASSERT_TRUE(ClickNoticeAction(session, r.window, "Move here")) << session.Log();
    const auto server = [&] { return sandboxtest::ReadFile(sandbox.Root() / "logs" / "configuration.log"); };
    const std::regex asked("POST /api/call/control/v1/move/127\\.0\\.0\\.1/alice/\\S+/vozerudiv-1");
    EXPECT_TRUE(WaitFor([&] { return std::regex_search(server(), asked); }, 20s)) << server();
    EXPECT_FALSE(session.Logged("RemoteCallChannel::PickUp: ")) << "the server's own move, not the dialog's";
  }
}

// With the remote-call sound on, the desk phone's call (one of another
// device) is announced with "remote_call.wav" on the sound output.
TEST(DeskPhoneThroughTheSandbox, ARemoteCallIsAnnouncedWithItsSoundWhenTheSettingIsOn) {
  DeskPhoneProgram r(L"Attendant", false, {{L"/notifications/remote-calls-sound", L"1"}});
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  const fs::path played = session.Scratch() / "tones.wav";
  EXPECT_FALSE(fs::exists(played)) << "nothing played before the call";
  const sandboxtest::Outcome call = sandbox.Script("device-call");
  ASSERT_EQ(call.status, 0) << call.output;
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Remote Call Created"); }, 30s))
      << session.Log() << sandbox.Logs();
  EXPECT_TRUE(WaitFor([&] { return fs::exists(played) && fs::file_size(played) > 44; })) << session.Log();
  EXPECT_TRUE(session.Logged("Play remote call sound remote_call.wav")) << session.Log();
  EXPECT_FALSE(session.Logged("AlertHandler::PlayRemoteCallSound, ")) << session.Log();
  EXPECT_EQ(sandbox.Script("device-hangup").status, 0);
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Stop remote call sound"); }, 20s)) << session.Log();
}

// Without call control the desk phone's call has its notice, "You are
// currently speaking on your ... desk phone", with "Move here". A server
// that knows no device of this program refuses the move (409):
// the notice says so where the user clicked, and keeps "Move here"; when
// the call ends on the desk phone, the notice goes with it.
TEST(DeskPhoneThroughTheSandbox, AMoveTheServerRefusesIsToldInTheNoticeThatGoesWithTheCall) {
  DeskPhoneProgram r(L"Attendant", false, {}, "VOZERUDIV_SANDBOX_PROGRAM_DEVICE=unlisted");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  const sandboxtest::Outcome call = sandbox.Script("device-call");
  ASSERT_EQ(call.status, 0) << call.output;
  // The move is the server's: its notice, laid out once the server has
  // reported the call (the dialog's, which may come first, is a pick-up).
  const std::string moveHere = "Live aid action \"Move here\"";
  ASSERT_TRUE(WaitFor([&] {
    const std::string log = session.Log();
    const std::size_t reported = log.find("Handle CTI Call Created : ");
    return reported != std::string::npos && NewestSpot(log.substr(reported), moveHere).has_value();
  }, 30s)) << session.Log() << sandbox.Logs();
  const std::size_t before = session.Log().size();
  ASSERT_TRUE(ClickNoticeAction(session, r.window, "Move here")) << session.Log();
  const auto loggedSince = [&](const std::string& text) {
    return session.Log().find(text, before) != std::string::npos;
  };
  ASSERT_TRUE(WaitFor([&] { return loggedSince("Move call failed with response code: 409"); }, 20s))
      << session.Log() << sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] {
    return loggedSince("Live aid notice shown: You are currently speaking on your") &&
           loggedSince("The call could not be moved here.[Move here]");
  })) << session.Log();
  r.Screenshot("sandbox-desk-phone-move-refused");
  EXPECT_EQ(sandbox.Script("device-hangup").status, 0);
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle CTI Call Terminated"); }, 20s)) << session.Log();
  EXPECT_TRUE(WaitFor([&] { return session.Logged("The notice of the call on another device is gone"); }))
      << session.Log();
  r.Screenshot("sandbox-desk-phone-move-refused-call-ended");
}

// With call control on, the desk phone's call runs under "Monitored calls"
// and the notices offer "Move here": the server is asked to move the call
// to this program's device (not to the desk phone it is on), whose address
// rings the program alone; the call rings here and nothing says the move
// failed.
TEST(DeskPhoneThroughTheSandbox, MoveHereHasTheServerBringTheDeskPhonesCallToThisProgram) {
  DeskPhoneProgram r(L"Attendant");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  ASSERT_TRUE(r.DeskPhoneCalls()) << session.Log() << sandbox.Logs();
  const std::string moveHere = "Live aid action \"Move here\"";
  ASSERT_TRUE(WaitFor([&] { return NewestSpot(session.Log(), moveHere).has_value(); }, 30s))
      << session.Log() << sandbox.Logs();
  r.Screenshot("sandbox-desk-phone-move-here-offered");
  const std::size_t before = session.Log().size();
  ASSERT_TRUE(ClickNoticeAction(session, r.window, "Move here")) << session.Log();
  const auto server = [&] { return sandboxtest::ReadFile(sandbox.Root() / "logs" / "configuration.log"); };
  const std::regex asked("POST /api/call/control/v1/move/127\\.0\\.0\\.1/alice/\\S+/vozerudiv-1");
  ASSERT_TRUE(WaitFor([&] { return std::regex_search(server(), asked); }, 20s)) << server();
  EXPECT_EQ(server().find("/desk-1?"), server().rfind("/desk-1?")) << "not moved to the desk phone it is on";
  // On the wire: the call is sent on to the program's address, and rings here.
  ASSERT_TRUE(WaitFor([&] { return session.Log().find("Handle Local Call Created: ", before) != std::string::npos; },
                      30s))
      << session.Log() << sandbox.Logs();
  r.Screenshot("sandbox-desk-phone-moved-here");
  const std::string since = session.Log().substr(before);
  EXPECT_EQ(since.find("Move call failed with response code"), std::string::npos) << since;
  EXPECT_EQ(since.find("(Move failed)"), std::string::npos) << since;
}

// With call control on, the desk phone's call is reported by the server's
// call control and by its dialog list: it has its one row, under
// "Monitored calls", and none under "Remote calls".
TEST(DeskPhoneThroughTheSandbox, TheDeskPhonesCallHasOneRowWithCallControl) {
  DeskPhoneProgram r(L"Attendant");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  ASSERT_TRUE(r.DeskPhoneCalls()) << session.Log() << sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Remote Call Created"); }, 30s))
      << session.Log() << sandbox.Logs();
  // Whichever report came first, no remote row stays.
  EXPECT_TRUE(WaitFor([&] {
    return session.Logged("Handle CTI Call Created : ") &&
           r.Count("CallListWindow::AddRemoteCall: Call: ") == r.Count("Remote call row removed");
  }, 20s)) << session.Log();
  r.Screenshot("sandbox-desk-phone-call-one-row");
  EXPECT_EQ(r.Count("Monitored call row removed"), 0u) << session.Log();
  EXPECT_EQ(sandbox.Script("device-hangup").status, 0);
}

// bob calls alice with call control on: the call rings here and on the desk
// phone at once. It has one row, this program's, with its notice "Bob
// Sandbox is calling."; the desk phone's report gives it no second row.
TEST(DeskPhoneThroughTheSandbox, ACallRingingHereAndOnTheDeskPhoneIsShownOnce) {
  DeskPhoneProgram r(L"Attendant");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  auto env = sandbox.Env();
  const std::string command =
      sandbox.SignInCommand("bob", sandbox.Password("bob"), env["VOZERUDIV_SANDBOX_TRUST"], 25, "--call sip:alice@127.0.0.1");
  auto caller = std::async(std::launch::async, [command] { return sandboxtest::Shell(command); });
  const std::regex ringing("Handle Call State Changed: [0-9]+ Ringing\\|");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(ringing, scanned); }, 30s))
      << session.Log() << sandbox.Logs();
  // The desk phone's report of the same call.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle CTI Call Updated : "); }, 30s))
      << session.Log() << sandbox.Logs();
  // Whichever came first, the desk phone's row does not stay.
  EXPECT_TRUE(WaitFor([&] {
    return session.Logged("because callId is a known call") &&
           r.Count("Adding call with callid: ") == r.Count("Monitored call row removed");
  }, 20s)) << session.Log();
  r.Screenshot("sandbox-call-ringing-here-and-on-the-desk-phone");
  // The one row's notice (the desk phone's row, had it stayed, would post a
  // second one beside it).
  EXPECT_TRUE(session.Logged("Live aid notice shown: Bob Sandbox is calling.")) << session.Log();
  caller.wait();
}

// "vozerudiv tel:echo" with the desk phone chosen: the desk phone calls
// echo, and the line "Call request: tel:echo" goes when that call ends.
TEST(DeskPhoneThroughTheSandbox, TheCallRequestLineGoesWhenTheDeskPhonesCallEnds) {
  DeskPhoneProgram r(L"Standard2");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  Program request(session, std::vector<std::string>{"tel:echo"});
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Call request: tel:echo"); }, 20s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Create CTI Call from device desk-1"); }, 20s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Adding call with callid: "); }, 30s))
      << session.Log() << sandbox.Logs();
  r.Screenshot("sandbox-desk-phone-call-request");
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  ASSERT_TRUE(r.HangUp()) << session.Log() << sandbox.Logs();
  EXPECT_TRUE(WaitFor([&] { return session.Logged("The call request line goes"); }, 20s)) << session.Log();
  r.Screenshot("sandbox-desk-phone-call-request-ended");
}

// The older call control: Call with lists alice's answer places. The desk
// phone chosen there in the window's Call menu makes the next call: the
// server's click to call has it dial "tone", the notice says "Calling with
// Alice's desk phone", and nothing is called from the program; the desk
// phone's call is then one of alice's calls on another device.
TEST(DeskPhoneThroughTheSandbox, CallWithTheDeskPhoneHasTheServerCallFromIt) {
  DeskPhoneProgram r(L"Standard2", false, {}, "VOZERUDIV_SANDBOX_CALL_CONTROL=classic");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  ASSERT_TRUE(r.CallWith(0));  // Alice's desk phone
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Calls are made with Alice's desk phone (desktop)"); }))
      << session.Log();
  ASSERT_TRUE(r.Dial("tone"));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Create Remote Call from desktop"); }, 20s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Live aid notice shown: Calling with Alice's desk phone"); }))
      << session.Log();
  const auto server = [&] { return sandboxtest::ReadFile(sandbox.Root() / "logs" / "configuration.log"); };
  ASSERT_TRUE(WaitFor([&] {
    return server().find("click to call from sip:alice@127.0.0.1;aptype=desktop to sip:tone@127.0.0.1") !=
           std::string::npos;
  })) << server();
  // The desk phone calls tone; the server's dialog list reports its call.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("CallListWindow::AddRemoteCall: Call: "); }, 30s))
      << session.Log() << sandbox.Logs();
  r.Screenshot("sandbox-call-with-desk-phone");
  // The calls tab (the strip's second) lists the desk phone's call.
  ASSERT_TRUE(r.ShowCallsTab()) << session.Log();
  r.Screenshot("sandbox-call-with-desk-phone-remote-call");
  EXPECT_FALSE(session.Logged("Create Local Call")) << "nothing is called from the program";
  EXPECT_FALSE(session.Logged("Failed to setup the call")) << session.Log();
}

// The older call control: the audio strip's device button shows this
// computer, then the answer place chosen in the window's Call > Call with.
TEST(DeskPhoneThroughTheSandbox, TheDeviceButtonShowsThePlaceChosenInCallWith) {
  DeskPhoneProgram r(L"Standard2", false, {}, "VOZERUDIV_SANDBOX_CALL_CONTROL=classic");
  auto& session = r.session;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Call control button: Call Using Vozerudiv"); })) << session.Log();
  ASSERT_TRUE(r.CallWith(0));  // Alice's desk phone
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Call control button: Call Using Desktop phone"); }))
      << session.Log();
  r.Screenshot("sandbox-classic-device-button-desk-phone");
}

// A place the server cannot call from: alice's mobile. The server refuses
// the click to call; the window says "Failed to setup the call", the
// calling notice goes, and nothing is called from the program instead.
TEST(DeskPhoneThroughTheSandbox, CallWithAPlaceTheServerRefusesIsToldInTheWindow) {
  DeskPhoneProgram r(L"Standard2", false, {}, "VOZERUDIV_SANDBOX_CALL_CONTROL=classic");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  ASSERT_TRUE(r.CallWith(1));  // Alice's mobile
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Calls are made with Alice's mobile (mobile)"); }))
      << session.Log();
  ASSERT_TRUE(r.Dial("tone"));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle RemoteCallSetupRequestDone 404"); }, 20s))
      << session.Log() << sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Live aid notice shown: Failed to setup the call"); }))
      << session.Log();
  EXPECT_TRUE(session.Logged("Error: Received an http error message: 404")) << session.Log();
  r.Screenshot("sandbox-call-with-refused");
  EXPECT_FALSE(session.Logged("Create Local Call")) << "nothing is called from the program instead";
}

// Another program of the session asks for a call from the desk phone over
// the remote-control object: the server is asked (the answer is true), the
// desk phone dials echo, and the window says "Calling with ...".
TEST(DeskPhoneThroughTheSandbox, AProgramOfTheSessionCallsFromTheDeskPhone) {
  DeskPhoneProgram r(L"Standard2", false, {}, "VOZERUDIV_SANDBOX_CALL_CONTROL=classic");
  auto& session = r.session;
  auto& sandbox = r.sandbox;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << sandbox.Logs();
  EXPECT_EQ(OutputOf("gdbus call --session --dest com.brisol.VozeRudiv.Instance --object-path "
                     "/com/brisol/VozeRudiv/AppRemote --method "
                     "com.brisol.VozeRudiv.AppRemote1.PlaceCallUsingAnswerPlace 'echo' 'desktop' 2>&1"),
            "(true,)\n");
  const auto server = [&] { return sandboxtest::ReadFile(sandbox.Root() / "logs" / "configuration.log"); };
  ASSERT_TRUE(WaitFor([&] {
    return server().find("click to call from sip:alice@127.0.0.1;aptype=desktop to sip:echo@127.0.0.1") !=
           std::string::npos;
  })) << server() << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Live aid notice shown: Calling with Alice's desk phone"); }))
      << session.Log();
  EXPECT_FALSE(session.Logged("Create Local Call")) << "nothing is called from the program";
}

}  // namespace
