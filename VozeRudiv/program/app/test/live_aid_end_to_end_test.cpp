// The live aid panel of the real program, signed in at kamailio: notices a
// user meets are on the screen, and their actions work when clicked with
// the real pointer. The program logs where each link of the panel is
// ("Live aid action "<label>" at x,y", screen coordinates) whenever the
// list changes; the tests click the newest spot of a label.
#include <csignal>
#include <ctime>
#include <regex>

#include <gtest/gtest.h>

// Before the X11 headers of the fixture, whose None clashes with the
// stack's names.
#include "engine/subscription/presentity_subscription.h"
#include "engine/subscription/test/presence_rig.h"

// After the stack's headers (above): the fixture brings X11's.
#include "calls_fixture.h"
#include "glib_loop.h"
#include "sipp_peer.h"
#include "support/test_pki.h"

namespace {

using namespace callstest;

class LiveAidEndToEnd : public CallsEndToEnd {
 protected:
  // The newest screen spot the program logged for `what` ("<what> at x,y";
  // `what` holds no pattern characters).
  std::optional<std::pair<int, int>> NewestSpot(const std::string& what) const {
    return callstest::NewestSpot(session.Log(), what);
  }
  void ClickSpot(const std::string& what) { ASSERT_TRUE(ClickNewestSpot(session, window, what)) << session.Log(); }
  // The panel's link with that label.
  std::optional<std::pair<int, int>> SpotOf(const std::string& label) const {
    return NewestSpot("Live aid action \"" + label + "\"");
  }
  void ClickLink(const std::string& label) { ClickSpot("Live aid action \"" + label + "\""); }
};

// The user left the program in the attendant view, which the server no
// longer offers: once signed in, the configuration asks for a restart, and
// "Restart now" brings the main window back in the standard view, which is
// remembered.
class ViewRestartEndToEnd : public LiveAidEndToEnd {
 protected:
  ViewRestartEndToEnd() {
    // A returning user: an earlier document left its mirrors.
    extraSettings = {{L"/general/view", L"Attendant"}, {L"/configuration/logapi2", L"0"}};
    configurationSettings = "<attendant-view enabled=\"false\"/>";
  }
};

TEST_F(ViewRestartEndToEnd, AViewTheServerNoLongerOffersIsLeftForTheStandardViewOnRestart) {
  const std::string notice = "must be restarted for changes to take effect.[Restart now]";
  ASSERT_TRUE(WaitFor([&] { return session.Logged(notice); }, 30s)) << session.Log();
  EXPECT_TRUE(session.Logged("Starting view: Attendant. Current: ")) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return SpotOf("Restart now").has_value(); })) << session.Log();
  Screenshot("view-restart-e2e-notice");
  // The click closes the window: no moving away over it afterwards.
  const auto spot = SpotOf("Restart now");
  const auto presenceLinks = [&] { return Count(session.Log(), "Live aid action \"Set your presence\""); };
  const std::size_t linksBefore = presenceLinks();
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(spot->first), std::to_string(spot->second), "click", "1"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Starting view: Standard2. Current: "); }, 30s)) << session.Log();
  EXPECT_TRUE(session.Logged("Handle click on restart")) << session.Log();
  // The new window, laid out (its panel tells where its links are), without
  // the notice.
  ASSERT_TRUE(WaitFor([&] {
    return Count(session.Log(), "Main window shown") == 2 && session.Logged("Change layout to 1") &&
           presenceLinks() > linksBefore && window.FindOf(program->Pid());
  })) << session.Log();
  Screenshot("view-restart-e2e-standard");
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitForExit(), 0);
  EXPECT_EQ(session.Stored(L"/general/view"), L"Standard2");
}

