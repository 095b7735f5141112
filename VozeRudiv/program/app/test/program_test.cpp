// The program itself, started as a desktop starts it: its own folders, the
// test's X server and session bus. What it did is read from its log files
// and from the X server.
#include <fstream>
#include <map>
#include <regex>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "brisolutils/text_conversions.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/screenshot.h"
#include "kamailio_peer.h"
#include "program_harness.h"
#include "support/free_port.h"
#include "support/test_pki.h"

namespace {

using namespace programtest;

// The configuration server's state for alice at a registrar (`proxy`, a
// SIP URI) with her SIP password's digest: the digest of
// "alice:127.0.0.1:" and kamailio's password unless another is given.
std::string AliceConfiguration(const std::string& proxy,
                               const std::string& password = "18af59e93bb3331aac9fe77419a6ec78") {
  const std::string document =
      "<user-info><user-settings><user-id>alice</user-id><user-password>" + password +
      "</user-password><display-name>Alice Example</display-name></user-settings><sip-server-settings><proxy>" +
      proxy + "</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings></user-info>";
  return R"({"configuration": {"tickets": ["T-alice"], "document": )" + testsupport::JsonString(document) + "}}";
}

struct EndingRow {
  std::vector<std::string> arguments;
  int exitCode;
};

TEST(Program, EndsAtOnceWithoutADisplayForDontStartHelpAndBadOptions) {
  Session session(TheTestsBus());
  session.withDisplay = false;
  const EndingRow rows[] = {
      {{"--dontstart"}, 0}, {{"-dontstart", "tel:+4712345678"}, 0}, {{"--help"}, 0}, {{"--no-such-option"}, 2}};
  for (const EndingRow& row : rows) {
    Program program(session, row.arguments);
    EXPECT_EQ(program.WaitForExit(), row.exitCode) << row.arguments.front();
  }
}

struct BusRow {
  const char* name;
  bool sessionBus;
};

void PrintTo(const BusRow& row, std::ostream* out) { *out << row.name; }

class SecondStart : public testing::TestWithParam<BusRow> {};

TEST_P(SecondStart, HandsItsCallRequestToTheFirstAndEnds) {
  Session session(GetParam().sessionBus ? TheTestsBus() : std::nullopt);
  Program first(session, {});
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Start-up done") || first.ExitCode(); })) << session.Log();
  ASSERT_FALSE(first.ExitCode()) << session.Log();
  EXPECT_TRUE(session.Logged(GetParam().sessionBus ? "(session bus name" : "(local socket")) << session.Log();
  // No socket of an earlier run was there to remove: nothing to complain of.
  EXPECT_FALSE(session.Logged("couldn't be removed")) << session.Log();

  Program second(session, {"tel:+4712345678"});
  EXPECT_EQ(second.WaitForExit(), 0) << session.Log();
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Call request: tel:+4712345678"); })) << session.Log();
  EXPECT_FALSE(first.ExitCode());

  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForExit(), 0) << session.Log();
}

INSTANTIATE_TEST_SUITE_P(Channels, SecondStart,
                         testing::Values(BusRow{"overTheSessionBus", true}, BusRow{"overALocalSocket", false}),
                         [](const testing::TestParamInfo<BusRow>& info) { return std::string(info.param.name); });

TEST(Program, ShowsItsMainWindowWhichTheCloseBoxPutsAwayAndTheSessionsEndCloses) {
  Session session(TheTestsBus());
  Program program(session, {});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Start-up done"); })) << session.Log();
  // The frame paints after it is mapped: the picture is taken once it holds still.
  const XWindowAttributes& area = window.Area();
  SaveStillPicture(area, "shell-main-frame");
  EXPECT_EQ(window.IconWidth(), 64u) << "the program's icon on the window\n" << session.Log();
  EXPECT_FALSE(session.Logged("The tray icon was not updated")) << session.Log();

  window.Close();
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Main window put away"); })) << session.Log();
  EXPECT_FALSE(program.ExitCode()) << "the close box only puts the window away";

  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
  EXPECT_TRUE(session.Logged("Main window closed")) << session.Log();
  EXPECT_TRUE(session.Logged("Ended")) << session.Log();
}

