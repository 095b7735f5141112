// The three views of the program's main window against the sandbox: each
// one reached from each other by the View menu, as a user chooses them (the
// menu's keys), with one entry ticked, the choice stored and the next start
// opening the view chosen last. The program is another process: which view
// runs and what its View menu ticks are read from its log. And the Razever
// Idiravuri view with a call, its row found on the screen and clicked.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include "sandbox_program.h"
#include "support/spawned_process.h"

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
    r.program->Signal(SIGTERM);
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
    // The bar docked at the screen's edge, its menu closed by the choice.
    if (std::string(move.view) == "ACD") r.Screenshot("views-e2e-acd-bar");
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
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
}

// Where the first call row's answer button is, as the screen shows it: the
// centre of the topmost patch of its green in the left half of the window
// (the row's identity shield, the same green, stands at its right end);
// none when the patch is smaller than the button's.
std::optional<std::pair<int, int>> AnswerButtonOnScreen(const X11Window& window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  const XWindowAttributes area = window.Area();
  Window child = 0;
  int left = 0, top = 0;
  XTranslateCoordinates(display, window.Id(), DefaultRootWindow(display), 0, 0, &left, &top, &child);
  // Within the screen: a picture of more is refused.
  const int width = std::min(area.width / 2, DisplayWidth(display, DefaultScreen(display)) - left);
  const int height = std::min(area.height, DisplayHeight(display, DefaultScreen(display)) - top);
  std::vector<std::pair<int, int>> green;
  if (XImage* image = width > 0 && height > 0 && left >= 0 && top >= 0
                          ? XGetImage(display, DefaultRootWindow(display), left, top, width, height, AllPlanes, ZPixmap)
                          : nullptr) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // phone_n.png's green, and phone_default_n.png's while the button
        // is the row's default.
        const unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
        if (pixel == 0x5da92e || pixel == 0x3c8c1e) green.emplace_back(x, y);
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  if (green.empty()) return std::nullopt;
  // The patch of the topmost green pixel: a button is 24 pixels square.
  const auto [firstX, firstY] = green.front();
  long count = 0, sumX = 0, sumY = 0;
  for (const auto& [x, y] : green) {
    if (y - firstY < 24 && std::abs(x - firstX) < 24) {
      ++count;
      sumX += x;
      sumY += y;
    }
  }
  if (count < 200) return std::nullopt;
  return std::make_pair(left + static_cast<int>(sumX / count), top + static_cast<int>(sumY / count));
}

// The Razever Idiravuri view without an attendant page (the sandbox names
// none): the Calls tab is in front, and bob's call to alice shows its row
// there, whose answer button, found on the screen and clicked, answers bob
// (his program hears the 200 and the first sound, then hangs up).
TEST(RazeverIdiravuriViewThroughTheSandbox, ACallShowsItsRowWhoseAnswerButtonAnswersIt) {
  SandboxProgram r(SandboxProgram::Settings{{L"/configuration/logapi2", L"1"},
                                            {L"/configuration/presenceapi", L"1"},
                                            {L"/general/view", L"RazeverIdiravuri"}});
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Change layout to 3"); })) << r.session.Log();
  // The Calls tab in front, not the attendant tab, which has no page.
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("New selected tab: 2"); })) << r.session.Log();
  ASSERT_TRUE(testsupport::gui::WaitForStillScreenArea(0, 0, 1280, 1024));
  EXPECT_FALSE(AnswerButtonOnScreen(r.window).has_value()) << "no call yet";
  r.Screenshot("razever-idiravuri-e2e-idle");
  const std::size_t before = r.session.Log().size();
  const fs::path bobLog = r.session.Scratch() / "bob-calls-alice.log";
  testsupport::SpawnedProcess bob(
      r.sandbox.DemoCommand("bob", r.env["VOZERUDIV_SANDBOX_TRUST"], 15, {"--call", "sip:alice@127.0.0.1"}),
      bobLog.string());
  ASSERT_TRUE(WaitFor([&] { return r.session.Log().find("Handle Call Created ", before) != std::string::npos; },
                      30s))
      << r.session.Log().substr(before) << r.sandbox.Logs();
  std::optional<std::pair<int, int>> answer;
  ASSERT_TRUE(WaitFor([&] { return (answer = AnswerButtonOnScreen(r.window)).has_value(); }))
      << "no answer button on the screen";
  r.Screenshot("razever-idiravuri-e2e-call-rings");
  ASSERT_TRUE(Xdotool({"mousemove", std::to_string(answer->first), std::to_string(answer->second), "click", "1"}));
  EXPECT_TRUE(WaitFor([&] {
    return sandboxtest::ReadFile(bobLog).find("INVITE to 200") != std::string::npos;
  }, 30s)) << sandboxtest::ReadFile(bobLog) << r.session.Log().substr(before);
  ASSERT_TRUE(WaitFor([&] { return r.session.Log().find("No more calls", before) != std::string::npos; }, 30s))
      << r.session.Log().substr(before);
  r.Screenshot("razever-idiravuri-e2e-after-the-call");
  r.program->Signal(SIGTERM);
  EXPECT_EQ(r.program->WaitForExit(), 0) << r.session.Log();
}

}  // namespace