// Nobody is registered as "nobody": kamailio answers 404, the panel says
// why and offers Retry, and Retry calls again (and fails again the same way).
TEST_F(LiveAidEndToEnd, ACallToAnUnknownUserShowsWhyAndItsRetryCallsAgain) {
  Dial("nobody");
  const std::string notice = "Live aid notice shown: The user is unknown[Retry]";
  ASSERT_TRUE(WaitFor([&] { return session.Logged(notice); }, 30s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return SpotOf("Retry").has_value(); })) << session.Log();
  Screenshot("live-aid-e2e-unknown-user");
  ClickLink("Retry");
  EXPECT_TRUE(WaitFor([&] { return Count(session.Log(), notice) == 2; }, 30s)) << session.Log();
}

// A call put on hold shows its notice; the notice's Resume resumes it (a
// re-INVITE that sipp acknowledges).
TEST_F(LiveAidEndToEnd, AHeldCallsNoticeResumesIt) {
  sipfixture::SippPeer caller("uac_call_held_by_callee.xml",
                              {"-s", "alice", "127.0.0.1:" + std::to_string(kamailio.TcpPort())});
  ASSERT_TRUE(WaitForRinging()) << caller.Messages() << caller.Errors();
  Key("Return");
  ASSERT_TRUE(WaitFor([&] { return caller.Messages().find("SIP/2.0 200 OK") != std::string::npos; }))
      << caller.Messages() << session.Log();
  const auto acks = [&] { return Count(caller.Messages(), "ACK sip:"); };
  Key("ctrl+p");
  ASSERT_TRUE(WaitFor([&] { return acks() >= 3; })) << caller.Messages();
  const std::regex held("Live aid notice shown: [^\n]* on hold\\[Resume\\]");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(held, scanned); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return SpotOf("Resume").has_value(); })) << session.Log();
  Screenshot("live-aid-e2e-on-hold");
  ClickLink("Resume");
  ASSERT_TRUE(WaitFor([&] { return acks() >= 4; })) << caller.Messages() << session.Log();
  EXPECT_EQ(Count(caller.Messages(), "a=inactive"), 2u) << "the resume offers media again";
  Key("ctrl+h");
  ASSERT_TRUE(WaitFor([&] { return !caller.Running(); }, 30s)) << caller.Messages();
  EXPECT_TRUE(caller.Passed()) << caller.Messages() << caller.Errors();
}

}  // namespace

namespace {

using namespace callstest;

// The password expires soon: the notice's link opens the user's profile
// page (the configuration's) in the desktop's browser, here an xdg-open
// that writes down what it was given.
class PasswordNoticeEndToEnd : public LiveAidEndToEnd {
 protected:
  PasswordNoticeEndToEnd() {
    userInfo = "<password-expire-date>2099-01-01T00:00:00Z</password-expire-date>"
               "<password-expire-warning-date>2000-01-01T00:00:00Z</password-expire-warning-date>";
    configurationSettings = "<user-profile-url>" + server.Url("/profile") + "</user-profile-url>";
    fs::create_directories(bin);
    std::ofstream((bin / "xdg-open").string()) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened.string()
                                               << "'\n";
    fs::permissions(bin / "xdg-open", fs::owner_all);
    session.extraEnvironment.push_back("PATH=" + bin.string() + ":" + std::getenv("PATH"));
  }
  std::string Opened() const {
    std::ifstream in(opened.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path bin = session.Scratch() / "bin";
  fs::path opened = session.Scratch() / "opened.txt";
};

TEST_F(PasswordNoticeEndToEnd, TheExpiryNoticesLinkOpensTheUsersProfilePage) {
  ASSERT_TRUE(WaitFor([&] { return SpotOf("Click to change your password").has_value(); }, 30s)) << session.Log();
  Screenshot("live-aid-e2e-password-expiry");
  ClickLink("Click to change your password");
  EXPECT_TRUE(WaitFor([&] { return Opened().find(server.Url("/profile")) != std::string::npos; }))
      << Opened() << session.Log();
}

// The registrar goes away: the panel says the connection was lost and when
// the program tries again; once registered again the notice goes.
TEST_F(LiveAidEndToEnd, ALostRegistrarIsToldWithItsRetryAndClearedOnceRegisteredAgain) {
  kamailio.Stop();
  // The failed sign-in after the loss: the panel's line says where, that
  // nobody took the connection (not the stack's own "503 Service
  // Unavailable", which reads as the registrar's answer) and when the
  // program tries again; while a retry is due it is no "Sign in failed".
  const std::regex retry(
      "Network state notice: Connecting, please wait \\.\\.\\. / Cannot reach [^\n]*\\(the connection was refused\\) "
      "Retrying in [0-9]+ s\\.");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(retry, scanned); }, 60s)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return SpotOf("Sign in").has_value() && SpotOf("more...").has_value(); }))
      << session.Log();
  Screenshot("live-aid-e2e-registrar-lost");
  const std::size_t before = session.Log().size();
  kamailio.Start();
  // The program's own retry brings it back, however long its wait.
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("alice@127.0.0.1").size() == 1; }, 180s))
      << session.Log().substr(before);
  EXPECT_TRUE(WaitFor([&] {
    // The last word on the state is a removal: nothing is left to say.
    const std::string after = session.Log().substr(before);
    const std::size_t removed = after.rfind("Live aid notice removed: ");
    const std::size_t state = after.rfind("Network state notice: ");
    return removed != std::string::npos && (state == std::string::npos || state < removed);
  })) << session.Log().substr(before);
  Screenshot("live-aid-e2e-registered-again");
}

}  // namespace