// After a crash the program, started again as the crash's reporter, shows
// the message the crashed one left; OK ends it.
TEST(Program, AsACrashsReporterItShowsTheMessageUntilTheUserTakesIt) {
  Session session(TheTestsBus());
  const std::string message =
      "An internal error has occurred. A diagnostics report was saved in '/home/u/.local/state/crash.txt'";
  Program program(session, {"--crash-report", message});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); }));
  EXPECT_FALSE(program.ExitCode()) << "the message waits for the user";
  EXPECT_EQ(window.TitleOf(window.Id()), "VozeRudiv");
  const XWindowAttributes& area = window.Area();
  WaitForStillPicture(area);
  const auto picture =
      testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, "shell-crash-message");
  // An error sign beside the text: the message's only red.
  wxImage image;
  ASSERT_TRUE(image.LoadFile(picture.string(), wxBITMAP_TYPE_PNG)) << picture;
  int red = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.GetRed(x, y) > 170 && image.GetGreen(x, y) < 110 && image.GetBlue(x, y) < 110) ++red;
    }
  }
  EXPECT_GT(red, 40) << "no error sign in " << picture;
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_FALSE(session.Logged("Start-up done")) << "nothing of the program itself runs";
}

// Nothing stored: the sign-in dialog comes first, and closing it ends the
// program.
TEST(Program, AtItsFirstStartAsksTheUserToSignInAndClosingTheDialogEndsIt) {
  Session session(TheTestsBus(), false);
  Program program(session, {"--useactivation", "true"});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Embedded browser: starts with the first page"); })) << session.Log();
  const XWindowAttributes& area = window.Area();
  SaveStillPicture(area, "sign-in-dialog-at-first-start");
  EXPECT_FALSE(session.Logged("Main window shown"));

  window.Close();

  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
  EXPECT_TRUE(session.Logged("Show login dialog (first start)")) << session.Log();
  EXPECT_TRUE(session.Logged("Close login dialog -> Close Application")) << session.Log();
  EXPECT_FALSE(session.Logged("Main window shown")) << session.Log();
  EXPECT_TRUE(session.Logged("Ended")) << session.Log();
}

// A session's end (SIGTERM) and a terminal's Ctrl+C (SIGINT) while the
// first sign-in dialog waits for the user: the program ends cleanly.
TEST(Program, ASignalAtTheFirstSignInDialogEndsItCleanly) {
  for (int signalNumber : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
    Session session(TheTestsBus(), false);
    Program program(session, {"--useactivation", "true"});
    X11Window window;
    ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); })) << session.Log();
    ASSERT_TRUE(WaitFor([&] { return session.Logged("Show login dialog (first start)"); })) << session.Log();

    program.Signal(signalNumber);
    EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
    EXPECT_TRUE(session.Logged("Asked to end by a signal")) << session.Log();
    EXPECT_TRUE(session.Logged("Close login dialog -> Close Application")) << session.Log();
    EXPECT_TRUE(session.Logged("Ended")) << session.Log();
  }
}

// The whole way a new user goes: the dialog at the first start, the server's
// activation, the account signing in at kamailio, the main frame with the
// user's name; File > Sign out ends the registration and brings the dialog
// back, and closing it then ends the program.
struct DialogEndRow {
  const char* name;
  // 0: the dialog's close box; else the signal sent.
  int signalNumber;
};

void PrintTo(const DialogEndRow& row, std::ostream* out) { *out << row.name; }

class SignOut : public testing::TestWithParam<DialogEndRow> {};

