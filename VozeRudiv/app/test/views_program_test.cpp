// The three views of the program's main window against the sandbox: each
// one reached from each other by the View menu, as a user chooses them (the
// menu's keys), with one entry ticked, the choice stored and the next start
// opening the view chosen last. The program is another process: which view
// runs and what its View menu ticks are read from its log.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "sandbox_program.h"

namespace {

using namespace callstest;

struct ViewMove {
  // The "/general/view" name of the view chosen.
  const char* view;
  // Its place in the View menu (Standard, Attendant, ACD agent) below the
  // first, which the menu opened by its key has selected.
  int downs;
  // What the program logs once the view's window is shown.
  const char* shown;
};

// Every ordered pair of the three views once, ending in the ACD view.
const ViewMove kMoves[] = {
    {"ACD", 2, "ACD view shown"},         {"Attendant", 1, "Main window shown"},
    {"ACD", 2, "ACD view shown"},         {"Standard2", 0, "Main window shown"},
    {"Attendant", 1, "Main window shown"}, {"Standard2", 0, "Main window shown"},
    {"ACD", 2, "ACD view shown"},
};

class ViewsThroughTheSandbox : public ::testing::Test {
 protected:
  // Opens the View menu of the window in front; the log then says what it
  // ticks.
  void OpenViewMenu() {
    ASSERT_TRUE(r.window.FindOf(r.program->Pid())) << r.session.Log();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "alt+v"}));
  }
  // The ticks of the View menu opened last, as logged ("ACD", "Standard2,ACD").
  std::string LastTicks(std::size_t opened) {
    const std::string log = r.session.Log();
    const std::string marker = "View menu opened, ticked: ";
    std::size_t at = std::string::npos;
    for (std::size_t from = 0, n = 0; n < opened; ++n) {
      at = log.find(marker, from);
      if (at == std::string::npos) return "(not opened)";
      from = at + marker.size();
    }
    const std::size_t start = at + marker.size();
    return log.substr(start, log.find('.', start) - start);
  }

  SandboxProgram r{true};
};

TEST_F(ViewsThroughTheSandbox, EachViewReachesEveryOtherByTheViewMenuTicksOneAndTheNextStartKeepsIt) {
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  std::size_t menusOpened = 0;
  for (const ViewMove& move : kMoves) {
    SCOPED_TRACE(move.view);
    const std::string starting = std::string("Starting view: ") + move.view + ".";
    const std::size_t startsBefore = Count(r.session.Log(), starting);
    const std::size_t shownBefore = Count(r.session.Log(), move.shown);
    ASSERT_NO_FATAL_FAILURE(OpenViewMenu());
    ++menusOpened;
    ASSERT_TRUE(WaitFor([&] { return LastTicks(menusOpened) != "(not opened)"; })) << r.session.Log();
    for (int i = 0; i < move.downs; ++i) ASSERT_TRUE(Xdotool({"key", "Down"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(WaitFor([&] {
      return Count(r.session.Log(), starting) > startsBefore && Count(r.session.Log(), move.shown) > shownBefore;
    }, 30s)) << r.session.Log();
    EXPECT_TRUE(WaitFor([&] { return r.session.Stored(L"/general/view") == brisol::Utf8ToWide(move.view); }))
        << brisol::WideToUtf8(r.session.Stored(L"/general/view"));

    // The new view's menu ticks it, and only it.
    ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()); }));
    ASSERT_NO_FATAL_FAILURE(OpenViewMenu());
    ++menusOpened;
    ASSERT_TRUE(WaitFor([&] { return LastTicks(menusOpened) != "(not opened)"; })) << r.session.Log();
    EXPECT_EQ(LastTicks(menusOpened), move.view);
    testsupport::gui::WaitForStillScreenArea(0, 0, 1280, 1024);
    testsupport::gui::SaveScreenArea(0, 0, 1280, 1024, std::string("views-e2e-menu-in-") + move.view);
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
  }

  // The next start opens the bar chosen last.
  kill(r.program->Pid(), SIGTERM);
  ASSERT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
  EXPECT_EQ(r.session.Stored(L"/general/view"), L"ACD");
  const std::size_t shownBefore = Count(r.session.Log(), "ACD view shown");
  r.program.emplace(r.session, std::vector<std::string>{});
  EXPECT_TRUE(WaitFor([&] { return Count(r.session.Log(), "ACD view shown") > shownBefore; }, 60s)) << r.session.Log();
  kill(r.program->Pid(), SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
}

}  // namespace