namespace {

using namespace callstest;

// A configuration server the program cannot use keeps the user out: the
// panel's line says where and when it tries again, and its "more..." says
// what went wrong with the server in the words of each kind of failure.
TEST(ConfigurationNoticeEndToEnd, EachKindOfServerFailureIsNamedBehindMore) {
  testsupport::TempDir pkiFolder;
  testsupport::TestPki pki(pkiFolder.Path());
  struct Row {
    const char* what;
    std::optional<testsupport::FakeServer::Tls> tls;
    bool listening;
    bool trustTheTestsCa;
    std::string answer;  // the document's body; empty: not asked for
    std::string line;    // part of the notice's line
    std::string more;
  };
  const Row rows[] = {
      {"refused", std::nullopt, false, false, "", "Cannot reach 127.0.0.1:", "Can't connect to configuration server"},
      {"garbage", std::nullopt, true, false, "this is no configuration", "could not be read",
       "Invalid configuration file obtained from server"},
      {"unknown-issuer", testsupport::FakeServer::Tls{pki.ForeignCert(), pki.ForeignKey()}, true, false, "",
       "is not trusted", "Security alert: Unable to verify configuration server"},
      {"another-servers-certificate", testsupport::FakeServer::Tls{pki.ElsewhereCert(), pki.ElsewhereKey()}, true,
       true, "", "(the certificate does not name the server)",
       "Security alert: Invalid configuration server certificate"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Session session(TheTestsBus(), false);
    testsupport::FakeServer server(session.Scratch(), row.tls);
    if (!row.answer.empty()) server.Script("GET", "/vozerudiv/userinfo.xml", testsupport::FakeAnswer(200, row.answer));
    server.SetListening(row.listening);
    if (row.trustTheTestsCa) session.extraEnvironment.push_back("SSL_CERT_FILE=" + pki.CaCert().string());
    session.StoreAliceActivatedAt(server.Url(""));
    Program program(session, {});
    ASSERT_TRUE(WaitFor([&] {
      return session.Logged("Network state notice: Not signed in / ") || program.ExitCode();
    }, 30s)) << session.Log();
    EXPECT_TRUE(session.Logged(row.line)) << session.Log();
    X11Window window;
    ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()); })) << session.Log();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
    ASSERT_TRUE(ClickNewestSpot(session, window, "Live aid action \"more...\"")) << session.Log();
    EXPECT_TRUE(WaitFor([&] { return session.Logged("Live aid more info shown: " + row.more); })) << session.Log();
    SaveStillPicture(window.Area(), std::string("live-aid-e2e-configuration-") + row.what);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
  }
}