TEST_P(SignOut, SignsInThroughTheDialogShowsTheUserAndSignOutBringsTheDialogBackWhichEndsIt) {
  sipfixture::KamailioPeer kamailio;
  Session session(TheTestsBus(), false);
  testsupport::FakeServer server(session.Scratch());
  server.SetState(AliceConfiguration("sip:127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp"));
  server.Script("POST", "/api/device/activation/basic",
                testsupport::FakeAnswer(200).Json(R"({"userId": "alice", "ticket": "T-alice", "baseUrl": )" +
                                                  testsupport::JsonString(server.Url("")) +
                                                  R"(, "domain": "127.0.0.1"})"));
  // The server and the user name as a script pre-fills them; the password
  // the user types.
  session.Store({{L"/debug/allow-http", L"1"},
                 {L"/activationdlg/server/address", brisol::Utf8ToWide(server.Url(""))},
                 {L"/server/user-name", L"alice"}});

  Program program(session, {});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); })) << session.Log();
  // Into the password field, the third of the login page's column (the
  // dialog's size is its own).
  ASSERT_TRUE(Xdotool({"windowfocus", std::to_string(window.Id())}));
  ASSERT_TRUE(Xdotool({"mousemove", "--window", std::to_string(window.Id()), "555", "258", "click", "1"}));
  ASSERT_TRUE(Xdotool({"type", "--delay", "30", "open sesame"}));
  ASSERT_TRUE(Xdotool({"key", "Return"}));

  ASSERT_TRUE(WaitFor([&] { return session.Logged("User shown: Alice Example") || program.ExitCode(); }, 30s))
      << session.Log();
  EXPECT_TRUE(WaitFor([&] { return kamailio.Bindings("alice@127.0.0.1").size() == 1; })) << kamailio.Log();
  const auto activations = server.RequestsTo("/api/device/activation/basic");
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].QueryValue("password"), "open%20sesame");
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()); }));
  const XWindowAttributes area = window.Area();
  SaveStillPicture(area, "main-frame-signed-in");
  const Window frame = window.Id();

  // File > Sign out, by the menu's mnemonics.
  ASSERT_TRUE(Xdotool({"windowfocus", std::to_string(frame)}));
  ASSERT_TRUE(Xdotool({"key", "alt+f"}));
  ASSERT_TRUE(Xdotool({"key", "o"}));
  EXPECT_TRUE(WaitFor([&] { return kamailio.Bindings("alice@127.0.0.1").empty(); })) << kamailio.Log();
  // The dialog comes back a second later, in place of the main frame.
  ASSERT_TRUE(WaitFor([&] { return (window.FindOf(program.Pid()) && window.Id() != frame) || program.ExitCode(); }))
      << session.Log();
  ASSERT_FALSE(program.ExitCode()) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Activation dialog on Logout"); })) << session.Log();

  if (GetParam().signalNumber == 0) {
    window.Close();
  } else {
    program.Signal(GetParam().signalNumber);
  }
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
  EXPECT_TRUE(session.Logged("Main window closed")) << session.Log();
  EXPECT_TRUE(session.Logged("Ended")) << session.Log();
}

INSTANTIATE_TEST_SUITE_P(TheDialogEndsBy, SignOut,
                         testing::Values(DialogEndRow{"itsCloseBox", 0}, DialogEndRow{"SIGTERM", SIGTERM},
                                         DialogEndRow{"SIGINT", SIGINT}),
                         [](const testing::TestParamInfo<DialogEndRow>& info) { return std::string(info.param.name); });

// The log files of the folder (none while diagnostics are not collected).
std::size_t LogFiles(const Session& session) {
  std::size_t count = 0;
  boost::system::error_code error;
  for (fs::directory_iterator it(session.StateFolder() / "VozeRudiv" / "logs", error), end; !error && it != end;
       it.increment(error))
    if (it->path().extension() == ".log") ++count;
  return count;
}

