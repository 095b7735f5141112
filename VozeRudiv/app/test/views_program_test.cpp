// The three views of the program's main window against the sandbox: each
// one reached from each other by the View menu, as a user chooses them (the
// menu's keys), with one entry ticked, the choice stored and the next start
// opening the view chosen last. The program is another process: which view
// runs and what its View menu ticks are read from its log.
#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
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
    ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()); })) << r.session.Log();
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "alt+v"}));
    ++menusOpened_;
    ASSERT_TRUE(WaitFor([&] { return Count(r.session.Log(), kOpened) >= menusOpened_; })) << r.session.Log();
  }
  // What the View menu opened last ticks, as logged ("ACD", "Standard2,ACD").
  std::string LastTicks() {
    const std::string log = r.session.Log();
    std::size_t at = 0;
    for (std::size_t n = 0; n < menusOpened_; ++n) at = log.find(kOpened, n == 0 ? 0 : at + 1);
    const std::size_t start = at + std::string(kOpened).size();
    return log.substr(start, log.find('.', start) - start);
  }
  // Chooses the view in the View menu of the window in front and waits
  // until its window is shown.
  void Choose(const ViewMove& move) {
    const std::string starting = std::string("Starting view: ") + move.view + ".";
    const std::size_t startsBefore = Count(r.session.Log(), starting);
    const std::size_t shownBefore = Count(r.session.Log(), move.shown);
    ASSERT_NO_FATAL_FAILURE(OpenViewMenu());
    for (int i = 0; i < move.downs; ++i) ASSERT_TRUE(Xdotool({"key", "Down"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(WaitFor([&] {
      return Count(r.session.Log(), starting) > startsBefore && Count(r.session.Log(), move.shown) > shownBefore;
    }, 30s)) << r.session.Log();
  }
  // Ends the program (as a session's end does) and starts it again: the
  // view stored is the one it opens. The settings are read only while the
  // program does not run: a reader of its folder may take away the file
  // the program is about to put in place.
  void RestartOpens(const ViewMove& move) {
    kill(r.program->Pid(), SIGTERM);
    ASSERT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
    EXPECT_EQ(r.session.Stored(L"/general/view"), brisol::Utf8ToWide(move.view));
    const std::string starting = std::string("Starting view: ") + move.view + ".";
    const std::size_t startsBefore = Count(r.session.Log(), starting);
    const std::size_t shownBefore = Count(r.session.Log(), move.shown);
    r.program.emplace(r.session, std::vector<std::string>{});
    EXPECT_TRUE(WaitFor([&] {
      return Count(r.session.Log(), starting) > startsBefore && Count(r.session.Log(), move.shown) > shownBefore;
    }, 60s)) << r.session.Log();
  }

  static constexpr const char* kOpened = "View menu opened, ticked: ";
  SandboxProgram r{true};
  std::size_t menusOpened_ = 0;
};

TEST_F(ViewsThroughTheSandbox, EachViewReachesEveryOtherByTheViewMenuTicksOneAndTheNextStartKeepsIt) {
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  for (const ViewMove& move : kMoves) {
    SCOPED_TRACE(move.view);
    ASSERT_NO_FATAL_FAILURE(Choose(move));
    // The new view's menu ticks it, and only it.
    ASSERT_NO_FATAL_FAILURE(OpenViewMenu());
    EXPECT_EQ(LastTicks(), move.view);
    testsupport::gui::WaitForStillScreenArea(0, 0, 1280, 1024);
    testsupport::gui::SaveScreenArea(0, 0, 1280, 1024, std::string("views-e2e-menu-in-") + move.view);
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
  }
  // The next start opens the bar chosen last; leaving the bar is kept too.
  const ViewMove standard{"Standard2", 0, "Main window shown"};
  ASSERT_NO_FATAL_FAILURE(RestartOpens(kMoves[std::size(kMoves) - 1]));
  ASSERT_NO_FATAL_FAILURE(Choose(standard));
  ASSERT_NO_FATAL_FAILURE(RestartOpens(standard));
  kill(r.program->Pid(), SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
}

}  // namespace