// A configuration server that asks, with one 503, to be left alone for a
// day: the program waits 10 minutes at most, the panel's line says when
// the next try is (the minute 10 minutes on) and the status line offers
// "Try now", which fetches at once. Before, the user stayed signed out
// for the day ("Retrying in 86400 s.").
TEST(ConfigurationNoticeEndToEnd, ADayOfRetryAfterIsToldAsTheNextTryWithTryNow) {
  Session session(TheTestsBus(), false);
  testsupport::FakeServer server(session.Scratch());
  server.Script("GET", "/vozerudiv/userinfo.xml", testsupport::FakeAnswer(503).Header("Retry-After", "86400"));
  session.StoreAliceActivatedAt(server.Url(""));
  const auto fetches = [&server] {
    std::size_t n = 0;
    for (const auto& request : server.Requests()) n += request.path.rfind("/vozerudiv/userinfo.xml", 0) == 0 ? 1 : 0;
    return n;
  };
  // The minutes the next try may be shown at: 10 minutes from before the
  // program asked to after it said so.
  const auto minuteOf = [](std::time_t at) {
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", std::localtime(&at));
    return std::string(text);
  };
  const std::time_t before = std::time(nullptr);
  Program program(session, {});
  const std::regex told("Network state notice: Not signed in / [^\n]*answered with an error\\.[^\n]* Next try at "
                        "([0-9]{2}:[0-9]{2})\\.");
  std::smatch found;
  ASSERT_TRUE(WaitFor([&] {
    const std::string log = session.Log();
    return std::regex_search(log, found, told) || program.ExitCode();
  }, 30s)) << session.Log();
  const std::string shown = found[1].str();
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(shown == minuteOf(before + 600) || shown == minuteOf(after + 600)) << shown;
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()); })) << session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  SaveStillPicture(window.Area(), "live-aid-e2e-next-try");
  const std::size_t asked = fetches();
  ASSERT_TRUE(ClickNewestSpot(session, window, "Live aid action \"Try now\"")) << session.Log();
  EXPECT_TRUE(WaitFor([&] { return fetches() > asked; }, 10s)) << "Try now fetched nothing\n" << session.Log();
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
}