// Log files only while the user collects diagnostics: none at a start
// without, then Help > Diagnostics > Collect diagnostics starts them, and
// switching it off again takes them away.
TEST(Program, WritesLogFilesOnlyWhileDiagnosticsAreCollected) {
  Session session(TheTestsBus(), true, false);
  Program program(session, {});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); }));
  ASSERT_FALSE(program.ExitCode());
  EXPECT_EQ(0u, LogFiles(session)) << session.Log();

  const auto collectDiagnostics = [&] {
    // Help, its last entry (Diagnostics), the submenu's first.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "alt+h"}));
    ASSERT_TRUE(Xdotool({"key", "Up"}));
    ASSERT_TRUE(Xdotool({"key", "Right"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
  };
  collectDiagnostics();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Diagnostic logging on"); })) << LogFiles(session);
  EXPECT_EQ(1u, LogFiles(session));

  collectDiagnostics();
  EXPECT_TRUE(WaitFor([&] { return LogFiles(session) == 0; })) << session.Log();
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_EQ(0u, LogFiles(session)) << session.Log();
}

// A start while the program before it is still ending (here its registrar
// does not answer its un-REGISTER, the first only, which holds the end for
// seconds) waits
// for it to let go and is then the one program, with its own command line.
// It started beside the ending program (its ports, its files, its
// registration), or handed its command line to it, and nothing started.
class StartWhileEnding : public testing::TestWithParam<BusRow> {};

TEST_P(StartWhileEnding, WaitsForTheProgramBeforeAndIsThenTheOne) {
  sipfixture::KamailioPeer::Options options;
  options.requestFixups =
      "    if (is_method(\"REGISTER\") && search(\"[Ee]xpires[:=] *0[^0-9]\") && $sht(contacts=>held) == $null) {\n"
      "        $sht(contacts=>held) = 1;\n"
      "        xlog(\"L_INFO\", \"UNANSWERED un-REGISTER ci=$ci\\n\");\n"
      "        exit;\n"
      "    }";
  sipfixture::KamailioPeer kamailio(options);
  Session session(GetParam().sessionBus ? TheTestsBus() : std::nullopt, false);
  testsupport::FakeServer server(session.Scratch());
  server.SetState(AliceConfiguration("sip:127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp"));
  session.StoreAliceActivatedAt(server.Url(""));
  const auto count = [&](const std::string& text) {
    const std::string log = session.Log();
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  Program first(session, {});
  ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("alice@127.0.0.1").size() == 1 || first.ExitCode(); }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Start-up done"); })) << session.Log();
  first.Signal(SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return kamailio.Log().find("UNANSWERED un-REGISTER") != std::string::npos; }, 20s))
      << session.Log() << kamailio.Log();

  Program second(session, {"tel:+4712345678"});
  ASSERT_TRUE(WaitFor([&] { return session.Logged("The running instance is ending: waiting for it to let go") ||
                                   second.ExitCode() || first.ExitCode(); }, 20s))
      << session.Log();
  // Beside a program that still ends, no second one.
  if (!first.ExitCode()) {
    EXPECT_EQ(count("Start-up done"), 1u) << "a second program beside the ending one\n" << session.Log();
    EXPECT_FALSE(second.ExitCode()) << "it waits\n" << session.Log();
  }
  EXPECT_TRUE(first.WaitForExit(20s)) << session.Log();
  // Then it is the one: its own call request, and a command line handed to
  // it reaches it.
  EXPECT_TRUE(WaitFor([&] { return count("Start-up done") == 2 || second.ExitCode(); }, 30s)) << session.Log();
  EXPECT_FALSE(second.ExitCode()) << session.Log();
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Call request: tel:+4712345678"); })) << session.Log();
  Program third(session, {"tel:+4787654321"});
  EXPECT_EQ(third.WaitForExit(), 0) << session.Log();
  EXPECT_TRUE(WaitFor([&] { return session.Logged("Call request: tel:+4787654321"); })) << session.Log();
  second.Signal(SIGTERM);
  EXPECT_EQ(second.WaitForExit(30s), 0) << session.Log();
}

INSTANTIATE_TEST_SUITE_P(Channels, StartWhileEnding,
                         testing::Values(BusRow{"overTheSessionBus", true}, BusRow{"overALocalSocket", false}),
                         [](const testing::TestParamInfo<BusRow>& info) { return std::string(info.param.name); });

