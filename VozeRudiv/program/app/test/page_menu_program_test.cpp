// The menu of a page inside the program (the collaboration tab's, with the
// sandbox's web pages), in the program started with remote debugging of
// its pages, opened by the right mouse button and read and taken over the
// accessibility bus: it holds the developer's entries alone ("Show
// DevTools", "Close DevTools", "Inspect Element"; none of WebKit's own, such
// as Back or Reload), and they open and close the page's developer tools.
// Screenshot "page-menu-developer-entries".
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include "accessibility_tree.h"
#include "accessible_program.h"
#include "sandbox_program.h"
#include "screen_reader_checks.h"
#include "support/free_port.h"

namespace {

using namespace callstest;
using namespace screenreadertest;
using programtest::AccessibleNode;

class PageMenuThroughTheSandbox : public AccessibleProgram {
 protected:
  PageMenuThroughTheSandbox() : AccessibleProgram("VOZERUDIV_SANDBOX_WEB_PAGES=1") {}
  std::vector<std::string> Arguments() const override {
    return {"--cefremotedebug", "--cefremotedebugport=" + std::to_string(testsupport::FreeTcpPort())};
  }

  // The entries of the menu that is up, in order.
  std::vector<std::string> MenuEntries() {
    std::vector<std::string> entries;
    for (const AccessibleNode& node : programtest::ShownNodesOfEveryWindow(pid)) {
      if (node.role == "menu item" && node.path.find("menu bar") == std::string::npos) entries.push_back(node.name);
    }
    return entries;
  }
  std::string TopLevels() {
    std::string all;
    for (const std::string& top : programtest::TopLevelsOf(pid)) all += top + "\n";
    return all;
  }
  // The tools come docked in the page's lower part, which the sandbox's
  // page leaves white: read from the screen, how much of it is not white.
  double ShareNotWhite() {
    const XWindowAttributes& area = r.window.Area();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    const int left = area.x + area.width / 5, top = area.y + area.height * 62 / 100;
    const int width = area.width * 7 / 10, height = area.height / 5;
    double share = -1;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, width, height, AllPlanes, ZPixmap)) {
      long notWhite = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) notWhite += (XGetPixel(image, x, y) & 0xffffff) != 0xffffff;
      }
      share = static_cast<double>(notWhite) / (static_cast<double>(width) * height);
      XDestroyImage(image);
    }
    XCloseDisplay(display);
    return share;
  }
  bool ToolsShown() { return ShareNotWhite() > 0.2; }
  bool ToolsGone() {
    const double share = ShareNotWhite();
    return share >= 0 && share < 0.01;
  }
  // The right button on the page, above where the tools dock.
  bool RightClickOnThePage() {
    const XWindowAttributes& area = r.window.Area();
    return Xdotool({"mousemove", std::to_string(area.x + area.width / 2),
                    std::to_string(area.y + area.height * 2 / 5), "click", "3"});
  }
};

TEST_F(PageMenuThroughTheSandbox, HoldsTheDeveloperEntriesAloneAndTheyOpenAndCloseTheTools) {
  ASSERT_TRUE(WaitFor([&] { return r.session.Logged("Create Rudove widget"); }, 60s)) << r.session.Log();
  // The collaboration tab forward, its page filling the window's middle.
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
  ASSERT_TRUE(Key("alt+t"));
  ASSERT_TRUE(WaitFor([&] { return DoAccessibleAction(pid, "", "menu item", "Schedule a meeting...", "click"); }, 20s))
      << TopLevels();
  ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(pid) && r.session.Logged("showRudoveViewAllMeets()"); }))
      << r.session.Log();

  const std::vector<std::string> developer = {"Show DevTools", "Close DevTools", "Inspect Element"};
  ASSERT_TRUE(WaitFor([&] { return ToolsGone(); })) << ShareNotWhite() << " of the page's lower part drawn";
  ASSERT_TRUE(RightClickOnThePage());
  std::vector<std::string> entries;
  EXPECT_TRUE(WaitFor([&] { return (entries = MenuEntries()) == developer; }, 20s))
      << ::testing::PrintToString(entries) << "\n" << TopLevels();
  r.Screenshot("page-menu-developer-entries");

  ASSERT_TRUE(WaitFor([&] { return DoAccessibleAction(pid, "", "menu item", "Show DevTools", "click"); }, 20s))
      << TopLevels();
  EXPECT_TRUE(WaitFor([&] { return r.session.Logged("Show the page's developer tools"); })) << r.session.Log();
  EXPECT_TRUE(WaitFor([&] { return ToolsShown(); }, 30s)) << ShareNotWhite() << " of the page's lower part drawn";
  r.Screenshot("page-menu-developer-tools");

  ASSERT_TRUE(RightClickOnThePage());
  ASSERT_TRUE(WaitFor([&] { return DoAccessibleAction(pid, "", "menu item", "Close DevTools", "click"); }, 20s))
      << TopLevels();
  EXPECT_TRUE(WaitFor([&] { return r.session.Logged("Close the page's developer tools"); })) << r.session.Log();
  EXPECT_TRUE(WaitFor([&] { return ToolsGone(); }, 30s)) << ShareNotWhite() << " of the page's lower part drawn";
}

}  // namespace