// alice's own presence notice in the program: a choice in its menu and a
// note typed into it reach the server's presence resource, which publishes
// them at kamailio, and bob, watching alice there, sees them.
class OwnPresenceEndToEnd : public LiveAidEndToEnd {
 protected:
  OwnPresenceEndToEnd() {
    userSettings =
        "<activities><activity id=\"available\" default=\"true\" available=\"1\">Available</activity>"
        "<activity id=\"busy\" available=\"0\">Busy</activity><activity id=\"away\" available=\"0\">Away"
        "</activity></activities><features><feature><name>presenceUntilNextWorkingDay</name><enabled>true</enabled>"
        "</feature></features>";
  }
  void SetUp() override {
    LiveAidEndToEnd::SetUp();
    if (HasFatalFailure()) return;
    server.SetState(R"({"presence": {"publish": {"host": "127.0.0.1", "port": )" +
                    std::to_string(kamailio.TcpPort()) + R"(, "secrets": {"alice": ")" +
                    sipfixture::KamailioPeer::Password() + R"("}}}})");
  }
  // Everything bob was told of alice's presence, joined.
  std::string Watched() const { return watched; }
  // Waits while bob's stack runs (on this thread's loop).
  static bool Pumping(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return testsupport::RunLoopUntil(done, timeout);
  }
  // The menu entry `downs` places down (separators and entries that are
  // off are skipped), taken with Return: the link opens the menu.
  void ChooseFromMenu(const std::string& link, int downs) {
    ClickLink(link);
    for (int i = 0; i < downs; ++i) ASSERT_TRUE(Xdotool({"key", "Down"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
  }

  // bob watches alice at kamailio; what he is told is joined in `watched`.
  void WatchAlice() {
    watch = bob.presence.CreatePresentitySubscription(subscriptiontest::PresenceRig::Aor("alice"), bob.Profile("bob"));
    heard = watch->ConnectOnUpdated([this](const resip::Contents* body) {
      if (!body) return;
      const resip::Data text = body->getBodyData();
      watched += std::string(text.data(), text.size());
    });
  }

  subscriptiontest::PresenceRig bob{kamailio};
  std::string watched;
  std::unique_ptr<mdl::PresentitySubscription> watch;
  mdl::ISubscriptionUsage::UpdatedSignal::Connection heard;
};

TEST_F(OwnPresenceEndToEnd, BusyWithANoteChosenInTheNoticeIsWhatAColleagueSees) {
  WatchAlice();
  // The activity link reads "Set your presence" until the server has told
  // one; the notice is built anew then, and a menu opened on the link before
  // goes with it. Its menu: Edit shortcuts..., Available, Busy, ...
  const std::string activity = "Available";
  ASSERT_TRUE(Pumping([&] { return SpotOf(activity).has_value() && watch->IsOpen(); }, 30s))
      << session.Log() << kamailio.Log();
  Screenshot("own-presence-e2e-signed-in");
  ChooseFromMenu(activity, 3);
  ASSERT_TRUE(Pumping([&] { return Watched().find("<vx:activity>busy</vx:activity>") != std::string::npos; }, 30s))
      << Watched() << session.Log();
  // The server's notice of the change comes back to alice's own notice.
  ASSERT_TRUE(Pumping([&] { return SpotOf("Busy").has_value(); }, 30s)) << session.Log();

  ClickLink("<Enter note>");
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "--", "in a meeting"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  ASSERT_TRUE(Pumping([&] { return Watched().find("<dm:note>in a meeting</dm:note>") != std::string::npos; }, 30s))
      << Watched() << session.Log();
  EXPECT_NE(Watched().rfind("<vx:activity>busy</vx:activity>"), std::string::npos) << "the note keeps the activity";
  Screenshot("own-presence-e2e-busy");
}

// The avatar's mark follows alice's own presence: green while available,
// red once she is busy, as the server tells it back.
TEST_F(OwnPresenceEndToEnd, TheOwnPresenceMovesTheAvatarsMark) {
  // The newest mark the panel drew.
  const auto mark = [this]() -> std::optional<int> {
    const std::string log = session.Log();
    const std::regex drawn("LiveAidPanel::SetAvatarPresence presence:([0-9])");
    std::optional<int> last;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), drawn); it != std::sregex_iterator(); ++it) {
      last = std::stoi((*it)[1]);
    }
    return last;
  };
  ASSERT_TRUE(Pumping([&] { return SpotOf("Available").has_value() && mark() == 1; }, 30s)) << session.Log();
  Screenshot("own-presence-e2e-avatar-available");
  // Its menu: Edit shortcuts..., Available, Busy, ...
  ChooseFromMenu("Available", 3);
  ASSERT_TRUE(Pumping([&] { return SpotOf("Busy").has_value(); }, 30s)) << session.Log();
  ASSERT_TRUE(Pumping([&] { return mark() == 2; }, 30s)) << session.Log();
  Screenshot("own-presence-e2e-avatar-busy");
}

}  // namespace

