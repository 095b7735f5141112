// The call row's own buttons in alice's window signed in at the sandbox: a
// call to "tone" dialled in the window, the row's launch button pressed with
// the real pointer, the application configured for it opened by the
// desktop (a handler of the test's own records what it was given).
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "calls/external_apps/external_application.h"
#include "sandbox_program.h"

namespace {

using namespace callstest;

// The desktop the program sees: "vrcrm:" addresses open a recorder that
// writes its argument to `record`.
void InstallCrmHandler(const fs::path& share, const fs::path& record) {
  const fs::path applications = share / "applications";
  fs::create_directories(applications);
  const fs::path recorder = share / "record.sh";
  std::ofstream(recorder.string()) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << ".tmp' && mv '"
                                   << record.string() << ".tmp' '" << record.string() << "'\n";
  ::chmod(recorder.c_str(), 0700);
  std::ofstream((applications / "vr-fake-crm.desktop").string())
      << "[Desktop Entry]\nType=Application\nName=CRM\nExec=" << recorder.string()
      << " %u\nMimeType=x-scheme-handler/vrcrm;\nNoDisplay=true\n";
  std::ofstream((applications / "mimeapps.list").string())
      << "[Default Applications]\nx-scheme-handler/vrcrm=vr-fake-crm.desktop\n";
}

bool Dial(const X11Window& window, const std::string& text) {
  return Xdotool({"windowfocus", "--sync", std::to_string(window.Id())}) && Xdotool({"key", "ctrl+f"}) &&
         Xdotool({"type", "--delay", "20", text}) && Xdotool({"key", "Return"});
}

// The one application with a shortcut opens at a press of the call's launch
// button, with the called party's number in its address.
TEST(CallRowThroughTheSandbox, TheLaunchButtonOpensTheApplicationWithTheCallsNumber) {
  mdl::ExternalApplication crm;
  crm.description = L"CRM";
  crm.launchUri = L"vrcrm://call?number=$CALLINGNUMBER";
  crm.showShortcut = true;
  fs::path record;
  SandboxProgram r(
      SandboxProgram::Settings{{L"/general/external-launch-parameter", mdl::SerializeExternalApplications({crm})}},
      std::string(), [&](const Session& session) {
        record = session.Scratch() / "crm-opened";
        InstallCrmHandler(session.Scratch() / "share", record);
      },
      false);
  r.session.extraEnvironment.push_back("XDG_DATA_DIRS=" + (r.session.Scratch() / "share").string() +
                                       ":/usr/local/share:/usr/share");
  r.program.emplace(r.session, std::vector<std::string>{});
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(Dial(r.window, "tone"));
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Handle Call State changed") &&
                                   NewestSpot(r.session.Log(), "Call row button \"LaunchApplicationButton\"");
                          }, 30s))
      << r.session.Log() << r.sandbox.Logs();
  r.Screenshot("sandbox-call-row-launch-button");
  ASSERT_TRUE(ClickNewestSpot(r.session, r.window, "Call row button \"LaunchApplicationButton\"")) << r.session.Log();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(record); }, 20s)) << r.session.Log();
  EXPECT_TRUE(r.session.Logged("Launch application CRM")) << r.session.Log();
  std::ifstream in(record.string());
  const std::string opened((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(opened.rfind("vrcrm://call?number=tone", 0), 0u) << opened;
  EXPECT_FALSE(r.session.Logged("Failed to launch the application")) << r.session.Log();
}

// The older call control, call control on, calls made from the desk phone
// (the audio strip's device, stored): "tone" dialled in the window is a
// call the server places from the desk phone. Its row offers her other
// registered device, the mobile; the move button has the server move the
// call there.
TEST(CallRowThroughTheSandbox, ACallTheServerPlacedIsMovedToTheMobileFromItsRow) {
  // As the sandbox's configuration has them, so that the window is not
  // built again after the sign-in.
  SandboxProgram r(SandboxProgram::Settings{{L"/general/enable-call-control", L"1"},
                                            {L"/advanced-call-options/answer-place-type", L"desktop"},
                                            {L"/general/view", L"Standard2"},
                                            {L"/configuration/logapi2", L"1"},
                                            {L"/configuration/presenceapi", L"1"}},
                   "VOZERUDIV_SANDBOX_CALL_CONTROL=classic");
  auto& session = r.session;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(Dial(r.window, "tone"));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Create HTTP Call from desktop"); }, 20s)) << session.Log();
  // The calls tab (the strip's second) lists the call under "Monitored calls".
  ASSERT_TRUE(r.ClickTab(2));
  const std::string move = "Call row button \"MoveToButton\"";
  const bool offered = WaitFor([&] { return NewestSpot(session.Log(), move).has_value(); }, 40s);
  r.Screenshot("sandbox-server-placed-call-move-to");
  ASSERT_TRUE(offered) << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(ClickNewestSpot(session, r.window, move)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Move the server's call "); })) << session.Log();
  EXPECT_TRUE(session.Logged(" to mobile mobile-1")) << session.Log();
  const auto server = [&] { return sandboxtest::ReadFile(r.sandbox.Root() / "logs" / "configuration.log"); };
  ASSERT_TRUE(WaitFor([&] {
    return server().find("POST /api/call/remote/127.0.0.1/alice/move/mobile/mobile-1/") != std::string::npos;
  }, 20s)) << server();
}

// The older call control, call control off: a call of this program to
// "echo" is moved from its row to alice's desk phone answer place, a blind
// transfer (REFER) to the place's address; the desk phone rings, and once
// it answers (asked of the server's CTI module, as the user would pick up)
// the echo talks to the desk phone and the program's row goes.
TEST(CallRowThroughTheSandbox, ACallIsMovedToTheDeskPhoneAnswerPlaceFromItsRow) {
  SandboxProgram r(SandboxProgram::Settings{{L"/configuration/logapi2", L"1"}, {L"/configuration/presenceapi", L"1"}},
                   "VOZERUDIV_SANDBOX_CALL_CONTROL=classic");
  auto& session = r.session;
  ASSERT_TRUE(r.SignedIn()) << session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(Dial(r.window, "echo"));
  const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
  ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return session.LoggedLine(connected, scanned); }, 30s))
      << session.Log() << r.sandbox.Logs();
  const std::string move = "Call row button \"MoveToButton\"";
  const bool offered = WaitFor([&] { return NewestSpot(session.Log(), move).has_value(); }, 30s);
  r.Screenshot("sandbox-call-row-move-to-answer-place");
  ASSERT_TRUE(offered) << session.Log();
  ASSERT_TRUE(ClickNewestSpot(session, r.window, move)) << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Move the call to the answer place Alice's desk phone"); }))
      << session.Log();

  // On the wire: echo is sent on to the answer place, which rings the desk phone.
  const auto logOf = [&](const char* name) { return sandboxtest::ReadFile(r.sandbox.Root() / "logs" / name); };
  // The echo party tells the REFER's Refer-To as it takes it.
  const std::regex referred("transferring call \\S+ to '\"Alice Sandbox\" <sip:alice@127\\.0\\.0\\.1;aptype=desktop>'");
  ASSERT_TRUE(WaitFor([&] { return std::regex_search(logOf("echo.log"), referred); }, 20s)) << logOf("echo.log");
  const std::regex ringing("desk desk-1: CALL_INCOMING \\S+ -> (\\S+) ");
  std::smatch found;
  std::string server;
  ASSERT_TRUE(WaitFor([&] { return std::regex_search(server = logOf("configuration.log"), found, ringing); }, 20s))
      << server << logOf("desk.log");
  const std::string ctiCall = found[1];
  const sandboxtest::Outcome answered = r.AnswerOnDeskPhone(ctiCall);
  ASSERT_EQ(answered.status, 0) << answered.output;
  EXPECT_TRUE(WaitFor([&] { return logOf("desk.log").find("Call established: sip:echo@") != std::string::npos; },
                      20s))
      << logOf("desk.log");
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Handle Local Call Terminated: "); }, 30s)) << session.Log();
  // The list lets the call go with its row.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Done with channel "); }, 20s)) << session.Log();
  r.Screenshot("sandbox-call-row-moved-to-answer-place");
  EXPECT_FALSE(session.Logged("Move failed")) << session.Log();
  // The answer place is the desk phone alone: the program did not ring too.
  const std::string log = session.Log();
  const std::string created = "Handle Local Call Created: ";
  EXPECT_EQ(log.find(created), log.rfind(created)) << log;
}

}  // namespace
