// The program ended while every kind of web page it shows is open: the
// widget, the reseller's page, the collaboration tab, the attendant tab and
// a service page (Tools > Call routing...), all pages of the sandbox's
// server. Each way a user or a session ends it must end it cleanly: exit
// status 0 and no crash report. One sandbox serves every run.
#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

struct Ending {
  const char* name;
  // The layout the run shows ("/general/view").
  const wchar_t* view;
  std::function<void(SandboxProgram&)> end;
};

// A main window gone before it is focused is a program that ended: what
// it logged and its exit say why.
void Focus(SandboxProgram& r) {
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}))
      << "exit " << r.program->ExitCode().value_or(999) << "\n" << r.session.Log();
}

void FileExit(SandboxProgram& r) {
  ASSERT_NO_FATAL_FAILURE(Focus(r));
  ASSERT_TRUE(Xdotool({"key", "alt+f"}));
  ASSERT_TRUE(Xdotool({"key", "x"}));
}

void Signal(SandboxProgram& r, int signal) { r.program->Signal(signal); }

TEST(WebPagesThroughTheSandbox, EveryWayOfEndingTheProgramWithEveryKindOfPageOpenEndsItCleanly) {
  SandboxProgram r(true, "VOZERUDIV_SANDBOX_WEB_PAGES=1", nullptr, false);
  const std::string server = r.env["VOZERUDIV_SANDBOX_SERVER"];
  const std::vector<Ending> endings = {
      {"File > Exit", L"Standard", FileExit},
      {"SIGTERM", L"Standard", [](SandboxProgram& p) { Signal(p, SIGTERM); }},
      {"File > Exit in the attendant view", L"RazeverIdiravuri", FileExit},
      {"SIGTERM in the attendant view", L"RazeverIdiravuri", [](SandboxProgram& p) { Signal(p, SIGTERM); }},
      {"SIGINT", L"Standard", [](SandboxProgram& p) { Signal(p, SIGINT); }},
  };
  std::vector<std::wstring> pictured;
  for (std::size_t run = 0; run < endings.size(); ++run) {
    const Ending& ending = endings[run];
    SCOPED_TRACE(ending.name);
    // Each run on the settings the run before it left, with a log of its own.
    r.program.reset();
    fs::remove_all(r.session.StateFolder() / "VozeRudiv" / "logs");
    r.session.Store({{L"/general/view", ending.view}});
    const fs::path errors = r.session.Scratch() / ("stderr-" + std::to_string(run) + ".txt");
    const std::vector<std::string> reportsBefore = CrashReports(r.session);
    r.program.emplace(r.session, std::vector<std::string>{}, errors.string());
    const auto logged = [&](const std::string& text) { return r.session.Logged(text); };
    ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()) || r.program->ExitCode(); }))
        << r.session.Log();
    ASSERT_TRUE(WaitFor([&] { return logged("User shown: ") || r.program->ExitCode(); }, 30s)) << r.session.Log();

    // The service page is the user's to open.
    ASSERT_NO_FATAL_FAILURE(Focus(r));
    ASSERT_TRUE(Xdotool({"key", "alt+t"}));
    ASSERT_TRUE(Xdotool({"key", "r"}));
    std::vector<std::string> pages = {"/widgets/queue-board", "/widgets/page/reseller", "/widgets/page/call-routing"};
    if (std::wstring(ending.view) == L"RazeverIdiravuri") pages.push_back("/widgets/page/attendant");
    for (const std::string& page : pages) {
      ASSERT_TRUE(WaitFor([&] { return logged("Load URL: (stripped) " + server + page); }, 30s))
          << page << "\n" << r.session.Log();
    }
    ASSERT_TRUE(WaitFor([&] { return logged("Initiating the collaboration page's load"); }, 30s)) << r.session.Log();
    ASSERT_FALSE(r.program->ExitCode()) << r.session.Log();
    // One picture of each view with its pages.
    if (std::find(pictured.begin(), pictured.end(), ending.view) == pictured.end()) {
      pictured.push_back(ending.view);
      r.Screenshot(std::wstring(ending.view) == L"Standard" ? "web-pages-at-exit" : "web-pages-at-exit-attendant");
    }

    ASSERT_NO_FATAL_FAILURE(ending.end(r));
    EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
    EXPECT_TRUE(logged("Ended")) << r.session.Log();
    EXPECT_EQ(CrashReports(r.session), reportsBefore) << "a crash report";
    const std::string said = sandboxtest::ReadFile(errors);
    EXPECT_EQ(said.find("An internal error has occurred"), std::string::npos) << said;
  }
}

}  // namespace