namespace {

using namespace callstest;

// alice's presence shortcuts, kept by the server: one chosen from her own
// presence menu sets her presence as kamailio's watchers see it; one
// renamed, one added and one deleted in "Edit shortcuts..." are so at the
// server.
class OwnPresenceShortcutsEndToEnd : public OwnPresenceEndToEnd {
 protected:
  OwnPresenceShortcutsEndToEnd() {
    const std::string lunch =
        "<presenceShortcut id=\"s1\"><name>Lunch</name><activityId>away</activityId><durationType>MINUTES"
        "</durationType><durationMinutes>60</durationMinutes><imageId>ic_shortcut_pizza</imageId></presenceShortcut>";
    extraState = R"(, "presenceShortcuts": {"tickets": ["T-alice"], "users": {"127.0.0.1/alice": [)" +
                 testsupport::JsonString(lunch) + "]}}";
  }
  // A row or field of the shortcut dialog.
  std::optional<std::pair<int, int>> DialogSpot(const std::string& what) const {
    return NewestSpot("Presence shortcuts " + what);
  }
  void ClickDialogSpot(const std::string& what) { ClickSpot("Presence shortcuts " + what); }
  // The shortcuts as the server holds them now.
  std::string HeldShortcuts() const {
    const std::string command =
        "curl -s --max-time 20 '" + server.Url("/api/presence/shortcut/127.0.0.1/alice?t=T-alice") + "'";
    return OutputOf(command);
  }
};

TEST_F(OwnPresenceShortcutsEndToEnd, AShortcutFromTheMenuIsWhatAColleagueSeesAndTheDialogsChangesReachTheServer) {
  WatchAlice();
  // Once the server has told the presence (see above) and the program
  // knows the server keeps shortcuts.
  ASSERT_TRUE(Pumping(
      [&] { return SpotOf("Available").has_value() && watch->IsOpen() && session.Logged("Server support shortcuts."); },
      30s))
      << session.Log() << server.Log();
  // Its menu: Lunch : Away, 1 h; Edit shortcuts...; Available, ...
  ChooseFromMenu("Available", 1);
  ASSERT_TRUE(Pumping([&] { return Watched().find("<vx:activity>away</vx:activity>") != std::string::npos; }, 30s))
      << Watched() << session.Log();
  // An hour from now, rounded up to five minutes: an end the server keeps.
  EXPECT_NE(Watched().find("until=\""), std::string::npos) << Watched();
  ASSERT_TRUE(Pumping([&] { return SpotOf("Away").has_value(); }, 30s)) << session.Log();
  Screenshot("own-presence-e2e-shortcut-chosen");

  // "Edit shortcuts...": the dialog lists the server's shortcut; its name
  // changed and saved is what the server keeps.
  ChooseFromMenu("Away", 2);
  X11Window dialog;
  ASSERT_TRUE(WaitFor([&] { return dialog.FindOf(program->Pid(), window.Id(), "Presence shortcuts"); }))
      << session.Log();
  ClickDialogSpot("row \"Lunch\"");
  ClickDialogSpot("field \"Name\"");
  ASSERT_TRUE(Xdotool({"key", "ctrl+a"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "--", "Long lunch"}));
  SaveStillPicture(dialog.Area(), "own-presence-e2e-shortcut-edited");
  ClickDialogSpot("button \"Save\"");
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Set Shortcuts Done. ResponseCode="); })) << session.Log();
  EXPECT_TRUE(session.Logged("Handle Set Shortcuts Done. ResponseCode=200")) << session.Log() << server.Log();
  const std::string held = HeldShortcuts();
  EXPECT_NE(held.find("<name>Long lunch</name>"), std::string::npos) << held;
  EXPECT_NE(held.find("<presenceShortcut id=\"s1\">"), std::string::npos) << "changed, not added: " << held;
  EXPECT_NE(held.find("<activityId>away</activityId>"), std::string::npos) << held;
  EXPECT_NE(held.find("<durationMinutes>60</durationMinutes>"), std::string::npos) << held;
  // The list fetched again after the save shows the new name.
  ASSERT_TRUE(WaitFor([&] { return DialogSpot("row \"Long lunch\"").has_value(); })) << session.Log();

  // Another one added...
  ClickDialogSpot("button \"Add\"");
  ClickDialogSpot("field \"Name\"");
  ASSERT_TRUE(Xdotool({"type", "--delay", "20", "--", "Coffee"}));
  ClickDialogSpot("button \"Save\"");
  ASSERT_TRUE(WaitFor([&] { return Count(session.Log(), "Handle Set Shortcuts Done. ResponseCode=") == 2; }))
      << session.Log();
  EXPECT_EQ(Count(session.Log(), "Handle Set Shortcuts Done. ResponseCode=201"), 1u) << session.Log();
  EXPECT_NE(HeldShortcuts().find("<name>Coffee</name>"), std::string::npos) << HeldShortcuts();
  ASSERT_TRUE(WaitFor([&] { return DialogSpot("row \"Coffee\"").has_value(); })) << session.Log();

  // ...and the first deleted, once the user has said yes.
  ClickDialogSpot("row \"Long lunch\"");
  ClickDialogSpot("button \"Remove\"");
  X11Window question;
  ASSERT_TRUE(WaitFor([&] { return question.FindOf(program->Pid(), window.Id(), "Delete"); })) << session.Log();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(question.Id())}));
  ASSERT_TRUE(Xdotool({"key", "alt+y"}));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Delete Shortcuts Done. ResponseCode="); })) << session.Log();
  EXPECT_TRUE(session.Logged("Handle Delete Shortcuts Done. ResponseCode=200")) << session.Log();
  const std::string left = HeldShortcuts();
  EXPECT_EQ(left.find("Long lunch"), std::string::npos) << left;
  EXPECT_NE(left.find("<name>Coffee</name>"), std::string::npos) << left;
  ASSERT_TRUE(dialog.FindOf(program->Pid(), window.Id(), "Presence shortcuts"));
  SaveStillPicture(dialog.Area(), "own-presence-e2e-shortcut-deleted");
}

}  // namespace