// A registration refused or lost keeps the user out: the main window's
// live aid panel says why, naming the registrar, and when the account tries
// again; a registrar that comes back signs the user in again.
TEST(Program, SaysInTheMainWindowWhyTheRegistrationFailedAndWhenItRetries) {
  testsupport::TempDir pkiFolder;
  testsupport::TestPki pki(pkiFolder.Path());
  sipfixture::KamailioPeer kamailio({pki.ServerCert(), pki.ServerKey()});
  // The digest of "alice:127.0.0.1:" and kamailio's password.
  const std::string rightPassword = "18af59e93bb3331aac9fe77419a6ec78";
  const struct {
    const char* what;
    std::string proxy;
    std::string password;
    bool stopRegistrar;
    std::string logged;
  } cases[] = {
      {"wrong-password", "sip:127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp",
       "00000000000000000000000000000000", false, "Network state notice: Sign in failed / The user name or password was refused."},
      {"registrar-stopped", "sip:127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp", rightPassword,
       true, "/ Cannot reach 127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ". (the connection was refused) Retrying in "},
      // The test's CA is nobody's: the program does not trust kamailio.
      {"certificate-not-trusted", "sip:127.0.0.1:" + std::to_string(kamailio.TlsPort()) + ";transport=tls",
       rightPassword, false, "/ The certificate of 127.0.0.1:" + std::to_string(kamailio.TlsPort()) + " is not trusted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session(TheTestsBus(), false);
    testsupport::FakeServer server(session.Scratch());
    server.SetState(AliceConfiguration(c.proxy, c.password));
    session.StoreAliceActivatedAt(server.Url(""));
    Program program(session, {});
    if (c.stopRegistrar) {
      ASSERT_TRUE(WaitFor([&] { return kamailio.Bindings("alice@127.0.0.1").size() == 1 || program.ExitCode(); }, 30s))
          << session.Log();
      kamailio.Stop();
    }
    ASSERT_TRUE(WaitFor([&] { return session.Logged(c.logged) || program.ExitCode(); }, 30s)) << session.Log();
    X11Window window;
    ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()); })) << session.Log();
    EXPECT_TRUE(session.Logged("; retrying in ")) << session.Log();
    const XWindowAttributes area = window.Area();
    SaveStillPicture(area, std::string("main-frame-sign-in-") + c.what);
    if (c.stopRegistrar) {
      kamailio.Start();
      EXPECT_TRUE(WaitFor([&] { return kamailio.Bindings("alice@127.0.0.1").size() == 1; }, 60s)) << session.Log();
    }
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
  }
}

// The first SIP port is a setting (TLS listens on the next); a value that
// is no port is said and leaves the ports at 5060 and on.
TEST(Program, ListensForSipFromThePortItsSettingNames) {
  const int free = testsupport::FreeTcpPorts(2);
  const struct {
    const char* what;
    std::wstring stored;
    int tcp;  // 0: from 5060 on
    const char* warned;
  } rows[] = {
      {"a free port", std::to_wstring(free), free, nullptr},
      {"beyond the last port", L"70000", 0, "No SIP port 70000 (1 to 65534); taking 5060"},
      {"none", L"0", 0, "No SIP port 0 (1 to 65534); taking 5060"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Session session(TheTestsBus());
    session.Store({{L"/server/sip-port", row.stored}});
    Program program(session, {});
    static const std::regex kAdded(R"(Added (TCP|TLS) transport \(IPv4\), port=([0-9]+))");
    std::map<std::string, int> ports;
    ASSERT_TRUE(WaitFor([&] {
      const std::string log = session.Log();
      for (auto it = std::sregex_iterator(log.begin(), log.end(), kAdded); it != std::sregex_iterator(); ++it) {
        ports[(*it)[1]] = std::stoi((*it)[2]);
      }
      return ports.size() == 2 || program.ExitCode();
    })) << session.Log();
    if (row.tcp != 0) {
      EXPECT_EQ(ports["TCP"], row.tcp) << session.Log();
      EXPECT_EQ(ports["TLS"], row.tcp + 1) << session.Log();
    } else {
      EXPECT_GE(ports["TCP"], 5060) << session.Log();
      EXPECT_GE(ports["TLS"], 5061) << session.Log();
    }
    EXPECT_EQ(session.Logged("No SIP port"), row.warned != nullptr) << session.Log();
    if (row.warned) {
      EXPECT_TRUE(session.Logged(row.warned)) << session.Log();
    }
    ASSERT_TRUE(WaitFor([&] { return session.Logged("Start-up done"); })) << session.Log();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
  }
}

TEST(Program, RunsOnAndSaysSoOnceWhenItCannotWriteItsLogFiles) {
  Session session(TheTestsBus());
  // A file where the log folder's parent should be: no folder can be made.
  std::ofstream(session.StateFolder().string()) << "in the way";
  const std::string errors = (session.Scratch() / "stderr.txt").string();
  Program program(session, {}, errors);
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); }));
  ASSERT_FALSE(program.ExitCode());

  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0);
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  const std::string told = text.str();
  const std::string notice = "Log files cannot be written";
  const auto first = told.find(notice);
  EXPECT_NE(first, std::string::npos) << told;
  EXPECT_EQ(told.find(notice, first + 1), std::string::npos) << told;
}

