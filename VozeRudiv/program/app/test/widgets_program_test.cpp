// The main window's widget tabs in the program against the sandbox: the
// sandbox's queue board is served over https by a CA that only the program
// trusts (the desktop does not), and a page of an authority nobody trusts
// sits in a second tab. The program is another process: what its pages do
// is read from its log, its screenshots and what the servers received.
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/fake_server/fake_server.h"
#include "sandbox_program.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

using namespace callstest;

// The files of the process's mappings whose names hold one of the parts.
std::vector<std::string> MappedFiles(int pid, const std::vector<std::string>& parts) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> found;
  std::string line;
  while (std::getline(maps, line)) {
    const std::string file = line.substr(line.rfind(' ') + 1);
    for (const std::string& part : parts) {
      if (file.find(part) != std::string::npos && (found.empty() || found.back() != file)) found.push_back(file);
    }
  }
  return found;
}

const std::vector<std::string> kWebEngineFiles = {"libwebkit2gtk", "libjavascriptcoregtk", "libwx_gtk3u_webview",
                                                  "libvozerudiv-webkit", "libflite"};

// WebKit (with JavaScriptCore and the speech libraries it brings) is no part
// of a signed-in program that shows no page; the first page brings it.
TEST(WidgetsThroughTheSandbox, TheWebEngineIsMappedOnlyOnceTheFirstPageOpens) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("GetConfigStateFetchCompleted: done"); }, 30s))
      << r.session.Log();
  const std::vector<std::string> idle = MappedFiles(r.program->Pid(), kWebEngineFiles);
  EXPECT_TRUE(idle.empty()) << idle.front();
  r.program->Signal(SIGTERM);
  ASSERT_EQ(r.program->WaitForExit(), 0) << r.session.Log();

  ASSERT_EQ(r.sandbox.Script("stop").status, 0);
  const sandboxtest::Outcome again = r.sandbox.Start("VOZERUDIV_SANDBOX_WIDGETS=1");
  ASSERT_EQ(again.status, 0) << again.output;
  r.program.emplace(r.session, std::vector<std::string>{});
  ASSERT_TRUE(r.SignedIn()) << r.session.Log();
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Title Change: Queue board"); }, 60s)) << r.session.Log();
  const std::vector<std::string> paging = MappedFiles(r.program->Pid(), {"libwebkit2gtk", "libvozerudiv-webkit"});
  EXPECT_EQ(paging.size(), 2u) << (paging.empty() ? std::string("none") : paging.front());
  EXPECT_TRUE(r.session.Logged("Web engine module loaded: ")) << r.session.Log();
}

TEST(WidgetsThroughTheSandbox, TheBoardTheProgramTrustsLoadsAndAPageNobodyTrustsDoesNot) {
  testsupport::TempDir folder;
  const testsupport::TestPki pki(folder.Path() / "pki");
  testsupport::FakeServer untrusted(folder.Path(), testsupport::FakeServer::Tls{pki.ServerCert(), pki.ServerKey()});
  untrusted.Script("GET", "/board",
                   testsupport::FakeAnswer(200, "<html><head><title>Nobody's board</title></head><body>no</body></html>")
                       .Header("Content-Type", "text/html"));
  SandboxProgram r(true, "VOZERUDIV_SANDBOX_WIDGETS=1 VOZERUDIV_SANDBOX_MORE_WIDGETS=" + untrusted.Url("/board"));
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  auto& session = r.session;

  // Both tabs come with the configuration the sign-in fetched.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Create widget with url: " + r.env["VOZERUDIV_SANDBOX_SERVER"] +
                                                  "/widgets/queue-board"); }, 30s))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Create widget with url: " + untrusted.Url("/board")); }, 30s))
      << session.Log();
  // The board: refused by the desktop's trust, accepted by the program's,
  // and its page (its title) in.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("The program trusts the certificate of 127.0.0.1"); }, 60s))
      << session.Log();
  ASSERT_TRUE(WaitFor([&] { return session.Logged("Title Change: Queue board"); }, 60s)) << session.Log();
  // The other page: refused by both, and nothing was asked of its server.
  ASSERT_TRUE(WaitFor([&] { return session.Logged("The certificate of 127.0.0.1 is not trusted"); }, 60s))
      << session.Log();
  EXPECT_TRUE(untrusted.RequestsTo("/board").empty()) << untrusted.Log();
  EXPECT_FALSE(session.Logged("Title Change: Nobody's board")) << session.Log();

  // The strip: Contacts, Calls, Log, Voicemail, then the widgets.
  ASSERT_TRUE(r.ClickTab(5));
  ASSERT_TRUE(WaitFor([&] { return session.Logged("New selected tab: "); }, 10s)) << session.Log();
  r.Screenshot("widgets-e2e-queue-board");
  ASSERT_TRUE(r.ClickTab(6));
  r.Screenshot("widgets-e2e-untrusted-page");
  // Its tab says why: the page that did not load shows the failure's text
  // (it showed none; the failure said only "Unacceptable TLS certificate").
  // The next try's page is looked at.
  EXPECT_TRUE(WaitFor([&] {
    return session.Logged("Message: The certificate of 127.0.0.1 is not trusted. (the certificate's issuer is not "
                          "trusted)");
  })) << session.Log();
  const auto failures = [&] {
    const std::string log = session.Log();
    std::size_t n = 0;
    for (std::size_t at = log.find("Handle Download Failed"); at != std::string::npos;
         at = log.find("Handle Download Failed", at + 1))
      ++n;
    return n;
  };
  const std::size_t before = failures();
  ASSERT_TRUE(WaitFor([&] { return failures() > before; }, 20s)) << session.Log();
  r.Screenshot("widgets-e2e-untrusted-page-why");
}

// The program keeps the configuration it fetched for a day; a widget the
// server names since the last start is there at the next one, without a
// sign-out: the kept document only bridges the start.
TEST(WidgetsThroughTheSandbox, AWidgetNamedSinceTheLastStartIsThereAtTheNextStart) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("GetConfigStateFetchCompleted: done"); }, 30s))
      << r.session.Log();
  r.program->Signal(SIGTERM);
  ASSERT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
  EXPECT_FALSE(r.session.Logged("Create widget with url: "));

  ASSERT_EQ(r.sandbox.Script("stop").status, 0);
  const sandboxtest::Outcome again = r.sandbox.Start("VOZERUDIV_SANDBOX_WIDGETS=1");
  ASSERT_EQ(again.status, 0) << again.output;
  ASSERT_EQ(r.env["VOZERUDIV_SANDBOX_SERVER"], r.sandbox.Env()["VOZERUDIV_SANDBOX_SERVER"])
      << "the same address, which the kept document was fetched from";
  r.program.emplace(r.session, std::vector<std::string>{});
  ASSERT_TRUE(r.SignedIn()) << r.session.Log();
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("found cached config data"); }, 30s)) << r.session.Log();
  EXPECT_TRUE(WaitFor([&] {
    return r.session.Logged("Create widget with url: " + r.env["VOZERUDIV_SANDBOX_SERVER"] + "/widgets/queue-board");
  }, 30s)) << r.session.Log();
  EXPECT_TRUE(WaitFor([&] { return r.session.Logged("Title Change: Queue board"); }, 60s)) << r.session.Log();
}

}  // namespace