namespace {

using namespace callstest;

// alice is in the company directory, with a picture: once signed in, her
// avatar is that picture, and a click on it shows her own card.
class OwnAvatarEndToEnd : public LiveAidEndToEnd {
 protected:
  OwnAvatarEndToEnd() {
    extraState = R"(, "contacts": {"directory": {"size": 0, "named": [["alice", "Alice Example"]]}})";
  }
};

TEST_F(OwnAvatarEndToEnd, TheAvatarIsTheUsersPictureAndAClickShowsTheOwnCard) {
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Avatar from the contact's photo"); }, 30s))
      << session.Log() << server.Log();
  Screenshot("own-avatar-e2e-photo");
  ClickSpot("Own avatar");
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Own card shown"); })) << session.Log();
  SaveStillPicture(window.Area(), "own-avatar-e2e-card");
  ASSERT_TRUE(Xdotool({"key", "Escape"}));
}

// A shortcut with a diversion of its own: once the presence it sets is
// taken, the diversion is set at the server, and alice's own notice shows
// its button at once, though her presence does not change again.
class OwnPresenceDiversionEndToEnd : public OwnPresenceEndToEnd {
 protected:
  OwnPresenceDiversionEndToEnd() {
    const std::string features = "<feature><name>diversion</name><enabled>true</enabled></feature></features>";
    userSettings.replace(userSettings.find("</features>"), 11, features);
    const std::string lunch =
        "<presenceShortcut id=\"s1\"><name>Lunch</name><activityId>away</activityId><durationType>NO_END_TIME"
        "</durationType><durationMinutes>0</durationMinutes><imageId>ic_shortcut_pizza</imageId>"
        "<diversionPhoneNumber>5551234</diversionPhoneNumber></presenceShortcut>";
    extraState = R"(, "presenceShortcuts": {"tickets": ["T-alice"], "users": {"127.0.0.1/alice": [)" +
                 testsupport::JsonString(lunch) + R"(]}}, "diversion": {"tickets": ["T-alice"], "users": {}})";
  }
  // The diversion button's spot, whichever header the branding has.
  std::optional<std::pair<int, int>> DiversionButton() const {
    for (const char* picture : {"diversion_small_dark.png", "diversion_small_light.png"}) {
      if (auto spot = SpotOf(picture)) return spot;
    }
    return std::nullopt;
  }
  std::string HeldDiversion() const {
    return OutputOf("curl -s --max-time 20 '" + server.Url("/api/diversion/127.0.0.1/alice?t=T-alice") + "'");
  }
};

TEST_F(OwnPresenceDiversionEndToEnd, AShortcutsDiversionShowsOnTheNoticeAsSoonAsTheServerTakesIt) {
  WatchAlice();
  ASSERT_TRUE(Pumping(
      [&] { return SpotOf("Available").has_value() && watch->IsOpen() && session.Logged("Server support shortcuts."); },
      30s))
      << session.Log() << server.Log();
  EXPECT_FALSE(DiversionButton().has_value()) << "no diversion yet";
  // Its menu: Lunch : Away; Edit shortcuts...; Available, ...
  ChooseFromMenu("Available", 1);
  ASSERT_TRUE(Pumping([&] { return Watched().find("<vx:activity>away</vx:activity>") != std::string::npos; }, 30s))
      << Watched() << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle SetDiversion Request Changed. Status=2"); }))
      << session.Log() << server.Log();
  EXPECT_NE(HeldDiversion().find(">5551234<"), std::string::npos) << HeldDiversion();
  ASSERT_TRUE(WaitFor([&] { return DiversionButton().has_value(); })) << session.Log();
  EXPECT_TRUE(SpotOf("Away").has_value());
  Screenshot("own-presence-e2e-diverted");
}

}  // namespace