// The first GTK client of an X server looks for the best GL visual and keeps
// its choice on the server for the clients after it ("GDK_VISUALS"): with the
// choice taken away, the program is that first client, and its windows still
// map no GL driver (Mesa's, with libLLVM, some 45 MB).
TEST(Program, MapsNoGlDriverAsTheFirstGtkClientOfItsXServer) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Atom visuals = XInternAtom(display, "GDK_VISUALS", True);
  if (visuals != None) XDeleteProperty(display, DefaultRootWindow(display), visuals);
  XSync(display, False);
  XCloseDisplay(display);

  Session session(TheTestsBus());
  Program program(session, {});
  X11Window window;
  ASSERT_TRUE(WaitFor([&] { return window.FindOf(program.Pid()) || program.ExitCode(); })) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Start-up done"); })) << session.Log();
  std::ifstream maps("/proc/" + std::to_string(program.Pid()) + "/maps");
  std::string line;
  std::vector<std::string> gl;
  while (std::getline(maps, line)) {
    for (const char* driver : {"libLLVM", "_dri.so", "libGLX_mesa", "libgallium"}) {
      if (line.find(driver) != std::string::npos) gl.push_back(line.substr(line.rfind(' ') + 1));
    }
  }
  EXPECT_TRUE(gl.empty()) << gl.front();

  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), 0) << session.Log();
}

// The harness's reading of the program's log: what the files gained is read
// on each call (a wait polls every 20 ms), and a file the program made anew
// is read from its start.
TEST(SessionLog, ReadsWhatTheFilesGainedAndFilesMadeAnew) {
  Session session(std::nullopt, false, false);
  const fs::path logs = session.StateFolder() / "VozeRudiv" / "logs";
  fs::create_directories(logs);
  const auto append = [&](const std::string& name, const std::string& text) {
    std::ofstream((logs / name).string(), std::ios::app) << text << std::flush;
  };
  const std::regex connected("Call [0-9]+ Connected");
  std::size_t scanned = 0;
  EXPECT_EQ(session.Log(), "");
  EXPECT_FALSE(session.LoggedLine(connected, scanned));

  append("VozeRudiv_2027-01-01-000.log", "first line\nCall 7 Conn");
  EXPECT_TRUE(session.Logged("first line"));
  EXPECT_FALSE(session.Logged("Call 7 Connected"));
  // A line still being written is read once it ends.
  EXPECT_FALSE(session.LoggedLine(connected, scanned));
  append("VozeRudiv_2027-01-01-000.log", "ected\n");
  EXPECT_TRUE(session.Logged("Call 7 Connected"));
  EXPECT_TRUE(session.LoggedLine(connected, scanned));
  // Read past: the same line does not count again.
  EXPECT_FALSE(session.LoggedLine(connected, scanned));
  EXPECT_EQ(scanned, session.Log().size());

  // The next run's file follows the first (names in order: date, run).
  append("VozeRudiv_2027-01-01-001.log", "second run\n");
  append("VozeRudiv_2026-12-31-000.log", "the day before\n");
  EXPECT_EQ(session.Log(), "the day before\nfirst line\nCall 7 Connected\nsecond run\n");

  // A file made anew (shorter, or as long but beginning otherwise) is read
  // anew.
  fs::remove(logs / "VozeRudiv_2027-01-01-000.log");
  append("VozeRudiv_2027-01-01-000.log", "anew\n");
  EXPECT_EQ(session.Log(), "the day before\nanew\nsecond run\n");
  EXPECT_FALSE(session.Logged("first line"));
  fs::remove(logs / "VozeRudiv_2027-01-01-001.log");
  append("VozeRudiv_2027-01-01-001.log", "same length!");
  EXPECT_EQ(session.Log(), "the day before\nanew\nsame length!");
  fs::remove(logs / "VozeRudiv_2026-12-31-000.log");
  EXPECT_EQ(session.Log(), "anew\nsame length!");
}

}  // namespace