namespace {

using namespace callstest;

// A server that keeps personal contacts and schedules presences: Tools >
// Add contact... opens the personal contact editor, and alice's own
// presence menu ends with "Future presence...", which opens her future
// presences.
class ToolsEndToEnd : public LiveAidEndToEnd {
 protected:
  ToolsEndToEnd() {
    userSettings =
        "<activities><activity id=\"available\" default=\"true\" available=\"1\">Available</activity></activities>"
        "<features><feature><name>scheduledPresence</name><enabled>true</enabled></feature></features>";
    configurationSettings = "<personal-contacts-uri>" + server.Url("/api/personal_contacts") +
                            "</personal-contacts-uri><presence-uri>" + server.Url("/api/schedule") +
                            "</presence-uri>";
    // As the configuration has them, from an earlier sign-in.
    extraSettings = {{L"/configuration/presenceapi", L"1"}, {L"/configuration/personalcontactapi", L"1"}};
    // The editor's phone labels and an empty schedule.
    const std::string labels = R"([["WORK", "Work"], ["MOBILE", "Mobile"]])";
    extraState = R"(, "phoneLabels": {"tickets": ["T-alice"], "labels": {"": )" + labels + R"(, "en": )" + labels +
                 R"(}}, "schedule": {"tickets": ["T-alice"], "users": {}})";
  }
};

TEST_F(ToolsEndToEnd, AddContactOpensTheContactEditorAndTheOwnPresenceMenuTheFuturePresences) {
  Key("alt+t");
  // Into the open menu: no focusing of the window, which would close it.
  ASSERT_TRUE(Xdotool({"key", "a"}));
  X11Window editor;
  ASSERT_TRUE(WaitFor([&] { return editor.FindOf(program->Pid(), window.Id(), "Add contact"); })) << session.Log();
  ASSERT_TRUE(WaitForStillPicture(editor.Area()));
  SaveStillPicture(editor.Area(), "tools-e2e-add-contact");
  // As the close box does (xdotool's windowclose destroys the window under
  // the toolkit's feet, which ended the program with an X error when the
  // toolkit looked at the window again).
  editor.Close();
  ASSERT_TRUE(WaitFor([&] { return !editor.FindOf(program->Pid(), window.Id(), "Add contact"); })) << session.Log();

  // Up from none chosen is the menu's last entry. The activity link reads
  // "Set your presence" until the configuration's activity is known; the
  // notice is built anew then, and a menu opened on the first link goes
  // with it.
  ASSERT_TRUE(WaitFor([&] { return SpotOf("Available").has_value(); }, 30s)) << session.Log();
  ClickLink("Available");
  ASSERT_TRUE(Xdotool({"key", "Up"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  X11Window dialog;
  ASSERT_TRUE(WaitFor([&] { return dialog.FindOf(program->Pid(), window.Id(), "Future presences"); }))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Future presences button \"Add\" at "); })) << session.Log();
  ASSERT_TRUE(WaitForStillPicture(dialog.Area()));
  SaveStillPicture(dialog.Area(), "tools-e2e-future-presences");
}

}  // namespace
